#version 430
// Three vertices per atom slot of a batch: gl_InstanceID is the batch record, gl_VertexID / 3 the
// atom within it and gl_VertexID % 3 the corner of the camera-facing triangle circumscribing the
// atom's disc. Slots past the batch, or naming atoms that the buffer does not hold, put their
// corners outside the clip volume.

layout(std430, binding = 1) readonly buffer SphereBatches { ivec4 sphereBatches[]; };
layout(std430, binding = 2) readonly buffer InstancePositions { vec4 instancePositions[]; };
layout(std430, binding = 3) readonly buffer AtomPositions { vec4 atomPositions[]; };

uniform mat4 modelViewMatrix;
uniform mat4 projectionMatrix;
uniform float Scale;

out FragmentData
{
    vec2 uv;
    vec3 viewPosition;
    float radius;
    vec4 colour;
    flat int lipidId;
    flat int atomId;
} fragment;

const float AtomRadius = 1.548;
const vec4 LipidColour = vec4(1.0, 0.1, 0.1, 1.0);

// The atom's view position, lipid and index, or false when the slot draws nothing.
bool findAtom(int batchIndex, int slot, out vec3 viewPosition, out int lipidId, out int atomId)
{
    viewPosition = vec3(0.0);
    lipidId = -1;
    atomId = -1;
    if (batchIndex >= sphereBatches.length())
        return false;
    ivec4 record = sphereBatches[batchIndex];
    if (slot >= record.w || record.x < 0 || record.x >= instancePositions.length())
        return false;
    int index = record.z + slot;
    if (index < 0 || index >= atomPositions.length())
        return false;
    vec3 centre = instancePositions[record.x].xyz * Scale;
    viewPosition = (modelViewMatrix * vec4(centre + atomPositions[index].xyz * Scale, 1.0)).xyz;
    lipidId = record.x;
    atomId = index;
    return true;
}

void main()
{
    vec3 p;
    int lipidId;
    int atomId;
    fragment.colour = LipidColour;
    fragment.lipidId = -1;
    fragment.atomId = -1;
    if (!findAtom(gl_InstanceID, gl_VertexID / 3, p, lipidId, atomId)) {
        fragment.uv = vec2(0.0);
        fragment.viewPosition = vec3(0.0);
        fragment.radius = 0.0;
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }

    vec3 up = vec3(0.0, 1.0, 0.0);
    vec3 side = cross(p, up);
    // A point straight above or below the eye has no side from the view ray.
    vec3 right = length(side) > 0.0 ? normalize(side) : vec3(1.0, 0.0, 0.0);
    float r = AtomRadius * Scale;
    const vec2 cornerUvs[3] = vec2[3](vec2(-1.732, -1.0), vec2(1.732, -1.0), vec2(0.0, 2.0));
    vec3 corners[3] = vec3[3](p - 1.73205 * r * right - r * up, p + 1.73205 * r * right - r * up, p + 2.0 * r * up);
    int corner = gl_VertexID % 3;

    fragment.uv = cornerUvs[corner];
    fragment.viewPosition = corners[corner];
    fragment.radius = AtomRadius;
    fragment.lipidId = lipidId;
    fragment.atomId = atomId;
    gl_Position = projectionMatrix * vec4(corners[corner], 1.0);
}
