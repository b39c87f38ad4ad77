#version 430

// Final picture of the multichannel slicing view from the accumulated colour on unit 0
// (premultiplied colour, transmittance): the colour with its opacity, 1 - transmittance, as alpha.
in vec2 texCoords;
uniform sampler2D source;
layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 accumulated = texture(source, texCoords);
    fragColor = vec4(accumulated.rgb, 1.0 - accumulated.a);
}
