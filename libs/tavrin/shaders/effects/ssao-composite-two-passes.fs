#version 430

// Shading composite of the molecular frame: ingredient colours in hue-chroma-luminance, chain and
// atom detail near the camera, selection highlighting and the two occlusion terms.
in vec2 texCoords;
uniform sampler2D colorTex;
uniform sampler2D ssaoTex1;
uniform sampler2D ssaoTex2;
uniform sampler2D atomIdTex;
uniform sampler2D instanceIdTex;
uniform sampler2D depthBufferTex;
uniform float zNear;
uniform float zFar;
uniform int somethingIsSelected;
uniform float grayscaleAmount;
uniform float highlightTransitionProgress;
uniform int useExternalIngredientColors;
uniform int useInstanceColors;

layout(std430, binding = 0) readonly buffer AtomInfos { vec4 atomInfos[]; };
layout(std430, binding = 1) readonly buffer ProteinInstanceInfos { vec4 proteinInstanceInfos[]; };
layout(std430, binding = 2) readonly buffer IngredientInfos { vec4 ingredientInfos[]; };
layout(std430, binding = 3) readonly buffer FiberInstanceInfos { vec4 fiberInstanceInfos[]; };
layout(std430, binding = 4) readonly buffer LipidInstanceInfos { vec4 lipidInstanceInfos[]; };
layout(std430, binding = 5) readonly buffer ExternalIngredientColors { vec4 externalIngredientColors[]; };
layout(std430, binding = 6) readonly buffer ProteinInstanceColors { vec4 proteinInstanceColors[]; };

layout(location = 0) out vec4 fragColor;

const int PROTEIN = 0;
const int FIBER = 1;
const int LIPID = 2;

const vec3 atomColors[7] = vec3[7](vec3(0.784, 0.784, 0.784), vec3(1.0, 1.0, 1.0), vec3(0.561, 0.561, 1.0),
                                   vec3(0.941, 0.0, 0.0), vec3(1.0, 0.647, 0.0), vec3(1.0, 0.784, 0.196),
                                   vec3(1.0, 0.0, 1.0));

const vec3 ingredientColors[48] = vec3[48](
    vec3(35, 77, 70), vec3(38, 70, 70), vec3(30, 70, 75), vec3(33, 77, 70), vec3(35, 77, 70), vec3(35, 77, 70),
    vec3(35, 77, 70), vec3(35, 77, 70), vec3(25, 77, 70), vec3(15, 77, 60), vec3(35, 77, 50), vec3(35, 77, 70),
    vec3(35, 69, 40), vec3(35, 77, 70), vec3(35, 77, 70), vec3(35, 77, 10), vec3(35, 77, 70), vec3(35, 77, 70),
    vec3(35, 90, 50), vec3(35, 77, 70), vec3(54, 23, 75), vec3(290, 66, 62), vec3(280, 60, 75), vec3(275, 54, 79),
    vec3(290, 70, 50), vec3(290, 64, 55), vec3(290, 61, 62), vec3(290, 69, 61), vec3(290, 71, 68),
    vec3(290, 72, 65), vec3(290, 60, 61), vec3(290, 66, 62), vec3(290, 66, 65), vec3(290, 66, 68),
    vec3(290, 66, 59), vec3(290, 66, 75), vec3(290, 66, 80), vec3(290, 66, 62), vec3(290, 66, 62),
    vec3(150, 50, 50), vec3(126, 61, 82), vec3(126, 61, 82), vec3(126, 61, 82), vec3(126, 61, 82),
    vec3(126, 61, 82), vec3(25, 111, 82), vec3(126, 61, 82), vec3(126, 71, 72));

float labToXyz(float t)
{
    return t > 0.206893034 ? t * t * t : (t - 4.0 / 29.0) / 7.787037;
}

float xyzToSrgb(float v)
{
    float companded = v <= 0.00304 ? 12.92 * v : 1.055 * pow(v, 1.0 / 2.4) - 0.055;
    return round(255.0 * companded);
}

vec3 hclToRgb(vec3 hcl)
{
    float a = cos(hcl.x * 0.01745329252) * hcl.y;
    float b = sin(hcl.x * 0.01745329252) * hcl.y;
    float y = (hcl.z + 16.0) / 116.0;
    float x = y + a / 500.0;
    float z = y - b / 200.0;
    float X = labToXyz(x) * 0.950470;
    float Y = labToXyz(y);
    float Z = labToXyz(z) * 1.088830;
    float r = xyzToSrgb(3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z);
    float g = xyzToSrgb(-0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z);
    float bl = xyzToSrgb(0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z);
    return vec3(r, g, bl) / 255.0;
}

