#version 430
// Sphere impostor: discards outside the disc, writes the sphere's depth (never nearer than the
// triangle's) and the per-pixel ids, normal and view position into the seven attachments.

layout(depth_greater) out float gl_FragDepth;

uniform mat4 projectionMatrix;
uniform int transparent;

in FragmentData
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

layout(location = 0) out vec4 visibilityOut;
layout(location = 1) out vec4 normalOut;
layout(location = 2) out vec4 positionOut;
layout(location = 3) out vec4 instanceOut;
layout(location = 4) out vec4 sphereOut;
layout(location = 5) out vec4 globalIdOut;
layout(location = 6) out vec4 depthInfoOut;

void main()
{
    if (transparent == 1 && fragment.visibility == 0.0)
        discard;
    if (transparent == 0 && fragment.visibility > 0.0)
        discard;
    float lengthSquared = dot(fragment.uv, fragment.uv);
    if (lengthSquared > 1.0)
        discard;

    float z = sqrt(1.0 - lengthSquared);
    vec3 surface = fragment.viewPosition + vec3(0.0, 0.0, fragment.radius * z);
    // From the centre to the surface point rather than from uv: the triangle's horizontal axis
    // runs along -x of the view, so uv would mirror the normal left to right.
    vec3 normal = normalize(surface - fragment.sphereCentre);
    vec4 clip = fragment.clipPosition - projectionMatrix[2] * fragment.radius * (1.0 - z);
    float depth = clip.z / clip.w * (gl_DepthRange.far - gl_DepthRange.near) / 2.0
                  + (gl_DepthRange.near + gl_DepthRange.far) / 2.0;
    gl_FragDepth = depth;

    visibilityOut = vec4(fragment.visibility, 0.0, 0.0, 1.0);
    normalOut = vec4(normal * 0.5 + 0.5, 1.0);
    positionOut = vec4(surface, 1.0);
    instanceOut = vec4(float(fragment.instanceId), 0.0, 0.0, 1.0);
    sphereOut = vec4(float(fragment.sphereId), 0.0, 0.0, 1.0);
    globalIdOut = vec4(0.0, 0.0, 0.0, 1.0);
    depthInfoOut = vec4(clip.z, depth, 1.0 - fragment.visibility, 1.0);
}
