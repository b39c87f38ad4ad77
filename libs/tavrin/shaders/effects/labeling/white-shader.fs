#version 430

in vec3 viewPos;

uniform vec4 boxColor;
uniform sampler2D viewPosTex;
uniform sampler2D regionsIdTex;
uniform bool depthTest;
uniform int labelRegionId;

layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outRegion;

void main()
{
    vec4 colour = boxColor;
    if (depthTest) {
        vec2 texel = gl_FragCoord.xy / vec2(textureSize(viewPosTex, 0));
        vec3 scenePos = texture(viewPosTex, texel).xyz;
        float sceneRegion = texture(regionsIdTex, texel).r;
        // A box behind the scene surface of another region shows through faintly.
        if (float(labelRegionId) != sceneRegion && viewPos.z <= scenePos.z)
            colour.a = min(colour.a, 0.35);
    }
    outColor = colour;
    outRegion = vec4(float(labelRegionId), 0.0, 0.0, 1.0);
}
