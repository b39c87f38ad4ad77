#version 430

// Debug and overlay geometry. With renderingSpheres the vertices are a unit sphere placed at
// spherePosition with sphereRadius; with renderingEllipses a unit sphere stretched by
// ellipseRadius, turned by rotation and placed at ellipsePosition; otherwise plain positions.
in vec3 position;

uniform mat4 modelViewMat;
uniform mat4 projectionMat;
uniform int renderingSpheres = 0;
uniform float sphereRadius = 1.0;
uniform vec3 spherePosition = vec3(0.0);
uniform int renderingEllipses = 0;
uniform vec3 ellipseRadius = vec3(1.0);
uniform vec3 ellipsePosition = vec3(0.0);
uniform mat3 rotation = mat3(1.0);

void main()
{
    vec3 world = position;
    if (renderingSpheres == 1)
        world = position * sphereRadius + spherePosition;
    else if (renderingEllipses == 1)
        world = rotation * (position * ellipseRadius) + ellipsePosition;
    gl_Position = projectionMat * modelViewMat * vec4(world, 1.0);
    gl_PointSize = 1.0;
}
