#version 430

uniform vec3 uColor;
uniform float uAlpha = 1.0;
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(uColor, uAlpha);
}
