#version 430

// Darkens the pixels where the instance id changes towards a neighbour.
in vec2 texCoords;
uniform sampler2D colorTex;
uniform sampler2D instanceIdTex;
layout(location = 0) out vec4 fragColor;

int idAt(vec2 offset)
{
    return int(texture(instanceIdTex, texCoords + offset).r);
}

void main()
{
    vec2 texel = 1.0 / vec2(textureSize(colorTex, 0));
    vec4 color = texture(colorTex, texCoords);
    int x = idAt(vec2(0.0));
    bool inside = x == idAt(vec2(texel.x, 0.0)) && x == idAt(vec2(-texel.x, 0.0)) && x == idAt(vec2(0.0, texel.y))
                  && x == idAt(vec2(0.0, -texel.y));
    fragColor = inside ? color : mix(vec4(0.0, 0.0, 0.0, 1.0), color, 0.95);
}
