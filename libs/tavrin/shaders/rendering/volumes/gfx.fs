#version 430

// Gaussian blur of the texture on unit 0 along x over amount texels on each side
// (sigma = amount / 2); an amount of 0 or less copies the input.
in vec2 texCoords;
uniform sampler2D tex0;
uniform int amount;
uniform vec2 size;
layout(location = 0) out vec4 fragColor;

void main()
{
    if (amount <= 0) {
        fragColor = texture(tex0, texCoords);
        return;
    }
    float sigma = float(amount) * 0.5;
    vec4 sum = vec4(0.0);
    float weightSum = 0.0;
    for (int i = -amount; i <= amount; ++i) {
        float weight = exp(-float(i * i) / (2.0 * sigma * sigma));
        sum += texture(tex0, texCoords + vec2(float(i) / size.x, 0.0)) * weight;
        weightSum += weight;
    }
    fragColor = sum / weightSum;
}
