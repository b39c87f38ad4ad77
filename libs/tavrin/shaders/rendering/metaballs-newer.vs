#version 430

// One camera-facing square per sphere, sent as two triangles; parameters = (radius, corner
// code, offset-fade weight). The coloured frame passes each sphere's own colour on; the plain
// frame draws every sphere blue.
in vec3 position;
in vec3 parameters;
in vec3 color;

uniform mat4 pm;
uniform mat4 mvm;
uniform float scale;
uniform int modelID;
uniform float offsetFade;
uniform int useSphereColors;

layout(std430, binding = 0) buffer ModelMatrices { mat4 M[]; };

out vec3 offset;
out vec3 eyePosition;
out float depth;
out float radius;
out float fade;
out vec3 sphereColor;

vec3 cornerOffset(float code)
{
    if (code < 0.25)
        return vec3(-1.0, -1.0, 0.0);
    if (code < 0.5)
        return vec3(1.0, -1.0, 0.0);
    if (code < 0.75)
        return vec3(1.0, 1.0, 0.0);
    return vec3(-1.0, 1.0, 0.0);
}

void main()
{
    radius = parameters.x * scale;
    vec4 eye = mvm * (M[modelID] * vec4(0.8 * position, 1.0));
    eyePosition = eye.xyz;
    depth = eye.z;
    fade = offsetFade * parameters.z;
    vec3 corner = cornerOffset(parameters.y);
    offset = mix(corner, corner.zyx, fade);
    gl_Position = pm * (eye + vec4(offset * radius, 0.0));
    sphereColor = useSphereColors != 0 ? color : vec3(0.0, 0.0, 1.0);
}
