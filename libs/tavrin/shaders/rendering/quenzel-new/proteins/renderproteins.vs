#version 450
#extension GL_ARB_shader_draw_parameters : require
// Multi-draw path, one vertex per sphere of one instance: draw command c draws its type's
// spheres at one level (gl_VertexID already counts from the command's first sphere) for each
// instance of its group in the packed list, which starts at the command's base instance.
// Atoms take radius 2, proxy spheres the level radius. The instance stands where the counting
// pass placed it.

struct ComputedInstance
{
    uint lodLevel;
    int lodId;
    uint packedOffset;
};

layout(std430, binding = 0) readonly buffer AtomPositions { vec4 atomPositions[]; };
layout(std430, binding = 1) readonly buffer InstanceInfos { vec4 instanceInfos[]; };
layout(std430, binding = 3) readonly buffer InstancePositions { vec4 instancePositions[]; };
layout(std430, binding = 4) readonly buffer InstanceRotations { vec4 instanceRotations[]; };
layout(std430, binding = 5) readonly buffer ClusterPositions { vec4 clusterPositions[]; };
layout(std430, binding = 6) readonly buffer LodLevels { vec4 lodLevels[]; };
layout(std430, binding = 8) readonly buffer InstanceScales { float instanceScales[]; };
layout(std430, binding = 12) readonly buffer ComputedInstances { ComputedInstance computedInstances[]; };
layout(std430, binding = 13) readonly buffer PackedInstances { int packedInstances[]; };

uniform mat4 modelViewMatrix;
uniform float Scale;
uniform float SceneScale;
uniform int ScalePositions;
uniform float FirstLevelBeginRange;

out SphereData
{
    vec4 viewPosition;
    float radius;
    flat int instanceId;
    flat int sphereId;
} sphere;

vec3 quaternionTransform(vec4 q, vec3 v)
{
    vec3 t = 2.0 * cross(q.xyz, v);
    return v + q.w * t + cross(q.xyz, t);
}

// As in the tessellated path: the radius moves from the row's y to its z across the level's
// range of distances; a short table repeats its last row and an empty range keeps the smallest.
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
    sphere.viewPosition = vec4(0.0, 0.0, 0.0, 1.0);
    sphere.radius = 0.0;
    sphere.instanceId = -1;
    sphere.sphereId = -1;
    gl_Position = vec4(0.0);

    int slot = gl_BaseInstanceARB + gl_InstanceID;
    if (slot < 0 || slot >= packedInstances.length())
        return;
    int i = packedInstances[slot];
    if (i < 0 || i >= instancePositions.length() || i >= computedInstances.length())
        return;
    int level = int(computedInstances[i].lodLevel);
    int index = gl_VertexID;
    vec4 local;
    if (level == 0) {
        if (index < 0 || index >= atomPositions.length())
            return;
        local = atomPositions[index];
    } else {
        if (index < 0 || index >= clusterPositions.length())
            return;
        local = clusterPositions[index];
    }

    vec3 position = instancePositions[i].xyz;
    if (ScalePositions != 0) {
        int model = i < instanceInfos.length() ? int(instanceInfos[i].y) : -1;
        if (model < 0 || model >= instanceScales.length())
            return;
        position *= instanceScales[model] * SceneScale;
    }
    // The stored rotation is read as the tessellated path reads it: scalar from z, vector part
    // from (w, x, y). Both paths then draw an instance in the same orientation.
    vec4 rotation = vec4(0.0, 0.0, 0.0, 1.0);
    if (i < instanceRotations.length()) {
        vec4 stored = normalize(instanceRotations[i]);
        rotation = vec4(stored.w, stored.x, stored.y, stored.z);
    }
    float distance = length((modelViewMatrix * vec4(position, 1.0)).xyz);
    vec3 offset = Scale * quaternionTransform(rotation, local.xyz);
    sphere.viewPosition = modelViewMatrix * vec4(position + offset, 1.0);
    sphere.radius = level == 0 ? 2.0 : levelRadiusAt(level, distance);
    sphere.instanceId = i;
    sphere.sphereId = index;
}
