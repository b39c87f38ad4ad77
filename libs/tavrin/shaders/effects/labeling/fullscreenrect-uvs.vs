#version 430

in vec4 positionAndUV;

out vec2 uv;
out vec3 viewPos;

void main()
{
    gl_Position = vec4(positionAndUV.xy, 0.0, 1.0);
    uv = positionAndUV.zw;
    viewPos = vec3(0.0);
}
