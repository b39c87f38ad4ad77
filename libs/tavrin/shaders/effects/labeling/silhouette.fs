#version 430

// Seeds of the silhouette distance field: a pixel whose region differs from one of its four
// neighbours is its own seed at distance 0; every other pixel starts at distance 1.
in vec2 texCoords;
uniform sampler2D regionsTex;
layout(location = 0) out vec4 fragColor;

void main()
{
    vec2 texel = 1.0 / vec2(textureSize(regionsTex, 0));
    vec4 x = texture(regionsTex, texCoords);
    vec4 r = texture(regionsTex, texCoords + vec2(texel.x, 0.0));
    vec4 l = texture(regionsTex, texCoords - vec2(texel.x, 0.0));
    vec4 t = texture(regionsTex, texCoords + vec2(0.0, texel.y));
    vec4 b = texture(regionsTex, texCoords - vec2(0.0, texel.y));
    bool interior = x.r == r.r && x.r == l.r && x.r == t.r && x.r == b.r;
    if (int(x.g) == 0)
        interior = interior && x.b == r.b && x.b == l.b && x.b == t.b && x.b == b.b;
    fragColor = interior ? vec4(0.0, 0.0, 1.0, 1.0) : vec4(texCoords.x, texCoords.y, 0.0, 1.0);
}
