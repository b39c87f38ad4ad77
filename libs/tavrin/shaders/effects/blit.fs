#version 430

in vec2 texCoords;
uniform sampler2D inputTex;
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = texture(inputTex, texCoords);
}
