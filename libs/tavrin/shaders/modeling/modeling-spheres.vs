#version 430

// Wire spheres of the overlay layer: one mesh of a sphere of radius 1 around the origin (layer
// vertices, 16 floats each), drawn once per instance at the instance's centre and radius.
in vec4 position;
in vec4 color;
in vec4 info;
in vec4 normal;
in vec4 sphere;

uniform mat4 modelview;
uniform mat4 projection;

out vec4 vColor;
out vec4 vPosition;
out vec4 vNormal;
out vec4 vInfo;

void main()
{
    vec3 world = sphere.xyz + position.xyz * sphere.w;
    gl_Position = projection * modelview * vec4(world, 1.0);
    vColor = color;
    vPosition = vec4(world, position.w);
    vNormal = normal;
    vInfo = vec4(info.xyz, 1.0);
}
