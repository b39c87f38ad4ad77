#version 430
// Turns each sphere point into a camera-facing triangle circumscribing the sphere's disc.

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

uniform mat4 projectionMatrix;
uniform float Scale;

in SphereData
{
    vec4 viewPosition;
    float radius;
    vec4 colour;
    flat int segmentId;
    flat int fiberId;
} sphere[];

out FragmentData
{
    vec2 uv;
    vec3 viewPosition;
    float radius;
    vec4 colour;
    flat int segmentId;
    flat int fiberId;
} fragment;

void emitCorner(vec3 corner, vec2 uv)
{
    fragment.uv = uv;
    fragment.viewPosition = corner;
    fragment.radius = sphere[0].radius;
    fragment.colour = vec4(sphere[0].colour.rgb, 1.0);
    fragment.segmentId = sphere[0].segmentId;
    fragment.fiberId = sphere[0].fiberId;
    gl_Position = projectionMatrix * vec4(corner, 1.0);
    EmitVertex();
}

void main()
{
    if (sphere[0].radius <= 0.0)
        return;
    vec3 p = sphere[0].viewPosition.xyz;
    vec3 up = vec3(0.0, 1.0, 0.0);
    vec3 side = cross(p, up);
    // A point straight above or below the eye has no side from the view ray.
    vec3 right = length(side) > 0.0 ? normalize(side) : vec3(1.0, 0.0, 0.0);
    float r = sphere[0].radius * Scale;
    emitCorner(p - 1.73205 * r * right - r * up, vec2(-1.732, -1.0));
    emitCorner(p + 1.73205 * r * right - r * up, vec2(1.732, -1.0));
    emitCorner(p + 2.0 * r * up, vec2(0.0, 2.0));
    EndPrimitive();
}
