#version 430

// Lays the unselected (ghosted) molecules, at a fixed alpha of 0.3, over the background and the
// solid molecules over that wherever a molecule id was written.
in vec2 texCoords;

uniform vec4 bgColor;
uniform sampler2D solidPartsTex;
uniform sampler2D ghostedPartsTex;
uniform sampler2D solidPartsIDsTex;

layout(location = 0) out vec4 fragColor;

void main()
{
    const float ghostAlpha = 0.3;
    vec4 ghosted = texture(ghostedPartsTex, texCoords);
    vec4 color = vec4(ghosted.rgb * ghostAlpha + bgColor.rgb * (1.0 - ghostAlpha),
                      clamp(bgColor.a + ghostAlpha, 0.0, 1.0));
    if (texture(solidPartsIDsTex, texCoords).x >= 0.0) {
        vec4 solid = texture(solidPartsTex, texCoords);
        color = vec4(solid.rgb * solid.a + color.rgb * (1.0 - solid.a), clamp(color.a + solid.a, 0.0, 1.0));
    }
    fragColor = color;
}
