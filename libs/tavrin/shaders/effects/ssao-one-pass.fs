#version 430

// One-pass ambient occlusion over a colour image (texture0) and its depth (texture1): a pixel is
// darkened by the share of its neighbours within `radius` pixels that lie nearer to the camera
// by more than a small step; `amount` scales the darkening, `density` the depth step in depth
// units. The fog colour is declared by the pass and not used here.
in vec2 texCoords;

uniform sampler2D texture0;
uniform sampler2D texture1;
uniform vec2 screensize;
uniform vec3 fogColor;
uniform float amount;
uniform float density;
uniform float radius;

layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 colour = texture(texture0, texCoords);
    float depth = texture(texture1, texCoords).r;
    float step = max(density, 1e-5) * 0.001;
    float occluded = 0.0;
    const int taps = 8;
    for (int i = 0; i < taps; ++i) {
        float angle = 6.2831853 * float(i) / float(taps);
        vec2 offset = vec2(cos(angle), sin(angle)) * max(radius, 1.0) / screensize;
        float neighbour = texture(texture1, texCoords + offset).r;
        occluded += neighbour < depth - step ? 1.0 : 0.0;
    }
    float darkening = clamp(amount, 0.0, 1.0) * occluded / float(taps);
    fragColor = vec4(colour.rgb * (1.0 - darkening), colour.a);
}
