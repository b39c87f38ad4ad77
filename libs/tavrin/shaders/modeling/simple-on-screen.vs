#version 430

// Two uses. On-screen lines (stable 0 or 1): vertices carry their colour; stable 0 turns them
// against the camera rotation so they show the world axes, stable 1 keeps them fixed; both are
// then moved by shift in clip space. Debug geometry (stable left at -1): with renderingSpheres
// the vertices are a unit sphere placed at spherePosition with sphereRadius; with
// renderingEllipses a unit sphere stretched by ellipseRadius, turned by rotation and placed at
// ellipsePosition; otherwise plain positions; coloured by uColor in the fragment stage.
in vec3 position;
in vec4 color;

uniform mat4 modelViewMat;
uniform mat4 projectionMat;
uniform mat3 camRotation = mat3(1.0);
uniform vec3 camPosition = vec3(0.0);
uniform vec3 shift = vec3(0.0);
uniform int stable = -1;
uniform int renderingSpheres = 0;
uniform float sphereRadius = 1.0;
uniform vec3 spherePosition = vec3(0.0);
uniform int renderingEllipses = 0;
uniform vec3 ellipseRadius = vec3(1.0);
uniform vec3 ellipsePosition = vec3(0.0);
uniform mat3 rotation = mat3(1.0);

out vec4 vertexColor;
flat out int onScreen;

void main()
{
    vertexColor = color;
    onScreen = (stable == 0 || stable == 1) ? 1 : 0;
    gl_PointSize = 1.0;
    if (stable == 1) {
        gl_Position = projectionMat * vec4(position, 1.0) + vec4(shift, 0.0);
        return;
    }
    if (stable == 0) {
        gl_Position = projectionMat * vec4(inverse(camRotation) * position, 1.0) + vec4(shift, 0.0);
        return;
    }
    vec3 world = position;
    if (renderingSpheres == 1)
        world = position * sphereRadius + spherePosition;
    else if (renderingEllipses == 1)
        world = rotation * (position * ellipseRadius) + ellipsePosition;
    gl_Position = projectionMat * modelViewMat * vec4(world, 1.0);
}
