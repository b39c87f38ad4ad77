#version 430

// Copies the shaded transparent molecules with their own depth and opacity.
in vec2 texCoords;
uniform sampler2D moleculesIdTex;
uniform sampler2D ssaoIdTex;
layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 depthInfo = texture(moleculesIdTex, texCoords);
    vec4 shaded = texture(ssaoIdTex, texCoords);
    gl_FragDepth = depthInfo.r;
    fragColor = vec4(shaded.rgb, depthInfo.b);
}
