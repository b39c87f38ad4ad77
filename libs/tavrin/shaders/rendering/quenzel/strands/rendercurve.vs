#version 430
// One vertex per curve segment s (gl_VertexID), between control points s + 1 and s + 2 of the
// cubic through control points s to s + 3, and one draw instance per patch of the segment.
// The segment draws nothing at a fibre's end (the four points are not all of one fibre), when
// its first point is cut away, or when the buffers do not hold what it names. Otherwise it
// finds the curve parameters of its steps of equal arc length: a first search with the chord
// length divided by the steps, then a second one with that length corrected by what the first
// left over at the segment's end. Each search advances in linear steps while the next point is
// nearer than the step length, then bisects.

layout(std430, binding = 0) readonly buffer ControlPoints { vec4 controlPoints[]; };
layout(std430, binding = 1) readonly buffer ControlPointNormals { vec4 controlPointNormals[]; };
layout(std430, binding = 2) readonly buffer ControlPointInfos { vec4 controlPointInfos[]; };
layout(std430, binding = 3) readonly buffer IngredientInfos { vec4 ingredientInfos[]; };
layout(std430, binding = 4) readonly buffer IngredientColours { vec4 ingredientColours[]; };
layout(std430, binding = 6) readonly buffer SphereCounts { int sphereCounts[]; };
layout(std430, binding = 7) readonly buffer SphereStarts { int sphereStarts[]; };

uniform float Scale;
uniform vec4 CutPlane;

out SegmentData
{
    flat ivec4 ids;     // segment, fibre, type, patch of the segment
    flat ivec4 spheres; // steps, spheres per step, first sphere, spheres of the segment in all
    vec4 colour;        // rgb, twist per step in degrees in w
    vec4 points[4];
    vec4 normals[2];
    vec4 roots[4];      // curve parameters at which steps 0 to 15 begin
} segment;

const int MaxSteps = 16;

vec3 p0;
vec3 p1;
vec3 p2;
vec3 p3;

vec3 curveAt(float mu)
{
    vec3 a0 = p3 - p2 - p0 + p1;
    vec3 a1 = p0 - p1 - a0;
    vec3 a2 = p2 - p0;
    vec3 a3 = p1;
    return a0 * mu * mu * mu + a1 * mu * mu + a2 * mu + a3;
}

void clearSegment(int s)
{
    segment.ids = ivec4(s, -1, -1, gl_InstanceID);
    segment.spheres = ivec4(1, 0, 0, 0);
    segment.colour = vec4(0.0);
    for (int k = 0; k < 4; ++k) {
        segment.points[k] = vec4(0.0);
        segment.roots[k] = vec4(0.0);
    }
    segment.normals[0] = vec4(0.0);
    segment.normals[1] = vec4(0.0);
}

bool typeIsKnown(int type)
{
    return type >= 0 && type < ingredientInfos.length() && type < ingredientColours.length()
           && type < sphereCounts.length() && type < sphereStarts.length();
}

void findStepParameters(int numSteps)
{
    float roots[MaxSteps];
    for (int k = 0; k < MaxSteps; ++k)
        roots[k] = 0.0;
    float delta = 0.5 / float(numSteps);
    float stepLength = distance(p1, p2) / float(numSteps);
    vec3 current = p1;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            stepLength += (distance(current, p2) - stepLength) / float(numSteps);
        vec3 previous = p1;
        float t = delta;
        for (int i = 1; i < numSteps; ++i) {
            for (int k = 0; k < 4; ++k) {
                current = curveAt(t);
                if (distance(current, previous) < stepLength)
                    t += delta;
            }
            float b = delta * 0.5;
            t -= b;
            for (int k = 0; k < 9; ++k) {
                b *= 0.5;
                current = curveAt(t);
                if (stepLength - distance(current, previous) < 0.0)
                    t -= b;
                else
                    t += b;
            }
            if (pass == 1)
                roots[i] = t;
            previous = current;
            t += delta;
        }
    }
    for (int k = 0; k < 4; ++k)
        segment.roots[k] = vec4(roots[4 * k], roots[4 * k + 1], roots[4 * k + 2], roots[4 * k + 3]);
}

void main()
{
    int s = gl_VertexID;
    gl_Position = vec4(0.0);
    clearSegment(s);
    if (s + 3 >= controlPoints.length() || s + 3 >= controlPointInfos.length() || s + 1 >= controlPointNormals.length())
        return;

    vec4 info0 = controlPointInfos[s];
    vec4 info1 = controlPointInfos[s + 1];
    int fiber = int(info1.x);
    int type = int(info1.y);
    if (!typeIsKnown(type))
        return;
    p0 = controlPoints[s].xyz;
    p1 = controlPoints[s + 1].xyz;
    p2 = controlPoints[s + 2].xyz;
    p3 = controlPoints[s + 3].xyz;
    vec4 ingredient = ingredientInfos[type];
    int numSteps = min(int(ingredient.x), MaxSteps);

    segment.ids = ivec4(s, fiber, type, gl_InstanceID);
    segment.colour = vec4(ingredientColours[type].rgb, ingredient.y);
    segment.points[0] = vec4(p0, 1.0);
    segment.points[1] = vec4(p1, 1.0);
    segment.points[2] = vec4(p2, 1.0);
    segment.points[3] = vec4(p3, 1.0);
    segment.normals[0] = controlPointNormals[s];
    segment.normals[1] = controlPointNormals[s + 1];

    bool oneFibre = int(info0.x) == fiber && int(controlPointInfos[s + 2].x) == fiber
                    && int(controlPointInfos[s + 3].x) == fiber;
    bool cutAway = info0.z != 0.0 && dot(CutPlane.xyz, p0 * Scale) + CutPlane.w > 0.0;
    int sphereCount = sphereCounts[type];
    if (!oneFibre || cutAway || numSteps <= 0 || sphereCount <= 0)
        return;
    segment.spheres = ivec4(numSteps, sphereCount, sphereStarts[type], numSteps * sphereCount);
    findStepParameters(numSteps);
}
