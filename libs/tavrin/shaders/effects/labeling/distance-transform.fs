#version 430

// One jump-flooding step on the 512 x 512 field: each pixel keeps the nearest seed that it or
// one of its eight neighbours at stepSize pixels has found. A texel holds (seed x, seed y,
// distance, w); distances are in texture units scaled by the internal size / 512.
in vec2 texCoords;
uniform sampler2D seedTex;
uniform float stepSize;
uniform float widthScale;
uniform float heightScale;
layout(location = 0) out vec4 fragColor;

void main()
{
    float k = stepSize / 512.0;
    vec2 offsets[8] = vec2[8](vec2(k, 0.0), vec2(-k, 0.0), vec2(0.0, k), vec2(0.0, -k), vec2(k, k), vec2(-k, -k),
                              vec2(k, -k), vec2(-k, k));
    vec2 uv = texCoords;
    vec4 c = texture(seedTex, uv);
    for (int i = 0; i < 8; ++i) {
        vec4 v = texture(seedTex, uv + offsets[i]);
        // A neighbour still at distance 1 has found no seed: its (0, 0) is no position.
        if (v.z >= 1.0)
            continue;
        vec2 delta = vec2((v.x - uv.x) * widthScale, (v.y - uv.y) * heightScale);
        float d = length(delta);
        if (c.z > d)
            c = vec4(v.x, v.y, d, v.w);
    }
    fragColor = c;
}
