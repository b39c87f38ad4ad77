#version 430

// Only the outlines between regions (the green channel of the id texture), in one colour.
in vec2 texCoords;
uniform vec4 contourColor;
uniform sampler2D instanceIdTex;
layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 edgeMask;

int idAt(vec2 offset)
{
    return int(texture(instanceIdTex, texCoords + offset).g);
}

void main()
{
    vec2 texel = 1.0 / vec2(textureSize(instanceIdTex, 0));
    int x = idAt(vec2(0.0));
    bool inside = x == idAt(vec2(texel.x, 0.0)) && x == idAt(vec2(-texel.x, 0.0)) && x == idAt(vec2(0.0, texel.y))
                  && x == idAt(vec2(0.0, -texel.y));
    if (inside)
        discard;
    fragColor = vec4(contourColor.rgb, 0.8);
    edgeMask = vec4(0.0, 0.0, 0.0, 1.0);
}
