#version 430
// Turns each atom point into a camera-facing triangle circumscribing the atom's disc.

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

uniform mat4 projectionMatrix;
uniform float Scale;

in AtomData
{
    vec4 viewPosition;
    float radius;
    flat int lipidId;
    flat int atomId;
} atom[];

out FragmentData
{
    vec2 uv;
    vec3 viewPosition;
    float radius;
    vec4 colour;
    flat int lipidId;
    flat int atomId;
} fragment;

const vec4 LipidColour = vec4(1.0, 0.1, 0.1, 1.0);

void emitCorner(vec3 corner, vec2 uv)
{
    fragment.uv = uv;
    fragment.viewPosition = corner;
    fragment.radius = atom[0].radius;
    fragment.colour = LipidColour;
    fragment.lipidId = atom[0].lipidId;
    fragment.atomId = atom[0].atomId;
    gl_Position = projectionMatrix * vec4(corner, 1.0);
    EmitVertex();
}

void main()
{
    if (atom[0].radius <= 0.0)
        return;
    vec3 p = atom[0].viewPosition.xyz;
    vec3 up = vec3(0.0, 1.0, 0.0);
    vec3 side = cross(p, up);
    // A point straight above or below the eye has no side from the view ray.
    vec3 right = length(side) > 0.0 ? normalize(side) : vec3(1.0, 0.0, 0.0);
    float r = atom[0].radius * Scale;
    emitCorner(p - 1.73205 * r * right - r * up, vec2(-1.732, -1.0));
    emitCorner(p + 1.73205 * r * right - r * up, vec2(1.732, -1.0));
    emitCorner(p + 2.0 * r * up, vec2(0.0, 2.0));
    EndPrimitive();
}
