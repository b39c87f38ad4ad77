#version 430
// Sphere impostor: discards outside the disc, writes the sphere's depth and the fibre's colour,
// normal, view position and id (rendering type 1 marks fibres) into six attachments.

uniform mat4 projectionMatrix;
uniform float Scale;

in FragmentData
{
    vec2 uv;
    vec3 viewPosition;
    float radius;
    vec4 colour;
    flat int segmentId;
    flat int fiberId;
} fragment;

layout(location = 0) out vec4 colourOut;
layout(location = 1) out vec4 normalOut;
layout(location = 2) out vec4 positionOut;
layout(location = 3) out vec4 instanceOut;
layout(location = 4) out vec4 atomOut;
layout(location = 5) out vec4 globalIdOut;

void main()
{
    float lensqr = dot(fragment.uv, fragment.uv);
    if (lensqr > 1.0)
        discard;
    float z = sqrt(1.0 - lensqr);
    vec3 normal = normalize(vec3(fragment.uv, z));
    vec3 position = fragment.viewPosition + vec3(0.0, 0.0, fragment.radius * Scale * z);
    vec4 clip = projectionMatrix * vec4(position, 1.0);
    gl_FragDepth = clip.z / clip.w * (gl_DepthRange.far - gl_DepthRange.near) / 2.0
                   + (gl_DepthRange.near + gl_DepthRange.far) / 2.0;

    colourOut = fragment.colour;
    normalOut = vec4(normal * 0.5 + 0.5, 1.0);
    positionOut = vec4(position, 1.0);
    instanceOut = vec4(float(fragment.fiberId), 1.0, 0.0, 1.0);
    atomOut = vec4(0.0, 0.0, 0.0, 1.0);
    globalIdOut = vec4(0.0, 0.0, 0.0, 1.0);
}
