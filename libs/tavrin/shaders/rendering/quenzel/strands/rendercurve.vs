#version 430
// Three vertices per sphere and step of a segment: gl_InstanceID is the segment's record among
// the records of its type (from RecordStart on), gl_VertexID / 3 the sphere k of the segment and
// gl_VertexID % 3 the corner of the camera-facing triangle circumscribing the sphere's disc.
// Sphere k is sphere k / steps of the repeat unit at step k mod steps. The unit sits midway
// along its step, turned so that its y axis follows the interpolated normal and its x axis the
// binormal, twisted about the tangent step by step. Spheres that the buffers do not hold, or of
// no radius, put their corners outside the clip volume.

layout(std430, binding = 0) readonly buffer ControlPoints { vec4 controlPoints[]; };
layout(std430, binding = 1) readonly buffer ControlPointNormals { vec4 controlPointNormals[]; };
layout(std430, binding = 3) readonly buffer IngredientInfos { vec4 ingredientInfos[]; };
layout(std430, binding = 4) readonly buffer IngredientColours { vec4 ingredientColours[]; };
layout(std430, binding = 5) readonly buffer IngredientSpheres { vec4 ingredientSpheres[]; };
layout(std430, binding = 6) readonly buffer SphereCounts { int sphereCounts[]; };
layout(std430, binding = 7) readonly buffer SphereStarts { int sphereStarts[]; };

struct SegmentRecord
{
    ivec4 ids;      // segment, fibre, type, unused
    vec4 roots[4];  // curve parameters at which steps 0 to 15 begin
};
layout(std430, binding = 8) readonly buffer SegmentRecords { SegmentRecord records[]; };

uniform mat4 modelViewMatrix;
uniform mat4 projectionMatrix;
uniform float Scale;
uniform int RecordStart;

out FragmentData
{
    vec2 uv;
    vec3 viewPosition;
    float radius;
    vec4 colour;
    flat int segmentId;
    flat int fiberId;
} fragment;

const int MaxSteps = 16;

vec3 p0;
vec3 p1;
vec3 p2;
vec3 p3;
vec4 roots[4];

vec3 curveAt(float mu)
{
    vec3 a0 = p3 - p2 - p0 + p1;
    vec3 a1 = p0 - p1 - a0;
    vec3 a2 = p2 - p0;
    vec3 a3 = p1;
    return a0 * mu * mu * mu + a1 * mu * mu + a2 * mu + a3;
}

float rootAt(int step)
{
    return roots[step / 4][step % 4];
}

vec4 axisAngle(vec3 axis, float angle)
{
    return vec4(axis * sin(angle * 0.5), cos(angle * 0.5));
}

vec3 rotateByQuaternion(vec4 q, vec3 v)
{
    vec3 t = 2.0 * cross(q.xyz, v);
    return v + q.w * t + cross(q.xyz, t);
}

// The rotation that turns direction a onto direction b. Parallel directions have no axis from
// the cross product: the same direction needs no turn, the opposite one a half turn about
// any perpendicular axis.
vec4 rotationBetween(vec3 a, vec3 b)
{
    vec3 axis = cross(a, b);
    float angle = acos(clamp(dot(normalize(a), normalize(b)), -1.0, 1.0));
    if (length(axis) < 1e-6) {
        if (dot(a, b) >= 0.0)
            return vec4(0.0, 0.0, 0.0, 1.0);
        vec3 helper = abs(a.x) < 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0);
        axis = cross(a, helper);
    }
    return axisAngle(normalize(axis), angle);
}

