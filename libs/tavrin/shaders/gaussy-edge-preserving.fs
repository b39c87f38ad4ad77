#version 430

// Gaussian blur along y that only takes taps at the same view depth as the pixel, so
// occlusion does not bleed across the outline of a molecule.
in vec2 texCoords;
uniform sampler2D colorTex;
uniform sampler2D viewPosTex;
uniform float amount;
uniform vec2 size;
layout(location = 0) out vec4 fragColor;

void main()
{
    if (amount == 0.0) {
        fragColor = texture(colorTex, texCoords);
        return;
    }
    float step = 1.0 / size.y;
    int n = int(amount + 1.0);
    float depth = texture(viewPosTex, texCoords).z;
    vec4 sum = vec4(0.0);
    float weightSum = 0.0;
    for (int i = -n; i <= n; ++i) {
        vec2 tap = texCoords + vec2(0.0, float(i) * step);
        if (abs(depth - texture(viewPosTex, tap).z) >= 0.0001)
            continue;
        float x = float(i) / amount * 1.5;
        float w = exp(-x * x);
        sum += texture(colorTex, tap) * w;
        weightSum += w;
    }
    fragColor = sum / weightSum;
}
