#version 430

in vec4 vertexColor;
flat in int onScreen;

uniform vec3 uColor;
uniform float uAlpha = 1.0;
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = onScreen == 1 ? vertexColor : vec4(uColor, uAlpha);
}
