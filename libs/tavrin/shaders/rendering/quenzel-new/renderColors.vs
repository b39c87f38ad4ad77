#version 430

in vec3 position;
out vec2 texCoords;

void main()
{
    texCoords = position.xy * 0.5 + 0.5;
    gl_Position = vec4(position, 1.0);
}
