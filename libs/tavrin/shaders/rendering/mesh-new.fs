#version 450

in vec3 lightPosition;
in vec3 eyePosition;
in vec3 viewPosition;
in vec3 vertexNormal;
in vec4 vertexColor;
flat in int elementId;
flat in int drawId;

layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 fragId;

void main()
{
    vec3 h = normalize(lightPosition - viewPosition);
    vec3 n = normalize(vertexNormal);
    float nDotL = max(dot(n, h), 0.0);
    float rim = pow(max(dot(n, normalize(eyePosition)), 0.0), 0.5);
    rim = clamp(1.0 - rim, 0.0, 1.0) * 0.65;

    vec3 base = drawId == 0 ? vec3(0.8, 0.65, 0.65) : vec3(0.8, 0.01, 0.01);
    float lit = max(0.1, nDotL);
    vec3 color = mix(vec3(0.0, 0.02, 0.1), base, lit);
    color = mix(vec3(0.0, 0.02, 0.15), color, lit);
    color = mix(color, vec3(1.0), clamp(pow(nDotL, 160.0) * 1.7, 0.0, 1.0));
    color += rim * 0.8;

    fragColor = vec4(color, 1.0);
    float id = float(elementId);
    fragId = vec4(id, id, id, 1.0);
}
