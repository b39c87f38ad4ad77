#version 430

// One ray per pixel through the volume box (x, y in [-1, 1], z in [-1/zRatio, 1/zRatio]),
// sampled front to back with a fixed number of steps and composited with early termination.
// Samples whose normalised depth in the box (0 at the front face z = -1/zRatio) is below zClipping
// are skipped. Pixels whose ray gathers no opacity are discarded, so the background shows.
uniform float zClipping;
uniform vec2 screensize;
uniform float zRatio;
uniform sampler3D volume;
uniform mat4 modelview;
uniform mat4 projection;
layout(location = 0) out vec4 fragColor;

const int steps = 256;
// Opacity per unit of length at density 1.
const float extinction = 12.0;

vec3 transferColour(float density)
{
    return mix(vec3(0.15, 0.35, 0.9), vec3(1.0, 0.8, 0.3), density);
}

// Entry and exit parameters of the ray o + t d through the box; tNear > tFar when it misses.
vec2 intersectBox(vec3 origin, vec3 direction, vec3 boxMin, vec3 boxMax)
{
    vec3 inverse = 1.0 / direction;
    vec3 t0 = (boxMin - origin) * inverse;
    vec3 t1 = (boxMax - origin) * inverse;
    vec3 tMin = min(t0, t1);
    vec3 tMax = max(t0, t1);
    return vec2(max(max(tMin.x, tMin.y), max(tMin.z, 0.0)), min(min(tMax.x, tMax.y), min(tMax.z, 1.0)));
}

void main()
{
    mat4 unprojection = inverse(projection * modelview);
    vec2 device = gl_FragCoord.xy / screensize * 2.0 - 1.0;
    vec4 nearPoint = unprojection * vec4(device, -1.0, 1.0);
    vec4 farPoint = unprojection * vec4(device, 1.0, 1.0);
    vec3 origin = nearPoint.xyz / nearPoint.w;
    vec3 direction = farPoint.xyz / farPoint.w - origin;

    float halfDepth = 1.0 / zRatio;
    vec2 span = intersectBox(origin, direction, vec3(-1.0, -1.0, -halfDepth), vec3(1.0, 1.0, halfDepth));
    if (span.x >= span.y)
        discard;

    float stepLength = (span.y - span.x) * length(direction) / float(steps);
    vec3 colour = vec3(0.0);
    float opacity = 0.0;
    float firstHit = -1.0;
    for (int i = 0; i < steps && opacity < 0.99; ++i) {
        float t = mix(span.x, span.y, (float(i) + 0.5) / float(steps));
        vec3 p = origin + t * direction;
        vec3 coordinate = vec3(p.xy * 0.5 + 0.5, p.z * zRatio * 0.5 + 0.5);
        if (coordinate.z < zClipping)
            continue;
        float density = clamp(texture(volume, coordinate).a, 0.0, 1.0);
        float alpha = 1.0 - exp(-density * extinction * stepLength);
        if (alpha <= 0.0)
            continue;
        if (firstHit < 0.0)
            firstHit = t;
        colour += (1.0 - opacity) * alpha * transferColour(density);
        opacity += (1.0 - opacity) * alpha;
    }
    if (opacity < 1e-4)
        discard;

    vec4 hit = projection * modelview * vec4(origin + firstHit * direction, 1.0);
    gl_FragDepth = clamp(hit.z / hit.w * 0.5 + 0.5, 0.0, 1.0);
    // Blended with source alpha, so the colour leaves un-premultiplied.
    fragColor = vec4(colour / opacity, opacity);
}