// View position and radius of sphere k of the segment, or false when it draws nothing.
bool findSphere(SegmentRecord record, int k, out vec3 viewCentre, out float radius)
{
    viewCentre = vec3(0.0);
    radius = 0.0;
    int s = record.ids.x;
    int type = record.ids.z;
    if (s < 0 || s + 3 >= controlPoints.length() || s + 1 >= controlPointNormals.length() || type < 0
        || type >= ingredientInfos.length() || type >= ingredientColours.length() || type >= sphereCounts.length()
        || type >= sphereStarts.length())
        return false;
    int numSteps = min(int(ingredientInfos[type].x), MaxSteps);
    if (numSteps <= 0 || k >= numSteps * sphereCounts[type])
        return false;
    int i = k / numSteps;
    int j = k % numSteps;
    int index = sphereStarts[type] + i;
    if (index < 0 || index >= ingredientSpheres.length())
        return false;

    p0 = controlPoints[s].xyz;
    p1 = controlPoints[s + 1].xyz;
    p2 = controlPoints[s + 2].xyz;
    p3 = controlPoints[s + 3].xyz;
    roots = record.roots;
    float beginParameter = rootAt(j);
    float endParameter = j == numSteps - 1 ? 1.0 : rootAt(j + 1);
    vec3 begin = curveAt(beginParameter);
    vec3 end = curveAt(endParameter);
    vec3 tangent = normalize(end - begin);
    vec3 baseCentre = begin + (end - begin) * 0.5;
    float mid = beginParameter + (endParameter - beginParameter) * 0.5;

    vec3 normal = mix(controlPointNormals[s].xyz, controlPointNormals[s + 1].xyz, mid);
    vec3 binormal = normalize(cross(tangent, normal));
    normal = normalize(cross(tangent, binormal));
    vec4 twist = axisAngle(tangent, float(j) * (-ingredientInfos[type].y * 3.14 / 180.0));
    normal = rotateByQuaternion(twist, normal);
    binormal = rotateByQuaternion(twist, binormal);

    vec4 quat1 = rotationBetween(vec3(0.0, 1.0, 0.0), normal);
    vec3 from2 = rotateByQuaternion(quat1, vec3(1.0, 0.0, 0.0));
    vec4 quat2 = rotationBetween(from2, binormal);

    vec4 unitSphere = ingredientSpheres[index];
    vec3 centre = rotateByQuaternion(quat2, rotateByQuaternion(quat1, unitSphere.xyz));
    radius = unitSphere.w;
    viewCentre = (modelViewMatrix * vec4(baseCentre * Scale + centre * Scale, 1.0)).xyz;
    return radius > 0.0;
}

void main()
{
    int recordIndex = RecordStart + gl_InstanceID;
    fragment.uv = vec2(0.0);
    fragment.viewPosition = vec3(0.0);
    fragment.radius = 0.0;
    fragment.colour = vec4(0.0, 0.0, 0.0, 1.0);
    fragment.segmentId = -1;
    fragment.fiberId = -1;
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    if (recordIndex < 0 || recordIndex >= records.length())
        return;
    SegmentRecord record = records[recordIndex];
    vec3 p;
    float radius;
    if (!findSphere(record, gl_VertexID / 3, p, radius))
        return;

    vec3 up = vec3(0.0, 1.0, 0.0);
    vec3 side = cross(p, up);
    // A point straight above or below the eye has no side from the view ray.
    vec3 right = length(side) > 0.0 ? normalize(side) : vec3(1.0, 0.0, 0.0);
    float r = radius * Scale;
    const vec2 cornerUvs[3] = vec2[3](vec2(-1.732, -1.0), vec2(1.732, -1.0), vec2(0.0, 2.0));
    vec3 corners[3] = vec3[3](p - 1.73205 * r * right - r * up, p + 1.73205 * r * right - r * up, p + 2.0 * r * up);
    int corner = gl_VertexID % 3;

    fragment.uv = cornerUvs[corner];
    fragment.viewPosition = corners[corner];
    fragment.radius = radius;
    fragment.colour = vec4(ingredientColours[record.ids.z].rgb, 1.0);
    fragment.segmentId = record.ids.x;
    fragment.fiberId = record.ids.y;
    gl_Position = projectionMatrix * vec4(corners[corner], 1.0);
}
