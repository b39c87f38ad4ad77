#version 430

// Lays the unselected (ghosted) molecules, at a fixed alpha of 0.3, over what the image shows
// where no solid molecule is (the background and the outlines around molecules), and only where
// a ghost was drawn (alpha above 0); solid molecules, wherever a molecule id was written, show as
// they are. Where no ghost was drawn the image stays as it is.
in vec2 texCoords;

uniform vec4 bgColor;
uniform sampler2D solidPartsTex;
uniform sampler2D ghostedPartsTex;
uniform sampler2D solidPartsIDsTex;

layout(location = 0) out vec4 fragColor;

void main()
{
    const float ghostAlpha = 0.3;
    vec4 solid = texture(solidPartsTex, texCoords);
    vec4 ghosted = texture(ghostedPartsTex, texCoords);
    vec4 color = solid;
    if (texture(solidPartsIDsTex, texCoords).x < 0.0 && ghosted.a > 0.0)
        color = vec4(ghosted.rgb * ghostAlpha + solid.rgb * (1.0 - ghostAlpha),
                     clamp(max(solid.a, bgColor.a) + ghostAlpha, 0.0, 1.0));
    fragColor = color;
}
