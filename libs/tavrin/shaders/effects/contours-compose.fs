#version 430

// Lays the outline image (colour stencil) over the background image where the stencil's
// instance ids mark an outline (x >= 0), by the outline's alpha; elsewhere the background image
// shows, or the background colour where that image has nothing (alpha 0).
in vec2 texCoords;

uniform vec4 bgColor;
uniform sampler2D colorTexBackground;
uniform sampler2D colorStencilTex;
uniform sampler2D instanceIdStencilTex;

layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 background = texture(colorTexBackground, texCoords);
    if (background.a <= 0.0)
        background = bgColor;
    vec4 outline = texture(colorStencilTex, texCoords);
    if (texture(instanceIdStencilTex, texCoords).x >= 0.0)
        background = vec4(mix(background.rgb, outline.rgb, outline.a), 1.0);
    fragColor = background;
}
