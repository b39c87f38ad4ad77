#version 430

// Copies the manual frame buffer's geometry and id textures into attachments 1 to 5 of the
// molecule frame buffer, in its float layout.
in vec2 texCoords;

uniform sampler2D normalTex;
uniform sampler2D viewPosTex;
uniform isampler2D atomIdTex;
uniform isampler2D instanceIdTex;
uniform isampler2D globalIdTex;

layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 fragNormal;
layout(location = 2) out vec4 fragViewPos;
layout(location = 3) out vec4 fragInstance;
layout(location = 4) out vec4 fragAtom;
layout(location = 5) out vec4 fragGlobalId;

void main()
{
    fragNormal = texture(normalTex, texCoords);
    fragViewPos = texture(viewPosTex, texCoords);
    fragInstance = vec4(float(texture(instanceIdTex, texCoords).x), 0.0, 0.0, 1.0);
    fragAtom = vec4(float(texture(atomIdTex, texCoords).x), 0.0, 0.0, 1.0);
    fragGlobalId = vec4(float(texture(globalIdTex, texCoords).x), 0.0, 0.0, 1.0);
}
