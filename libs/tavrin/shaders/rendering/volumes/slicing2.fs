#version 430

// Single-volume variant of "slicing": the same front-to-back accumulation of the main volume,
// without channels, cut or occlusion (the occlusion and depth terms are written through).
in vec3 modelPosition;
in vec2 screenCoords;
uniform float zClipping;
uniform float zRatio;
uniform sampler3D volume;
uniform sampler2D dst;
uniform sampler2D occlusion;
uniform sampler2D depth;
layout(location = 0) out vec4 colourOut;
layout(location = 1) out vec4 occlusionOut;
layout(location = 2) out vec4 depthOut;

const float sliceOpacity = 0.1;

vec3 transferColour(float density)
{
    return mix(vec3(0.15, 0.35, 0.9), vec3(1.0, 0.8, 0.3), density);
}

void main()
{
    vec4 previousColour = texture(dst, screenCoords);
    colourOut = previousColour;
    occlusionOut = texture(occlusion, screenCoords);
    depthOut = texture(depth, screenCoords);
    vec3 coordinate = vec3(modelPosition.xy * 0.5 + 0.5, modelPosition.z * zRatio * 0.5 + 0.5);
    if (any(lessThan(coordinate, vec3(0.0))) || any(greaterThan(coordinate, vec3(1.0))) || coordinate.z < zClipping)
        return;
    float density = clamp(texture(volume, coordinate).a, 0.0, 1.0);
    float alpha = clamp(density * sliceOpacity, 0.0, 1.0);
    float transmittance = previousColour.a;
    colourOut = vec4(previousColour.rgb + transmittance * alpha * transferColour(density),
                     transmittance * (1.0 - alpha));
}
