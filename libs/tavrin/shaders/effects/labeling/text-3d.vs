#version 430

// One glyph quad in the view plane at the label's depth, so the label always faces the camera.
in vec4 positionAndUv;

uniform mat4 modelview;
uniform mat4 projection;
uniform vec3 labelPosition;
uniform vec2 charLeftCorner;
uniform float charWidth;
uniform float charHeight;

out vec2 uv;
out vec3 viewPos;

void main()
{
    vec4 v = modelview * vec4(labelPosition, 1.0);
    v.xy += charLeftCorner + vec2(positionAndUv.x * charWidth, positionAndUv.y * charHeight);
    viewPos = v.xyz;
    gl_Position = projection * v;
    uv = vec2(positionAndUv.z, 1.0 - positionAndUv.w);
}
