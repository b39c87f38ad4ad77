#version 430

// Depth of field: pixels whose depth lies farther than `dof` from the focus `distance` are
// blurred over a disc whose radius grows with that distance, up to `amount` pixels.
in vec2 texCoords;

uniform sampler2D colorTexture;
uniform sampler2D depthTexture;
uniform float distance;
uniform float dof;
uniform float amount;

layout(location = 0) out vec4 fragColor;

void main()
{
    vec2 texel = 1.0 / vec2(textureSize(colorTexture, 0));
    float depth = texture(depthTexture, texCoords).r;
    float blur = clamp((abs(depth - distance) - dof) / max(dof, 1e-5), 0.0, 1.0) * max(amount, 0.0);
    vec4 sum = texture(colorTexture, texCoords);
    float weight = 1.0;
    if (blur > 0.0) {
        const int taps = 12;
        for (int i = 0; i < taps; ++i) {
            float angle = 6.2831853 * float(i) / float(taps);
            sum += texture(colorTexture, texCoords + vec2(cos(angle), sin(angle)) * blur * texel);
            weight += 1.0;
        }
    }
    fragColor = sum / weight;
}
