#version 430
// The occlusion flags as 2 x 2 pixel cells, row by row from the bottom left: red for an
// instance that the last occlusion pass did not see, green for one that it saw.

in vec2 texCoords;

layout(std430, binding = 0) readonly buffer OcclusionFlags { int occlusionFlags[]; };

uniform int windowWidth;
uniform int windowHeight;
uniform int bufferSize;

layout(location = 0) out vec4 fragColor;

void main()
{
    ivec2 pixel = ivec2(texCoords * vec2(windowWidth, windowHeight));
    int index = (windowWidth / 2) * (pixel.y / 2) + pixel.x / 2;
    if (index >= bufferSize || index >= occlusionFlags.length())
        discard;
    fragColor = occlusionFlags[index] == 0 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 1.0, 0.0, 1.0);
}
