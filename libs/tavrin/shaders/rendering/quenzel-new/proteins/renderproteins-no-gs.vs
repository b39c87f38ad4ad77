#version 430
// Every atom of every type as one point at its own coordinates (no instance transform): the
// experimental draw path that needs no geometry stage.

in vec4 position;

uniform mat4 modelViewMatrix;
uniform mat4 projectionMatrix;
uniform float Scale;

void main()
{
    gl_Position = projectionMatrix * modelViewMatrix * vec4(position.xyz * Scale, 1.0);
    gl_PointSize = 4.0;
}
