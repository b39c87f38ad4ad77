#version 430

// Slice quads of the slicing views: the corner in the volume's model space and the quad's
// texture coordinate, which is also the pixel's position on screen.
in vec3 position;
in vec2 texCoord;
uniform mat4 modelview;
uniform mat4 projection;
out vec3 modelPosition;
out vec2 screenCoords;

void main()
{
    modelPosition = position;
    screenCoords = texCoord;
    gl_Position = projection * modelview * vec4(position, 1.0);
}
