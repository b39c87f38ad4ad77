#version 430

// Copies the texture on unit 0.
in vec2 texCoords;
uniform sampler2D tex0;
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = texture(tex0, texCoords);
}
