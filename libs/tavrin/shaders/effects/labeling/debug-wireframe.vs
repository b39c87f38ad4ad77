#version 430

// The unit-square wireframe placed over a glyph (isChar, offset by its bearing) or over a box.
in vec4 positionAndUV;

uniform vec2 boxPosition;
uniform bool isChar;
uniform vec2 boxOffset;
uniform int boxWidth;
uniform int boxHeight;
uniform int screenWidth;
uniform int screenHeight;

void main()
{
    vec2 screen = vec2(screenWidth, screenHeight);
    vec2 position = boxPosition;
    if (isChar)
        position += vec2(boxOffset.x, -(float(boxHeight) - boxOffset.y)) / screen;
    position += vec2(positionAndUV.x * float(boxWidth), positionAndUV.y * float(boxHeight)) / screen;
    gl_Position = vec4(2.0 * position - 1.0, 0.0, 1.0);
}
