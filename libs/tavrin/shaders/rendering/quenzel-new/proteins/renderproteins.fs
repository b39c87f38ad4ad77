#version 430
// Sphere impostor of the multi-draw path: discards outside the disc, writes the sphere's depth
// (never nearer than the triangle's), the normal, the view position and the integer instance
// and sphere ids. The 0 in the green of the instance id marks the protein renderer as the
// source, as in the tessellated path.

layout(depth_greater) out float gl_FragDepth;

uniform mat4 projectionMatrix;
uniform float Scale;
uniform int ssaoEnabled;

in FragmentData
{
    vec2 uv;
    vec3 viewPosition;
    flat vec3 sphereCentre;
    vec4 clipPosition;
    float radius;
    flat int instanceId;
    flat int sphereId;
} fragment;

layout(location = 0) out vec4 normalOut;
layout(location = 1) out vec4 ssaoNormalOut;
layout(location = 2) out vec4 positionOut;
layout(location = 3) out ivec4 instanceOut;
layout(location = 4) out ivec4 sphereOut;
layout(location = 5) out ivec4 globalIdOut;

void main()
{
    float lengthSquared = dot(fragment.uv, fragment.uv);
    if (lengthSquared > 1.0)
        discard;

    float z = sqrt(1.0 - lengthSquared);
    float scaledRadius = fragment.radius * Scale;
    vec3 surface = fragment.viewPosition + vec3(0.0, 0.0, scaledRadius * z);
    // From the centre to the surface point rather than from uv: the triangle's horizontal axis
    // runs along -x of the view, so uv would mirror the normal left to right.
    vec3 normal = normalize(surface - fragment.sphereCentre);
    vec4 clip = fragment.clipPosition - projectionMatrix[2] * scaledRadius * (1.0 - z);
    gl_FragDepth = clip.z / clip.w * (gl_DepthRange.far - gl_DepthRange.near) / 2.0
                   + (gl_DepthRange.near + gl_DepthRange.far) / 2.0;

    normalOut = vec4(normal * 0.5 + 0.5, 1.0);
    if (ssaoEnabled == 1) {
        ssaoNormalOut = normalOut;
        positionOut = vec4(surface, 1.0);
    } else {
        positionOut = vec4(fragment.viewPosition, fragment.radius);
    }
    instanceOut = ivec4(fragment.instanceId, 0, 0, 1);
    sphereOut = ivec4(fragment.sphereId, 0, 0, 1);
    globalIdOut = ivec4(0, 0, 0, 1);
}
