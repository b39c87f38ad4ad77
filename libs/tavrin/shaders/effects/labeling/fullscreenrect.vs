#version 430

in vec3 position;

out vec2 uv;
out vec3 viewPos;

void main()
{
    gl_Position = vec4(position, 1.0);
    uv = position.xy * 0.5 + 0.5;
    viewPos = vec3(0.0);
}
