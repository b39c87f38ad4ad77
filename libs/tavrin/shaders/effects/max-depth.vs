#version 430

// One point per sample of the depth texture; drawn into a 1 x 1 target, every point lands on its
// one pixel and the depth test keeps the nearest sample.
in vec3 position;

uniform sampler2D depthBufferTex;

out float sampledDepth;

void main()
{
    sampledDepth = texture(depthBufferTex, position.xy * 0.5 + 0.5).r;
    gl_PointSize = 1.0;
    gl_Position = vec4(position.xy, 0.0, 1.0);
}
