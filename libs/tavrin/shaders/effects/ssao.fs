#version 430

// Screen-space ambient occlusion over a hemisphere of 64 kernel samples around the normal.
in vec2 texCoords;
uniform sampler2D noiseTex;
uniform sampler2D viewPosTex;
uniform sampler2D normalTex;
uniform vec3 samples[64];
uniform mat4 projectionMatrix;
uniform float width;
uniform float height;
uniform float radius;
uniform float ssao_threshold;
uniform float ssao_falloff;
layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 viewPos4 = texture(viewPosTex, texCoords);
    if (viewPos4.w < 1.0)
        discard;
    vec3 viewPos = viewPos4.xyz;
    vec3 normal = normalize(texture(normalTex, texCoords).rgb * 2.0 - 1.0);
    vec3 randomVec = texture(noiseTex, texCoords * vec2(width / 4.0, height / 4.0)).xyz;
    vec3 tangent = normalize(randomVec - normal * dot(randomVec, normal));
    vec3 bitangent = cross(normal, tangent);
    mat3 tbn = mat3(tangent, bitangent, normal);

    float occlusion = 0.0;
    for (int i = 0; i < 64; ++i) {
        vec3 p = viewPos + (tbn * samples[i]) * radius;
        vec4 offset = projectionMatrix * vec4(p, 1.0);
        offset.xy = offset.xy / offset.w * 0.5 + 0.5;
        float sampleDepth = texture(viewPosTex, offset.xy).z;
        float rangeCheck = smoothstep(0.0, 1.0, radius / abs(viewPos.z - sampleDepth));
        occlusion += (sampleDepth >= p.z ? 1.0 : 0.0) * rangeCheck;
    }
    float weight = (1.0 - smoothstep(ssao_threshold - ssao_falloff, ssao_threshold, length(viewPos))) * 0.95;
    float o = 1.0 - weight * occlusion / 64.0;
    fragColor = vec4(o, o, o, 1.0);
}
