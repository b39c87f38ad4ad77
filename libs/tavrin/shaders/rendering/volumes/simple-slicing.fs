#version 430

// One slice of the simple slicing view: the density at the slice point through a colour ramp,
// with a per-slice opacity, blended front to back over the slices before it by the view's blend
// state. Points outside the box, or in front of zClipping (normalised box depth), add nothing.
// The view keeps the depth test (LEQUAL) and depth writes on while it draws the slices from near
// to far, so a slice that wrote its own depth would hide every later one: each fragment writes
// the far depth 1 instead, which passes against the cleared depth and leaves it as it was.
in vec3 modelPosition;
in vec2 screenCoords;
uniform float zClipping;
uniform float zRatio;
uniform sampler3D volume;
layout(location = 0) out vec4 fragColor;

// Opacity of one slice at density 1 (334 slices span the box).
const float sliceOpacity = 0.08;

vec3 transferColour(float density)
{
    return mix(vec3(0.15, 0.35, 0.9), vec3(1.0, 0.8, 0.3), density);
}

void main()
{
    vec3 coordinate = vec3(modelPosition.xy * 0.5 + 0.5, modelPosition.z * zRatio * 0.5 + 0.5);
    if (any(lessThan(coordinate, vec3(0.0))) || any(greaterThan(coordinate, vec3(1.0))) || coordinate.z < zClipping)
        discard;
    float density = clamp(texture(volume, coordinate).a, 0.0, 1.0);
    if (density <= 0.0)
        discard;
    gl_FragDepth = 1.0;
    fragColor = vec4(transferColour(density), density * sliceOpacity);
}
