#version 430

// The box behind a 3D label, in the view plane at the label's depth.
in vec4 position;

uniform mat4 modelview;
uniform mat4 projection;
uniform vec3 labelPosition;
uniform vec2 labelLeftCorner;
uniform float labelWidth;
uniform float labelHeight;

out vec3 viewPos;

void main()
{
    vec4 v = modelview * vec4(labelPosition, 1.0);
    v.xy += labelLeftCorner + vec2(position.x * labelWidth, position.y * labelHeight);
    viewPos = v.xyz;
    gl_Position = projection * v;
}
