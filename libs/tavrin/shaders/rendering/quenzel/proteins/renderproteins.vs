#version 430
// Three vertices per sphere slot of a batch: gl_InstanceID is the batch, gl_VertexID / 3 the
// sphere within it and gl_VertexID % 3 the corner of the sphere's camera-facing triangle. The
// triangle lies around the sphere's disc, moved towards the camera by the sphere's radius so that
// the fragment stage only ever pushes depth back. A slot past the batch's count, or a sphere that
// draws nothing, puts its corners outside the clip volume.

layout(std430, binding = 0) readonly buffer AtomPositions { vec4 atomPositions[]; };
layout(std430, binding = 1) readonly buffer InstanceInfos { vec4 instanceInfos[]; };
layout(std430, binding = 2) readonly buffer SphereBatches { ivec4 sphereBatches[]; };
layout(std430, binding = 3) readonly buffer InstancePositions { vec4 instancePositions[]; };
layout(std430, binding = 4) readonly buffer InstanceRotations { vec4 instanceRotations[]; };
layout(std430, binding = 5) readonly buffer ClusterPositions { vec4 clusterPositions[]; };
layout(std430, binding = 6) readonly buffer LodLevels { vec4 lodLevels[]; };
layout(std430, binding = 8) readonly buffer InstanceScales { float instanceScales[]; };

uniform mat4 modelViewMatrix;
uniform mat4 projectionMatrix;
uniform float SceneScale;
uniform float MolecularScaling;
uniform int ScalePositions;
uniform float FirstLevelBeginRange;
// 0 every instance, 1 only highlighted ones (info w = 1), 2 only the others.
uniform int HighlightFilter;

out FragmentData
{
    vec2 uv;
    vec3 viewPosition;
    flat vec3 sphereCentre;
    vec4 clipPosition;
    float radius;
    flat int instanceId;
    flat int sphereId;
    float visibility;
} fragment;

struct Sphere
{
    vec3 viewCentre;
    float radius;
    int instanceId;
    int sphereId;
    float visibility;
};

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

vec3 quaternionTransform(vec4 q, vec3 v)
{
    vec3 t = 2.0 * cross(q.xyz, v);
    return v + q.w * t + cross(q.xyz, t);
}

bool instancePasses(vec4 info)
{
    bool highlighted = info.w == 1.0;
    return !((HighlightFilter == 1 && !highlighted) || (HighlightFilter == 2 && highlighted));
}

// The slot's sphere in view space, or false when the slot draws nothing.
bool findSphere(int batchIndex, int slot, float moleculeScale, out Sphere sphere)
{
    sphere = Sphere(vec3(0.0), 0.0, -1, -1, 0.0);
    if (batchIndex >= sphereBatches.length())
        return false;
    ivec4 record = sphereBatches[batchIndex];
    if (slot >= record.z)
        return false;
    int i = record.x;
    if (i < 0 || i >= instancePositions.length() || i >= instanceInfos.length())
        return false;
    vec4 info = instanceInfos[i];
    if (!instancePasses(info))
        return false;
    int model = int(info.y);
    vec3 position = instancePositions[i].xyz;
    if (ScalePositions != 0) {
        if (model < 0 || model >= instanceScales.length())
            return false;
        position *= instanceScales[model] * SceneScale;
    }

    int index = record.w + slot;
    vec4 local;
    if (record.y == 0) {
        if (index < 0 || index >= atomPositions.length())
            return false;
        local = atomPositions[index];
    } else {
        if (index < 0 || index >= clusterPositions.length())
            return false;
        local = clusterPositions[index];
    }
    vec4 r = i < instanceRotations.length() ? instanceRotations[i] : vec4(0.0, 0.0, 0.0, 1.0);
    vec3 offset = moleculeScale * quaternionTransform(vec4(r.w, r.x, r.y, r.z), local.xyz);
    sphere.viewCentre = (modelViewMatrix * vec4(position + offset, 1.0)).xyz;
    sphere.radius = local.w > 0.0
        ? local.w
        : levelRadiusAt(record.y, length((modelViewMatrix * vec4(position, 1.0)).xyz));
    sphere.instanceId = i;
    sphere.sphereId = index;
    sphere.visibility = info.z;
    return sphere.radius > 0.0;
}

void main()
{
    float moleculeScale = MolecularScaling * SceneScale;
    Sphere sphere;
    if (!findSphere(gl_InstanceID, gl_VertexID / 3, moleculeScale, sphere)) {
        fragment.uv = vec2(0.0);
        fragment.viewPosition = vec3(0.0);
        fragment.sphereCentre = vec3(0.0);
        fragment.clipPosition = vec4(2.0, 2.0, 2.0, 1.0);
        fragment.radius = 0.0;
        fragment.instanceId = -1;
        fragment.sphereId = -1;
        fragment.visibility = 0.0;
        gl_Position = fragment.clipPosition;
        return;
    }

    float scaledRadius = sphere.radius * moleculeScale;
    vec3 dir = normalize(sphere.viewCentre);
    vec3 towardsCamera = -dir * scaledRadius;
    vec3 centre = sphere.viewCentre + towardsCamera;
    vec3 side = cross(vec3(0.0, 1.0, 0.0), dir);
    vec3 right = side * scaledRadius;
    vec3 up = cross(dir, side) * scaledRadius;
    const vec2 cornerUvs[3] = vec2[3](vec2(-1.732, -1.0), vec2(1.732, -1.0), vec2(0.0, 2.0));
    vec3 corners[3] = vec3[3](centre - 1.73205 * right - up, centre + 1.73205 * right - up, centre + 2.0 * up);
    int corner = gl_VertexID % 3;

    fragment.uv = cornerUvs[corner];
    // The position on the plane through the sphere's centre; the fragment stage lifts it onto
    // the sphere's surface.
    fragment.viewPosition = corners[corner] - towardsCamera;
    fragment.sphereCentre = sphere.viewCentre;
    fragment.clipPosition = projectionMatrix * vec4(corners[corner], 1.0);
    fragment.radius = scaledRadius;
    fragment.instanceId = sphere.instanceId;
    fragment.sphereId = sphere.sphereId;
    fragment.visibility = sphere.visibility;
    gl_Position = fragment.clipPosition;
}
