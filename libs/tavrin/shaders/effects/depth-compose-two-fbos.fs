#version 430

// Composes two layers by depth (chromosome territories and their domains): the nearer layer
// that holds an id (x >= 0) wins; layer 1 is laid over layer 0 at territoryAlpha where both are
// drawn and layer 1 is nearer. The opacities scale each layer's alpha. Outputs: colour, the ids
// of the winning layer, its depth and the domain depth image (layer0Dt).
in vec2 texCoords;

uniform sampler2D layer0;
uniform sampler2D layer0d;
uniform sampler2D layer1;
uniform sampler2D layer1d;
uniform sampler2D layer0Ids;
uniform sampler2D layer1Ids;
uniform sampler2D layer0Dt;
uniform float territoryAlpha;
uniform float l0opacity;
uniform float l1opacity;

layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 idColor;
layout(location = 2) out vec4 depthColor;
layout(location = 3) out vec4 domainDepth;

void main()
{
    vec4 c0 = texture(layer0, texCoords);
    vec4 c1 = texture(layer1, texCoords);
    float d0 = texture(layer0d, texCoords).r;
    float d1 = texture(layer1d, texCoords).r;
    vec4 id0 = texture(layer0Ids, texCoords);
    vec4 id1 = texture(layer1Ids, texCoords);
    bool drawn0 = id0.x >= 0.0;
    bool drawn1 = id1.x >= 0.0;
    if (!drawn0 && !drawn1)
        discard;
    vec4 colour;
    vec4 ids;
    float depth;
    if (drawn1 && (!drawn0 || d1 < d0)) {
        colour = drawn0 ? vec4(mix(c0.rgb, c1.rgb, territoryAlpha), 1.0) : vec4(c1.rgb, l1opacity * c1.a);
        ids = id1;
        depth = d1;
    } else {
        colour = vec4(c0.rgb, l0opacity * c0.a);
        ids = id0;
        depth = d0;
    }
    fragColor = colour;
    idColor = ids;
    depthColor = vec4(depth, depth, depth, 1.0);
    domainDepth = texture(layer0Dt, texCoords);
}
