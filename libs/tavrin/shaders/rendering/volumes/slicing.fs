#version 430

// One slice of the multichannel slicing view, accumulated front to back in the program.
// Inputs from the previous slice (unit 1 to 3): colour = (premultiplied colour, transmittance),
// occlusion in x (opacity gathered so far, blurred between slices), depth in x (normalised depth
// where the pixel first became half opaque, 1 before). The sample combines the main volume's
// density through a colour ramp with the channel volumes, each the cross-fade between its volume
// and its target volume weighted by its colour; channels whose colour has alpha 0 (padding) are
// skipped. It is darkened by the blurred occlusion in front of it. Points outside the box, in
// front of zClipping (normalised box depth) or under the cut mask (red > 0.5, when useCut is 1)
// add nothing: the previous terms are written through, since the written set must carry them on.
in vec3 modelPosition;
in vec2 screenCoords;
uniform sampler3D mcVolumes[13];
uniform sampler3D mcVolumesTo[13];
uniform vec4 mcColors[13];
uniform float mcCrossFade;
uniform float zClipping;
uniform int useCut;
uniform float zRatio;
uniform sampler3D volume;
uniform sampler2D dst;
uniform sampler2D occlusion;
uniform sampler2D depth;
uniform sampler2D cut;
layout(location = 0) out vec4 colourOut;
layout(location = 1) out vec4 occlusionOut;
layout(location = 2) out vec4 depthOut;

// Opacity of one slice at density 1 (250 slices span the box).
const float sliceOpacity = 0.1;
const float occlusionStrength = 0.8;

vec3 transferColour(float density)
{
    return mix(vec3(0.15, 0.35, 0.9), vec3(1.0, 0.8, 0.3), density);
}

void main()
{
    vec4 previousColour = texture(dst, screenCoords);
    vec4 previousOcclusion = texture(occlusion, screenCoords);
    vec4 previousDepth = texture(depth, screenCoords);
    colourOut = previousColour;
    occlusionOut = previousOcclusion;
    depthOut = previousDepth;

    vec3 coordinate = vec3(modelPosition.xy * 0.5 + 0.5, modelPosition.z * zRatio * 0.5 + 0.5);
    bool outside = any(lessThan(coordinate, vec3(0.0))) || any(greaterThan(coordinate, vec3(1.0)));
    bool cutAway = useCut == 1 && texture(cut, screenCoords).r > 0.5;
    if (outside || cutAway || coordinate.z < zClipping)
        return;

    float density = clamp(texture(volume, coordinate).a, 0.0, 1.0);
    float weight = density;
    vec3 emitted = transferColour(density) * density;
    for (int channel = 0; channel < 13; ++channel) {
        if (mcColors[channel].a <= 0.0)
            continue;
        float from = texture(mcVolumes[channel], coordinate).a;
        float to = texture(mcVolumesTo[channel], coordinate).a;
        float channelDensity = clamp(mix(from, to, mcCrossFade), 0.0, 1.0) * mcColors[channel].a;
        emitted += mcColors[channel].rgb * channelDensity;
        weight += channelDensity;
    }
    float alpha = clamp(weight * sliceOpacity, 0.0, 1.0);
    if (alpha <= 0.0)
        return;

    vec3 sampleColour = emitted / weight * (1.0 - occlusionStrength * previousOcclusion.x);
    float transmittance = previousColour.a;
    colourOut = vec4(previousColour.rgb + transmittance * alpha * sampleColour, transmittance * (1.0 - alpha));
    float gathered = previousOcclusion.x + (1.0 - previousOcclusion.x) * alpha;
    occlusionOut = vec4(gathered, gathered, gathered, gathered);
    if (previousDepth.x >= 1.0 && colourOut.a < 0.5)
        depthOut = vec4(vec3(gl_FragCoord.z), 1.0);
}
