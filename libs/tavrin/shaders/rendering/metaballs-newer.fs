#version 430

in vec3 offset;
in vec3 eyePosition;
in float depth;
in float radius;
in float fade;
in vec3 sphereColor;

uniform mat4 pm;
uniform int globalID;

layout(location = 0) out vec4 outNormal;
layout(location = 1) out vec4 outColor;
layout(location = 2) out vec4 outDepth;
layout(location = 3) out vec4 outEyePosition;
layout(location = 4) out vec4 outId;

void main()
{
    float squared = offset.x * offset.x + offset.y * offset.y;
    if (squared > 1.0)
        discard;
    float z = sqrt(1.0 - squared);
    // With no fade the depth is that of the sphere surface, not of the square.
    float correctedDepth = depth + z * radius * (1.0 - pow(max(fade, 0.0), 0.1));
    vec4 clip = pm * vec4(0.0, 0.0, correctedDepth, 1.0);
    float ndc = clip.z / clip.w;
    gl_FragDepth = (gl_DepthRange.diff * ndc + gl_DepthRange.near + gl_DepthRange.far) / 2.0;
    vec3 n = normalize(vec3(offset.x, offset.y, z));

    outNormal = vec4(0.5 + 0.5 * n, 1.0);
    outColor = vec4(sphereColor, 1.0);
    outDepth = vec4(ndc, ndc, ndc, 1.0);
    outEyePosition = vec4(eyePosition, 1.0);
    float id = float(globalID);
    outId = vec4(id, id, id, 1.0);
}
