#version 430

// Only the outlines between instances, in the colour of the pixel.
in vec2 texCoords;
uniform sampler2D colorTex;
uniform sampler2D instanceIdTex;
layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 edgeMask;

int idAt(vec2 offset)
{
    return int(texture(instanceIdTex, texCoords + offset).r);
}

void main()
{
    vec2 texel = 1.0 / vec2(textureSize(colorTex, 0));
    int x = idAt(vec2(0.0));
    bool inside = x == idAt(vec2(texel.x, 0.0)) && x == idAt(vec2(-texel.x, 0.0)) && x == idAt(vec2(0.0, texel.y))
                  && x == idAt(vec2(0.0, -texel.y));
    if (inside)
        discard;
    fragColor = vec4(texture(colorTex, texCoords).rgb, 0.8);
    edgeMask = vec4(0.0, 0.0, 0.0, 1.0);
}
