#version 430

in float sampledDepth;

layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(vec3(sampledDepth), 1.0);
    gl_FragDepth = sampledDepth;
}
