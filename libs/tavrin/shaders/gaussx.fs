#version 430

// Separable Gaussian blur along x; an amount of 0 copies the input.
in vec2 texCoords;
uniform sampler2D tex0;
uniform float amount;
uniform vec2 size;
layout(location = 0) out vec4 fragColor;

void main()
{
    if (amount == 0.0) {
        fragColor = texture(tex0, texCoords);
        return;
    }
    float step = 1.0 / size.x;
    int n = int(amount + 1.0);
    vec4 sum = vec4(0.0);
    float weightSum = 0.0;
    for (int i = -n; i <= n; ++i) {
        float x = float(i) / amount * 1.5;
        float w = exp(-x * x);
        sum += texture(tex0, texCoords + vec2(float(i) * step, 0.0)) * w;
        weightSum += w;
    }
    fragColor = sum / weightSum;
}
