#version 430
// One vertex per batch record (gl_VertexID is the record): the lipid, its scaled centre and the
// run of atoms this patch draws.

layout(std430, binding = 1) readonly buffer SphereBatches { ivec4 sphereBatches[]; };
layout(std430, binding = 2) readonly buffer InstancePositions { vec4 instancePositions[]; };

uniform float Scale;

out LipidData
{
    vec3 centre;
    flat int lipidId;
    flat int firstAtom;
    flat int atomCount;
} lipid;

void main()
{
    lipid.centre = vec3(0.0);
    lipid.lipidId = -1;
    lipid.firstAtom = 0;
    lipid.atomCount = 0;
    gl_Position = vec4(0.0);
    if (gl_VertexID >= sphereBatches.length())
        return;
    ivec4 record = sphereBatches[gl_VertexID];
    if (record.x < 0 || record.x >= instancePositions.length())
        return;
    lipid.centre = instancePositions[record.x].xyz * Scale;
    lipid.lipidId = record.x;
    lipid.firstAtom = record.z;
    lipid.atomCount = record.w;
}
