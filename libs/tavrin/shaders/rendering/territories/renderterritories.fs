#version 430

// Shades the locus square as a sphere impostor. Outputs: 0 the territory colour, lit from the
// viewer; 1 the view-space normal packed as n * 0.5 + 0.5; 2 the view-space position (w = 1);
// 3 chromosome number, locus index and the locus's distance from its chromosome centre;
// 4 normalised device depth and window depth.
flat in vec3 sphereCentre;
flat in float sphereRadius;
flat in vec4 territoryColour;
flat in vec3 identity;
in vec2 corner;

uniform mat4 projectionMatrix;

layout(location = 0) out vec4 colourOut;
layout(location = 1) out vec4 normalOut;
layout(location = 2) out vec4 positionOut;
layout(location = 3) out vec4 identityOut;
layout(location = 4) out vec4 depthOut;

void main()
{
    float squared = dot(corner, corner);
    if (squared > 1.0)
        discard;
    vec3 normal = vec3(corner, sqrt(1.0 - squared));
    vec3 viewPosition = sphereCentre + normal * sphereRadius;
    vec4 clip = projectionMatrix * vec4(viewPosition, 1.0);
    float deviceDepth = clip.z / clip.w;
    gl_FragDepth = clamp(deviceDepth * 0.5 + 0.5, 0.0, 1.0);

    colourOut = vec4(territoryColour.rgb * (0.35 + 0.65 * normal.z), 1.0);
    normalOut = vec4(normal * 0.5 + 0.5, 1.0);
    positionOut = vec4(viewPosition, 1.0);
    identityOut = vec4(identity, 1.0);
    depthOut = vec4(deviceDepth, gl_FragDepth, 0.0, 1.0);
}
