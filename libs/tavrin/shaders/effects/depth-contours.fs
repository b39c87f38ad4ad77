#version 430

// Dark outlines where the depth jumps: the depth of the pixel is compared with its neighbours
// `thickness` pixels away; a jump larger than 0.001 mixes the colour towards black by `strength`.
// Mode 1 draws only the outlines (black on white), any other mode lays them over the colour.
in vec2 texCoords;

uniform sampler2D colorTexture;
uniform sampler2D depthTexture;
uniform vec2 screensize;
uniform int mode;
uniform float thickness;
uniform float strength;

layout(location = 0) out vec4 fragColor;

void main()
{
    vec2 texel = max(thickness, 1.0) / screensize;
    float depth = texture(depthTexture, texCoords).r;
    float jump = 0.0;
    jump = max(jump, abs(depth - texture(depthTexture, texCoords + vec2(texel.x, 0.0)).r));
    jump = max(jump, abs(depth - texture(depthTexture, texCoords - vec2(texel.x, 0.0)).r));
    jump = max(jump, abs(depth - texture(depthTexture, texCoords + vec2(0.0, texel.y)).r));
    jump = max(jump, abs(depth - texture(depthTexture, texCoords - vec2(0.0, texel.y)).r));
    float edge = jump > 0.001 ? clamp(strength, 0.0, 1.0) : 0.0;
    vec4 colour = mode == 1 ? vec4(1.0) : texture(colorTexture, texCoords);
    fragColor = vec4(mix(colour.rgb, vec3(0.0), edge), colour.a);
}
