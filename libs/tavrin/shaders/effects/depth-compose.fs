#version 430

// Composes three layers by depth: molecules (0), the modeling overlay (1) and selections (2).
// Each layer's colour counts where its id attachment holds an id (x >= 0) or, for the overlay
// layers, where its colour has alpha; the nearest such layer wins, laid over the nearer-than-it
// layers by its opacity. Lipid membranes (molecule rendering type 2) are drawn at membraneAlpha.
in vec2 texCoords;

uniform sampler2D layer0;
uniform sampler2D layer0d;
uniform sampler2D layer1;
uniform sampler2D layer1d;
uniform sampler2D layer2;
uniform sampler2D layer2d;
uniform sampler2D layer0Ids;
uniform sampler2D layer1Ids;
uniform sampler2D layer2Ids;
uniform float l0opacity;
uniform float l1opacity;
uniform float l2opacity;
uniform float membraneAlpha;

layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 idColor;
layout(location = 2) out vec4 marker;

void main()
{
    vec4 colours[3] = vec4[3](texture(layer0, texCoords), texture(layer1, texCoords), texture(layer2, texCoords));
    float depths[3] = float[3](texture(layer0d, texCoords).r, texture(layer1d, texCoords).r,
                               texture(layer2d, texCoords).r);
    vec4 ids[3] = vec4[3](texture(layer0Ids, texCoords), texture(layer1Ids, texCoords), texture(layer2Ids, texCoords));
    float opacities[3] = float[3](l0opacity, l1opacity, l2opacity);
    bool drawn[3] = bool[3](ids[0].x >= 0.0, colours[1].a > 0.0 || ids[1].x >= 0.0,
                            colours[2].a > 0.0 || ids[2].x >= 0.0);
    if (drawn[0] && int(ids[0].y) == 2)
        opacities[0] *= membraneAlpha;

    // Back to front: the farthest drawn layer first, each nearer one over it.
    int order[3] = int[3](0, 1, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2 - i; ++j)
            if (depths[order[j]] < depths[order[j + 1]]) {
                int swap = order[j];
                order[j] = order[j + 1];
                order[j + 1] = swap;
            }
    vec4 colour = vec4(0.0);
    float nearestId = -1.0;
    bool any = false;
    for (int k = 0; k < 3; ++k) {
        int layer = order[k];
        if (!drawn[layer])
            continue;
        float alpha = clamp(opacities[layer], 0.0, 1.0);
        colour = any ? vec4(mix(colour.rgb, colours[layer].rgb, alpha), 1.0) : vec4(colours[layer].rgb, alpha);
        nearestId = ids[layer].x;
        any = true;
    }
    if (!any)
        discard;
    fragColor = colour;
    idColor = vec4(nearestId, nearestId, nearestId, 1.0);
    marker = vec4(1.0, 1.0, 0.0, 1.0);
}
