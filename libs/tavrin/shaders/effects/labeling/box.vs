#version 430

// A screen-space box of boxWidth x boxHeight pixels at boxPosition, grown by the padding on every side.
in vec4 positionAndUV;

uniform vec2 boxPosition;
uniform int boxWidth;
uniform int boxHeight;
uniform int boxPaddingVertical;
uniform int boxPaddingHorizontal;
uniform int screenWidth;
uniform int screenHeight;

out vec2 uv;
out vec3 viewPos;

void main()
{
    vec2 screen = vec2(screenWidth, screenHeight);
    // The first padding value is applied along x.
    vec2 pad = vec2(boxPaddingVertical, boxPaddingHorizontal);
    vec2 corner = boxPosition - pad / screen;
    vec2 size = vec2(float(boxWidth) + 2.0 * pad.x, float(boxHeight) + 2.0 * pad.y) / screen;
    vec2 position = corner + vec2(positionAndUV.x * size.x, positionAndUV.y * size.y);
    gl_Position = vec4(2.0 * position - 1.0, 0.0, 1.0);
    uv = vec2(positionAndUV.x, 1.0 - positionAndUV.y);
    viewPos = vec3(0.0);
}
