#version 430

// Cross-fades two frames and keeps the global id of the newer one where it has one.
in vec2 texCoords;

uniform sampler2D colorTexA;
uniform sampler2D colorTexB;
uniform sampler2D globalIdTexA;
uniform sampler2D globalIdTexB;
uniform float uAlpha;

layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 fragId;

void main()
{
    fragColor = mix(texture(colorTexA, texCoords), texture(colorTexB, texCoords), uAlpha);
    float idA = texture(globalIdTexA, texCoords).x;
    float idB = texture(globalIdTexB, texCoords).x;
    float id = -1.0;
    if (uAlpha == 1.0 || idB >= 0.0)
        id = idB;
    else if (idA >= 0.0)
        id = idA;
    fragId = vec4(id, 0.0, 0.0, 1.0);
}
