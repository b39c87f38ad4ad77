#version 430

// Mixes two mesh pictures, the second one weighing more.
in vec2 texCoords;
uniform sampler2D texture0;
uniform sampler2D texture1;
layout(location = 0) out vec4 fragColor;

void main()
{
    vec3 first = texture(texture0, texCoords).rgb;
    vec3 second = texture(texture1, texCoords).rgb;
    fragColor = vec4(0.4 * first + 0.6 * second, 1.0);
}
