#version 430

in vec2 texCoords;
uniform sampler2D inputTex;
layout(location = 0) out vec4 fragColor;

// Shows the blue channel, scaled up, as grey.
void main()
{
    float d = texture(inputTex, texCoords).b * 15.0;
    fragColor = vec4(d, d, d, 1.0);
}
