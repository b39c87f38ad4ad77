#version 430

// The single vertex of the territory patch; the tessellator spreads it over the loci.
void main()
{
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
