#version 430

layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outRegion;

void main()
{
    outColor = vec4(1.0, 0.0, 0.0, 1.0);
    outRegion = vec4(0.0, 0.0, 0.0, 1.0);
}
