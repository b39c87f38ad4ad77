#version 430

// Full-screen quad of the ray-casting pass; rays are set up per fragment.
in vec3 position;

void main()
{
    gl_Position = vec4(position, 1.0);
}
