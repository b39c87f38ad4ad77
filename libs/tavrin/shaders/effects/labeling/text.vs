#version 430

// One glyph quad in screen space. charPosition is the pen on the baseline as a fraction of the
// screen; charOffset is the glyph's bearing in pixels.
in vec4 positionAndUV;

uniform vec2 charPosition;
uniform vec2 charOffset;
uniform int charWidth;
uniform int charHeight;
uniform int screenWidth;
uniform int screenHeight;

out vec2 uv;
out vec3 viewPos;

void main()
{
    vec2 screen = vec2(screenWidth, screenHeight);
    vec2 corner = charPosition + vec2(charOffset.x, -(float(charHeight) - charOffset.y)) / screen;
    vec2 position = corner + vec2(positionAndUV.x * float(charWidth), positionAndUV.y * float(charHeight)) / screen;
    gl_Position = vec4(2.0 * position - 1.0, 0.0, 1.0);
    // Glyph bitmaps are stored top row first.
    uv = vec2(positionAndUV.x, 1.0 - positionAndUV.y);
    viewPos = vec3(0.0);
}
