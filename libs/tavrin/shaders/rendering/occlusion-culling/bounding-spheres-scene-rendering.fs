#version 430
// Any fragment of an instance's square that passes the depth test against the previous frame
// flags the instance as visible. Early tests keep hidden fragments from running at all.

layout(early_fragment_tests) in;

layout(std430, binding = 3) buffer OcclusionFlags { int occlusionFlags[]; };

flat in int instanceId;

void main()
{
    if (instanceId >= 0 && instanceId < occlusionFlags.length())
        occlusionFlags[instanceId] = 1;
}
