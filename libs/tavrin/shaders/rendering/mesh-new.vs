#version 450
#extension GL_ARB_shader_draw_parameters : require

// Meshes drawn in one multi-draw: draw i takes its world matrix and element id from the instance
// lists at TransformsOffsets[i].
in vec3 position;
in vec4 color;
in vec3 normal;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 normalMat;

layout(std430, binding = 0) buffer INPUT0 { mat4 InstanceTransforms[]; };
layout(std430, binding = 1) buffer INPUT1 { int TransformsOffsets[]; };
layout(std430, binding = 2) buffer INPUT2 { int GlobalIDs[]; };
layout(std430, binding = 3) buffer INPUT3 { int InstanceInfos[]; };

out vec3 lightPosition;
out vec3 eyePosition;
out vec3 viewPosition;
out vec3 vertexNormal;
out vec4 vertexColor;
flat out int elementId;
flat out int drawId;

void main()
{
    mat4 inverseModelview = inverse(modelview);
    lightPosition = (inverseModelview * vec4(10.0, 3.0, -5.0, 1.0)).xyz;
    eyePosition = (inverseModelview * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
    viewPosition = (modelview * vec4(position, 1.0)).xyz;
    vertexNormal = normalize(normal);
    vertexColor = color;

    int offset = TransformsOffsets[gl_DrawIDARB];
    mat4 model = InstanceTransforms[gl_InstanceID + offset];
    elementId = GlobalIDs[gl_InstanceID + offset];
    drawId = gl_DrawIDARB;
    gl_Position = projection * modelview * model * vec4(position, 1.0);
}
