#version 430

// Overlay layer geometry: 16 floats per vertex (position, colour, info, normal).
in vec4 position;
in vec4 color;
in vec4 info;
in vec4 normal;

uniform mat4 modelview;
uniform mat4 projection;

out vec4 vColor;
out vec4 vPosition;
out vec4 vNormal;
out vec4 vInfo;

void main()
{
    gl_Position = projection * modelview * vec4(position.xyz, 1.0);
    vColor = color;
    vPosition = position;
    vNormal = normal;
    vInfo = vec4(info.xyz, 1.0);
}