vec3 rgbToHcv(vec3 rgb)
{
    vec4 p = rgb.g < rgb.b ? vec4(rgb.b, rgb.g, -1.0, 2.0 / 3.0) : vec4(rgb.g, rgb.b, 0.0, -1.0 / 3.0);
    vec4 q = rgb.r < p.x ? vec4(p.x, p.y, p.w, rgb.r) : vec4(rgb.r, p.y, p.z, p.x);
    float c = q.x - min(q.w, q.y);
    float h = abs((q.w - q.y) / (6.0 * c + 1e-10) + q.z);
    return vec3(h, c, q.x);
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

// Instance tables of unknown rendering types or indices outside their buffer read as empty.
vec4 instanceInfo(int renderingType, int instanceId)
{
    if (renderingType == PROTEIN && instanceId < proteinInstanceInfos.length())
        return proteinInstanceInfos[instanceId];
    if (renderingType == FIBER && instanceId < fiberInstanceInfos.length())
        return fiberInstanceInfos[instanceId];
    if (renderingType == LIPID && instanceId < lipidInstanceInfos.length())
        return lipidInstanceInfos[instanceId];
    return vec4(0.0);
}

bool isSelected(int renderingType, vec4 info)
{
    if (renderingType == PROTEIN)
        return info.w == 1.0;
    if (renderingType == FIBER)
        return info.x == 1.0;
    return info.z == 1.0;
}

void main()
{
    vec4 col = texture(colorTex, texCoords);
    float occ1 = texture(ssaoTex1, texCoords).r;
    float occ2 = texture(ssaoTex2, texCoords).r;
    int atomId = int(texture(atomIdTex, texCoords).r);
    vec4 instanceTexel = texture(instanceIdTex, texCoords);
    int instanceId = int(instanceTexel.r);
    int renderingType = int(instanceTexel.g);
    if (instanceId < 0)
        discard;

    vec4 info = instanceInfo(renderingType, instanceId);
    bool selected = isSelected(renderingType, info);
    int ingredientId = int(info.x);
    bool protein = renderingType == PROTEIN;

    float zn = 2.0 * texture(depthBufferTex, texCoords).r - 1.0;
    float eyeDepth = 2.0 * zNear * zFar / (zFar + zNear - zn * (zFar - zNear));

    // Lipid and fibre pixels carry atom indices that are not protein atoms; out-of-range ones read as carbon.
    vec4 atomInfo = atomId >= 0 && atomId < atomInfos.length() ? atomInfos[atomId] : vec4(0.0);
    int atomSymbolId = clamp(int(atomInfo.y), 0, 6);
    int chainSymbolId = int(atomInfo.w);
    bool knownIngredient = ingredientId >= 0 && ingredientId < ingredientInfos.length();
    int numChains = protein && knownIngredient ? int(ingredientInfos[ingredientId].y) : 0;
    vec3 atomColor = atomColors[atomSymbolId];

    vec3 hcl;
    if (protein) {
        hcl = ingredientColors[clamp(ingredientId, 0, 47)];
    } else {
        vec3 hcv = rgbToHcv(col.rgb * 20.0);
        hcl = vec3(hcv.x, hcv.y + 10.0, hcv.z + 10.0);
    }

    if (eyeDepth < 0.30) {
        float cc = max(eyeDepth - 0.05, 0.0);
        float dd = 0.30 - 0.05;
        float f = 1.0 - cc / dd;
        if (atomSymbolId > 0)
            hcl.z -= 13.0 * f;
        if (numChains > 1) {
            float hueShift = chainHueShift(numChains) * f;
            hcl.x -= hueShift * float(numChains - 1) * 0.5;
            hcl.x += float(chainSymbolId) * hueShift;
        }
    }

    if (somethingIsSelected == 1) {
        hcl.y += selected ? 30.0 : -30.0;
        hcl.z += selected ? 11.0 : -11.0;
    }
    hcl.y -= 15.0;

    vec3 color = clamp(hclToRgb(hcl), 0.0, 1.0);
    if (!protein)
        color = col.rgb;
    if (protein && useExternalIngredientColors == 1 && ingredientId >= 0
        && ingredientId < externalIngredientColors.length())
        color = externalIngredientColors[ingredientId].rgb;
    // Instance colours belong to protein instances; other types share their indices, not their colours.
    if (protein && useInstanceColors == 1 && instanceId < proteinInstanceColors.length()
        && proteinInstanceColors[instanceId].a > 0.0)
        color = proteinInstanceColors[instanceId].rgb;

    if (eyeDepth < 0.05) {
        float t = 1.0 - clamp(eyeDepth / 0.05, 0.0, 1.0);
        color = mix(color, atomColor, t);
    }

    if (somethingIsSelected == 1 && !selected) {
        float m = max(1.0 - highlightTransitionProgress, 0.4);
        float gray = 0.299 * color.r + 0.587 * color.g + 0.114 * color.b;
        color = mix(vec3(gray), color, m);
    }

    fragColor = vec4(occ1 * occ2 * color, 1.0);
}
