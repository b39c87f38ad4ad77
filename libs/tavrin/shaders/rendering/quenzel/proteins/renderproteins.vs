#version 430
// One vertex per sphere batch (gl_VertexID is the batch index): reads the batch and its instance
// and works out the level radius, the radius of spheres that carry none of their own.

layout(std430, binding = 1) readonly buffer InstanceInfos { vec4 instanceInfos[]; };
layout(std430, binding = 2) readonly buffer SphereBatches { ivec4 sphereBatches[]; };
layout(std430, binding = 3) readonly buffer InstancePositions { vec4 instancePositions[]; };
layout(std430, binding = 4) readonly buffer InstanceRotations { vec4 instanceRotations[]; };
layout(std430, binding = 6) readonly buffer LodLevels { vec4 lodLevels[]; };
layout(std430, binding = 8) readonly buffer InstanceScales { float instanceScales[]; };

uniform mat4 modelViewMatrix;
uniform float SceneScale;
uniform float MolecularScaling;
uniform int ScalePositions;
uniform float FirstLevelBeginRange;
// 0 every instance, 1 only highlighted ones (info w = 1), 2 only the others.
uniform int HighlightFilter;

out BatchData
{
    vec4 position;
    vec4 rotation;
    flat int first;
    flat int count;
    flat int level;
    float levelRadius;
    flat int instanceId;
    flat int modelId;
    float moleculeScale;
    float visibility;
} batch;

// The level's range runs from the previous row's distance (FirstLevelBeginRange for level 0)
// to its own; the radius moves from the row's y to its z across that range. Rows past the end
// of a short table repeat the last one, and an empty range keeps the smallest radius.
float levelRadiusAt(int level, float distance)
{
    int rows = lodLevels.length();
    float begin = FirstLevelBeginRange;
    float end = begin;
    float smallest = 1.0;
    float largest = 1.0;
    if (rows > 0) {
        if (level > 0)
            begin = lodLevels[min(level - 1, rows - 1)].x;
        vec4 row = lodLevels[min(level, rows - 1)];
        end = max(row.x, begin);
        smallest = max(row.y, 1.0);
        largest = max(row.z, smallest);
    }
    float clamped = clamp(distance, begin, end);
    float f = end > begin ? clamp((clamped - begin) / (end - begin), 0.0, 1.0) : 0.0;
    return max(mix(smallest, largest, f), 1.0);
}

void main()
{
    batch.count = 0;
    batch.first = 0;
    batch.level = 0;
    batch.levelRadius = 1.0;
    batch.position = vec4(0.0, 0.0, 0.0, 1.0);
    batch.rotation = vec4(0.0, 0.0, 0.0, 1.0);
    batch.instanceId = -1;
    batch.modelId = 0;
    batch.moleculeScale = MolecularScaling * SceneScale;
    batch.visibility = 0.0;
    gl_Position = vec4(0.0);
    if (gl_VertexID >= sphereBatches.length())
        return;

    ivec4 record = sphereBatches[gl_VertexID];
    int i = record.x;
    if (i < 0 || i >= instancePositions.length() || i >= instanceInfos.length())
        return;
    vec4 info = instanceInfos[i];
    bool highlighted = info.w == 1.0;
    if ((HighlightFilter == 1 && !highlighted) || (HighlightFilter == 2 && highlighted))
        return;
    int model = int(info.y);
    vec4 position = vec4(instancePositions[i].xyz, 1.0);
    if (ScalePositions != 0) {
        if (model < 0 || model >= instanceScales.length())
            return;
        position.xyz *= instanceScales[model] * SceneScale;
    }

    batch.position = position;
    if (i < instanceRotations.length())
        batch.rotation = instanceRotations[i];
    batch.first = record.w;
    batch.count = record.z;
    batch.level = record.y;
    batch.levelRadius = levelRadiusAt(record.y, length((modelViewMatrix * position).xyz));
    batch.instanceId = i;
    batch.modelId = model;
    batch.visibility = info.z;
}
