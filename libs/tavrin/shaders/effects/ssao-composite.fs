#version 430

in vec2 texCoords;
uniform sampler2D colorTex;
uniform sampler2D ssaoTex;
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(texture(ssaoTex, texCoords).r * texture(colorTex, texCoords).rgb, 1.0);
}
