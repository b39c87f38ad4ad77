#version 430

in vec4 vColor;
in vec4 vPosition;
in vec4 vNormal;
in vec4 vInfo;

uniform int shading;
uniform vec3 cameraPosition;

layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 fragInfo;

void main()
{
    if (shading == 1) {
        vec3 n = normalize(vNormal.xyz);
        vec3 h = normalize(cameraPosition - vPosition.xyz);
        float d = max(dot(n, h), 0.0);
        float rim = clamp(1.0 - pow(max(dot(n, normalize(cameraPosition)), 0.0), 0.5), 0.0, 1.0) * 0.65;
        vec3 rgb = vColor.rgb * max(0.5, d) * max(0.7, d);
        rgb = mix(rgb, vec3(1.0), clamp(pow(d, 160.0), 0.0, 1.0));
        fragColor = vec4(rgb + rim * 0.8, 1.0);
    } else {
        fragColor = vColor;
    }
    fragInfo = vInfo;
}
