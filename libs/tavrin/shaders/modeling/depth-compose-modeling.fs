#version 430

// Composes the frame's layers: molecules (0), the modeling overlay (1), selections (2) and the
// transparent molecules (alpha layer).
in vec2 texCoords;
uniform sampler2D layer0;
uniform sampler2D layer0d;
uniform sampler2D layer1;
uniform sampler2D layer1d;
uniform sampler2D layer2;
uniform sampler2D layer3;
uniform sampler2D layer3a;
// No unit is assigned to the id layer, so it reads unit 0, the molecules' colour.
uniform sampler2D layerIds;
uniform int drawAlpha;
uniform int drawSelections;
uniform int useModelingDepth;

layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 idColor;
layout(location = 2) out vec4 marker;

void main()
{
    int id = int(texture(layerIds, texCoords).r);
    if (id < 0)
        discard;
    vec4 c0 = texture(layer0, texCoords);
    vec4 c1 = texture(layer1, texCoords);
    vec4 c2 = texture(layer2, texCoords);
    vec4 c3 = texture(layer3, texCoords);
    float d0 = texture(layer0d, texCoords).r;
    float d1 = texture(layer1d, texCoords).r;
    vec4 c4 = texture(layer3a, texCoords);

    vec4 c = c0;
    if (drawAlpha == 1) {
        float alpha = 1.0 - c4.b;
        float d = c4.g;
        if (alpha > 0.0 && alpha < 1.0 && d0 > d)
            c = vec4(c0.rgb * alpha + c3.rgb * (1.0 - alpha), 1.0);
    }
    if ((useModelingDepth == 0 && c1.a > 0.0) || d1 < d0)
        c = c1;
    if (drawSelections == 1 && c2.rgb != vec3(0.0))
        c = c2;

    fragColor = c;
    idColor = vec4(float(id), float(id), float(id), 1.0);
    marker = vec4(1.0, 1.0, 0.0, 1.0);
}
