#version 430

// Region id of every drawn instance, taken from z of its labelling record; without labels
// (useLabels 0) every instance is a region of its own, so each one gets its outline.
in vec2 uv;
in vec3 viewPos;

uniform sampler2D instanceIdTex;
uniform int currentLevelId;
uniform int useLabels;

layout(std430, binding = 0) readonly buffer LabelingInfos { vec4 labelingInfos[]; };

layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 fragRegion;

void main()
{
    vec4 instance = texture(instanceIdTex, uv);
    if (instance.x < 0.0)
        discard;
    int instanceIndex = int(instance.x);
    float regionId = instance.x;
    if (useLabels != 0)
        regionId = instanceIndex < labelingInfos.length() ? labelingInfos[instanceIndex].z : -1.0;
    fragColor = vec4(1.0, 0.0, 0.0, 1.0);
    fragRegion = vec4(instance.x, regionId, 0.0, 1.0);
}
