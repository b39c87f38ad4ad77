#version 430
// One camera-facing square per instance, at the front of the instance's bounding sphere, placed
// with the same scales as the culling and drawing passes: model scale and scene scaling for the
// position, molecular scaling and scene scaling for the radius. Instances whose type or model
// the buffers do not hold get a degenerate square.
// A bounding sphere that reaches the near plane would have its square clipped away although
// the instance fills the view: such an instance is flagged here directly.

layout(std430, binding = 0) readonly buffer InstancePositions { vec4 instancePositions[]; };
layout(std430, binding = 1) readonly buffer InstanceInfos { vec4 instanceInfos[]; };
layout(std430, binding = 2) readonly buffer Radii { float radii[]; };
layout(std430, binding = 3) buffer OcclusionFlags { int occlusionFlags[]; };
layout(std430, binding = 4) readonly buffer InstanceScales { float instanceScales[]; };

uniform mat4 modelview;
uniform mat4 projection;
uniform float Scale;
uniform float SceneScale;
uniform int ScalePositions;

in vec4 positionAndUV;

flat out int instanceId;

void main()
{
    int i = gl_InstanceID;
    instanceId = i;
    gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
    if (i >= instancePositions.length() || i >= instanceInfos.length())
        return;
    vec4 info = instanceInfos[i];
    int type = int(info.x);
    int model = int(info.y);
    if (type < 0 || type >= radii.length())
        return;
    vec3 position = instancePositions[i].xyz;
    if (ScalePositions != 0) {
        if (model < 0 || model >= instanceScales.length())
            return;
        position *= instanceScales[model] * SceneScale;
    }

    float radius = radii[type] * Scale * SceneScale;
    vec3 sphereCentre = (modelview * vec4(position, 1.0)).xyz;
    vec3 dir = normalize(sphereCentre);
    vec3 centre = sphereCentre - dir * radius;
    vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), dir));
    vec3 up = normalize(cross(dir, right));
    vec3 corner = centre + (positionAndUV.y - 0.5) * 2.0 * radius * up
                  + (positionAndUV.x - 0.5) * 2.0 * radius * right;
    gl_Position = projection * vec4(corner, 1.0);

    vec4 front = projection * vec4(centre, 1.0);
    bool reachesPastNearPlane = front.z < -front.w && (sphereCentre.z < 0.0 || length(sphereCentre) < radius);
    if (gl_VertexID == 0 && reachesPastNearPlane && i < occlusionFlags.length())
        occlusionFlags[i] = 1;
}
