#version 430

in vec2 uv;
in vec3 viewPos;

uniform sampler2D fontTexture;
uniform sampler2D fontStrokeTexture;
uniform vec4 textColor;
uniform vec4 strokeColor;
uniform bool drawStroke;
uniform int labelRegionId;
// Shared with the box programs' interface; the glyph colour does not depend on them.
uniform sampler2D viewPosTex;
uniform sampler2D regionsIdTex;
uniform bool depthTest;
uniform int labelRegionLevel;
uniform float lineThickness;

layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outRegion;

void main()
{
    float fontVal = texture(fontTexture, uv).r;
    float strokeVal = texture(fontStrokeTexture, uv).r;
    vec4 fill = vec4(textColor.rgb, textColor.a * fontVal);
    vec4 stroke = vec4(strokeColor.rgb, strokeColor.a * strokeVal);
    if (drawStroke)
        outColor = vec4(stroke.rgb + (1.0 - stroke.a) * fill.rgb, fill.a + stroke.a);
    else
        outColor = fill;
    outRegion = vec4(float(labelRegionId), 0.0, 0.0, fontVal);
}
