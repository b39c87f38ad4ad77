#version 430

// Each lattice point and invocation stands for one kept locus (index = point + 4225 x
// invocation, so up to 33800 loci). The locus is drawn as a camera-facing square around its
// position, displaced along its territory's blob direction by the blob distance when the
// chromosome has both, and scaled by Scale. Loci outside their chromosome's range are skipped.
layout(points, invocations = 8) in;
layout(triangle_strip, max_vertices = 4) out;

layout(std430, binding = 0) readonly buffer Centres { vec4 centres[]; };
layout(std430, binding = 1) readonly buffer Loci { vec4 loci[]; };
layout(std430, binding = 2) readonly buffer Ranges { vec2 ranges[]; };
layout(std430, binding = 3) readonly buffer BlobDistances { float blobDistances[]; };
layout(std430, binding = 4) readonly buffer BlobDirections { vec4 blobDirections[]; };
layout(std430, binding = 5) readonly buffer Colours { vec4 colours[]; };

uniform mat4 modelViewMatrix;
uniform mat4 projectionMatrix;
uniform float Scale;

flat in int pointIndex[];
flat out vec3 sphereCentre;
flat out float sphereRadius;
flat out vec4 territoryColour;
flat out vec3 identity;
out vec2 corner;

// Radius of a locus sphere before scaling.
const float locusRadius = 0.5;
const int latticePoints = 65 * 65;

void main()
{
    int locusIndex = pointIndex[0] + latticePoints * gl_InvocationID;
    if (locusIndex >= loci.length())
        return;
    vec4 locus = loci[locusIndex];
    int chromosome = int(locus.w) - 1;
    if (chromosome < 0 || chromosome >= centres.length())
        return;
    if (chromosome < ranges.length()
        && (float(locusIndex) < ranges[chromosome].x || float(locusIndex) >= ranges[chromosome].y))
        return;

    vec3 position = locus.xyz;
    if (chromosome < blobDistances.length() && chromosome < blobDirections.length())
        position += blobDirections[chromosome].xyz * blobDistances[chromosome];
    vec4 viewCentre = modelViewMatrix * vec4(position * Scale, 1.0);
    float radius = locusRadius * Scale;

    territoryColour = chromosome < colours.length() ? colours[chromosome] : vec4(0.7, 0.7, 0.7, 1.0);
    identity = vec3(float(chromosome + 1), float(locusIndex), distance(locus.xyz, centres[chromosome].xyz));
    sphereCentre = viewCentre.xyz;
    sphereRadius = radius;
    const vec2 corners[4] = vec2[](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
    for (int i = 0; i < 4; ++i) {
        corner = corners[i];
        gl_Position = projectionMatrix * vec4(viewCentre.xyz + vec3(corners[i] * radius, 0.0), viewCentre.w);
        EmitVertex();
    }
    EndPrimitive();
}
