#version 430
// Colour pass of the multi-draw path, per pixel: the protein type's hue, chroma and luminance,
// darkened by element and spread in hue by chain close to the camera, converted to sRGB, and
// blended into the element's colour when very close. Pixels of no instance keep the
// background; pixels of lipids and fibres (source tag in green) keep the colour their
// renderer wrote, since the atom and instance tables here are the proteins'.
// Type ids and atom symbols outside the colour tables take the nearest row; ids outside the
// buffers read neutral values.

in vec2 texCoords;

uniform isampler2D atomIdTex;
uniform isampler2D instanceIdTex;
uniform sampler2D depthBufferTex;
uniform sampler2D colorBufferTex;
uniform float zNear;
uniform float zFar;
uniform int DebugColorsOn;

layout(std430, binding = 0) readonly buffer AtomInfos { vec4 atomInfos[]; };
layout(std430, binding = 1) readonly buffer InstanceInfos { vec4 instanceInfos[]; };
layout(std430, binding = 2) readonly buffer IngredientInfos { vec4 ingredientInfos[]; };

layout(location = 0) out vec4 fragColor;

const int HclRowCount = 48;
const vec3 HclRows[HclRowCount] = vec3[](
    vec3(35, 77, 70), vec3(38, 70, 70), vec3(30, 70, 75), vec3(33, 77, 70),
    vec3(35, 77, 70), vec3(35, 77, 70), vec3(35, 77, 70), vec3(35, 77, 70),
    vec3(25, 77, 70), vec3(15, 77, 60), vec3(35, 77, 50), vec3(35, 77, 70),
    vec3(35, 69, 40), vec3(35, 77, 70), vec3(35, 77, 70), vec3(35, 77, 10),
    vec3(35, 77, 70), vec3(35, 77, 70), vec3(35, 90, 50), vec3(35, 77, 70),
    vec3(54, 23, 75), vec3(290, 66, 62), vec3(280, 60, 75), vec3(275, 54, 79),
    vec3(290, 70, 50), vec3(290, 64, 55), vec3(290, 61, 62), vec3(290, 69, 61),
    vec3(290, 71, 68), vec3(290, 72, 65), vec3(290, 60, 61), vec3(290, 66, 62),
    vec3(290, 66, 65), vec3(290, 66, 68), vec3(290, 66, 59), vec3(290, 66, 75),
    vec3(290, 66, 80), vec3(290, 66, 62), vec3(290, 66, 62), vec3(120, 50, 150),
    vec3(126, 61, 82), vec3(126, 61, 82), vec3(126, 61, 82), vec3(126, 61, 82),
    vec3(126, 61, 82), vec3(126, 61, 82), vec3(126, 61, 82), vec3(126, 71, 72));

const int AtomColourCount = 7;
const vec3 AtomColours[AtomColourCount] = vec3[](
    vec3(0.784, 0.784, 0.784), vec3(1.0, 1.0, 1.0), vec3(0.561, 0.561, 1.0), vec3(0.941, 0.0, 0.0),
    vec3(1.0, 0.647, 0.0), vec3(1.0, 0.784, 0.196), vec3(1.0, 0.0, 1.0));

float labToXyz(float v)
{
    return v > 0.206893034 ? v * v * v : (v - 4.0 / 29.0) / 7.787037;
}

float compand(float v)
{
    float encoded = v <= 0.00304 ? 12.92 * v : 1.055 * pow(v, 1.0 / 2.4) - 0.055;
    return round(255.0 * encoded) / 255.0;
}

// CIE L*C*h (hue in degrees) to sRGB through L*a*b* and XYZ with the D65 white point.
vec3 hclToRgb(vec3 hcl)
{
    float h = hcl.x * 0.01745329252;
    float a = cos(h) * hcl.y;
    float b = sin(h) * hcl.y;
    float y = (hcl.z + 16.0) / 116.0;
    float x = y + a / 500.0;
    float z = y - b / 200.0;
    float X = 0.950470 * labToXyz(x);
    float Y = labToXyz(y);
    float Z = 1.088830 * labToXyz(z);
    vec3 linear = vec3(3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z,
                       -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z,
                       0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z);
    return vec3(compand(linear.r), compand(linear.g), compand(linear.b));
}

float chainHueShift(int chains)
{
    if (chains <= 6)
        return 50.0;
    if (chains == 7)
        return 40.0;
    if (chains <= 9)
        return 30.0;
    if (chains == 10)
        return 15.0;
    return 10.0;
}

// Instances 1000 to 1004 take the rows of other types; a debugging aid kept behind its switch.
int debugRowOf(int instance, int type)
{
    if (instance >= 1000 && instance <= 1004)
        return int[](10, 25, 20, 22, 35)[instance - 1000];
    return type;
}

void main()
{
    ivec2 instanceTexel = ivec2(texCoords * vec2(textureSize(instanceIdTex, 0)));
    ivec4 instance = texelFetch(instanceIdTex, instanceTexel, 0);
    int k = instance.r;
    if (k < 0)
        discard;
    if (instance.g != 0) {
        fragColor = vec4(texelFetch(colorBufferTex, ivec2(texCoords * vec2(textureSize(colorBufferTex, 0))), 0).rgb,
                         1.0);
        return;
    }
    if (k >= instanceInfos.length())
        discard;

    int type = int(instanceInfos[k].x);
    int a = texelFetch(atomIdTex, ivec2(texCoords * vec2(textureSize(atomIdTex, 0))), 0).r;
    float d = texelFetch(depthBufferTex, ivec2(texCoords * vec2(textureSize(depthBufferTex, 0))), 0).r;
    float eyeDepth = 2.0 * zNear * zFar / (zFar + zNear - (2.0 * d - 1.0) * (zFar - zNear));

    vec4 atomInfo = a >= 0 && a < atomInfos.length() ? atomInfos[a] : vec4(0.0);
    int symbol = clamp(int(atomInfo.y), 0, AtomColourCount - 1);
    int chain = int(atomInfo.w);
    int chains = type >= 0 && type < ingredientInfos.length() ? int(ingredientInfos[type].y) : 0;

    int row = DebugColorsOn != 0 ? debugRowOf(k, type) : type;
    vec3 hcl = HclRows[clamp(row, 0, HclRowCount - 1)];
    if (eyeDepth < 0.30) {
        float w = 1.0 - max(eyeDepth - 0.05, 0.0) / 0.25;
        if (symbol > 0)
            hcl.z -= 13.0 * w;
        if (chains > 1) {
            float hueShift = chainHueShift(chains) * w;
            hcl.x -= hueShift * float(chains - 1) / 2.0;
            hcl.x += float(chain) * hueShift;
        }
    }
    hcl.y -= 15.0;
    vec3 colour = clamp(hclToRgb(hcl), 0.0, 1.0);
    if (eyeDepth < 0.05)
        colour = mix(colour, AtomColours[symbol], 1.0 - clamp(eyeDepth / 0.05, 0.0, 1.0));
    if (DebugColorsOn != 0 && k == 8181)
        colour = vec3(1.0, 1.0, 0.4);
    fragColor = vec4(colour, 1.0);
}
