#version 430

// Fog over the bound image, blended by alpha: white fog whose opacity grows from `start` to
// `end` in depth, scaled by `density`. Volumetric fog thickens with the depth between the
// scene and its surroundings (surroundingDepthTexture) rather than with the depth alone.
in vec2 texCoords;

uniform sampler2D depthTexture;
uniform sampler2D surroundingDepthTexture;
uniform float start;
uniform float end;
uniform float density;
uniform int volumetric;

layout(location = 0) out vec4 fragColor;

void main()
{
    float depth = texture(depthTexture, texCoords).r;
    if (volumetric == 1)
        depth = abs(depth - texture(surroundingDepthTexture, texCoords).r);
    float range = max(end - start, 1e-5);
    float fog = clamp((depth - start) / range, 0.0, 1.0) * clamp(density, 0.0, 1.0);
    fragColor = vec4(1.0, 1.0, 1.0, fog);
}
