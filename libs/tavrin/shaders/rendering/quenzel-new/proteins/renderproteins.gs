#version 430
// Turns each sphere point into a camera-facing triangle around the sphere's disc, moved towards
// the camera by the sphere's radius so that the fragment stage only ever pushes depth back.

layout(points) in;
layout(triangle_strip, max_vertices = 3) out;

uniform mat4 projectionMatrix;
uniform float Scale;

in SphereData
{
    vec4 viewPosition;
    float radius;
    flat int instanceId;
    flat int sphereId;
} sphere[];

out FragmentData
{
    vec2 uv;
    vec3 viewPosition;
    flat vec3 sphereCentre;
    vec4 clipPosition;
    float radius;
    flat int instanceId;
    flat int sphereId;
} fragment;

void emitCorner(vec3 corner, vec3 towardsCamera, vec2 uv)
{
    fragment.uv = uv;
    fragment.viewPosition = corner - towardsCamera;
    fragment.sphereCentre = sphere[0].viewPosition.xyz;
    fragment.clipPosition = projectionMatrix * vec4(corner, 1.0);
    fragment.radius = sphere[0].radius;
    fragment.instanceId = sphere[0].instanceId;
    fragment.sphereId = sphere[0].sphereId;
    gl_Position = fragment.clipPosition;
    EmitVertex();
}

void main()
{
    if (sphere[0].radius <= 0.0)
        return;
    float scaledRadius = sphere[0].radius * Scale;
    vec3 dir = normalize(sphere[0].viewPosition.xyz);
    vec3 towardsCamera = -dir * scaledRadius;
    vec3 centre = sphere[0].viewPosition.xyz + towardsCamera;
    vec3 side = cross(vec3(0.0, 1.0, 0.0), dir);
    vec3 right = side * scaledRadius;
    vec3 up = cross(dir, side) * scaledRadius;
    emitCorner(centre - 1.73205 * right - up, towardsCamera, vec2(-1.732, -1.0));
    emitCorner(centre + 1.73205 * right - up, towardsCamera, vec2(1.732, -1.0));
    emitCorner(centre + 2.0 * up, towardsCamera, vec2(0.0, 2.0));
    EndPrimitive();
}
