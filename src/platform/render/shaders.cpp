#include "platform/render/shaders.h"

namespace engine::detail {

std::string ShaderSource(bool es, std::string_view body) {
    std::string s = es ? "#version 300 es\n" : "#version 330 core\n";
    s += "precision highp float;\nprecision highp int;\n";
    s += "#define MAX_LIGHTS " + std::to_string(kMaxShaderLights) + "\n";
    s += body;
    return s;
}

// Vertices in the object's space (or in the world, for static batches, with
// an identity model matrix).
const std::string_view kLitVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec4 uUvTransform;  // xy scale, zw offset
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    gl_Position = uViewProjection * world;
}
)";

// Per-pixel light: ambient, then each point or spot light with a smooth
// fall-off to its range (Lambert plus a little Blinn-Phong shine), emission,
// then distance fog. Light i: uLightPos = (position, 1 / range^2),
// uLightColour = (colour * intensity, cos of the inner cone),
// uLightSpot = (direction, cos of the outer cone; below -1.5 for a point light).
// Fog: uFog = (mode 0 off, 1 linear, 2 exponential, 3 squared; density;
// start; end). RenderLook::FogAmount is the same formula. uBrightness: the
// player's calibration gain on the finished colour (1 unchanged).
const std::string_view kLitFragmentShader = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uMainTex;
uniform vec4 uColour;
uniform vec3 uEmission;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform int uLightCount;
uniform vec4 uLightPos[MAX_LIGHTS];
uniform vec4 uLightColour[MAX_LIGHTS];
uniform vec4 uLightSpot[MAX_LIGHTS];
uniform vec4 uFog;
uniform vec3 uFogColour;
uniform float uBrightness;
out vec4 fragColour;

float FogAmount(float d) {
    if (uFog.x < 0.5) return 0.0;
    if (uFog.x < 1.5) {
        if (uFog.w <= uFog.z) return d >= uFog.w ? 1.0 : 0.0;
        return clamp((d - uFog.z) / (uFog.w - uFog.z), 0.0, 1.0);
    }
    float x = uFog.y * d;
    if (uFog.x < 2.5) return clamp(1.0 - exp(-x), 0.0, 1.0);
    return clamp(1.0 - exp(-x * x), 0.0, 1.0);
}

void main() {
    vec4 albedo = texture(uMainTex, vUv) * uColour;
    vec3 n = normalize(vNormal);
    vec3 toEye = uCameraPos - vWorldPos;
    float eyeDistance = length(toEye);
    vec3 v = toEye / max(eyeDistance, 1e-5);
    vec3 diffuse = uAmbient;
    vec3 shine = vec3(0.0);
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= uLightCount) break;
        vec3 toLight = uLightPos[i].xyz - vWorldPos;
        float d2 = dot(toLight, toLight);
        vec3 l = toLight * inversesqrt(max(d2, 1e-8));
        float fall = clamp(1.0 - d2 * uLightPos[i].w, 0.0, 1.0);
        fall *= fall;
        if (uLightSpot[i].w > -1.5)
            fall *= smoothstep(uLightSpot[i].w, uLightColour[i].w, dot(-l, uLightSpot[i].xyz));
        float ndl = max(dot(n, l), 0.0);
        vec3 h = normalize(l + v);
        diffuse += uLightColour[i].rgb * (fall * ndl);
        shine += uLightColour[i].rgb * (fall * 0.2 * pow(max(dot(n, h), 0.0), 24.0) * step(0.0001, ndl));
    }
    vec3 colour = albedo.rgb * diffuse + shine * albedo.a + uEmission;
    colour = mix(colour, uFogColour, FogAmount(eyeDistance));
    fragColour = vec4(colour * uBrightness, albedo.a);
}
)";

// Painter triangles: positions in window pixels from the top-left; uv in
// atlas texels for atlas triangles (mode 0), passed through for rounded
// shapes (px from the centre, mode 1) and images (0..1, mode 2).
const std::string_view kPainterVertexShader = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
layout(location = 3) in float aMode;
layout(location = 4) in vec4 aShape;
uniform vec2 uScreenSize;
uniform sampler2D uAtlas;
out vec2 vUv;
out vec4 vColour;
out float vMode;
out vec4 vShape;
void main() {
    vUv = aMode < 0.5 ? aUv / vec2(textureSize(uAtlas, 0)) : aUv;
    vColour = aColour;
    vMode = aMode;
    vShape = aShape;
    vec2 ndc = vec2(aPosition.x / uScreenSize.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreenSize.y * 2.0);
    gl_Position = vec4(ndc, 0.0, 1.0);
}
)";

// Mode 0: the atlas holds distance fields; 0.5 is the outline; the edge is
// smoothed over about one screen pixel at any size. Mode 1: the signed
// distance (px) to a rounded rectangle of half size vShape.xy and corner
// radius vShape.z, smoothed over one pixel; vShape.w > 0 keeps only a ring
// that wide. Mode 2: the image times the colour. Both textures are sampled
// (and fwidth taken) outside the branches: derivatives need uniform flow.
const std::string_view kPainterFragmentShader = R"(
in vec2 vUv;
in vec4 vColour;
in float vMode;
in vec4 vShape;
uniform sampler2D uAtlas;
uniform sampler2D uImage;
out vec4 fragColour;
void main() {
    float d = texture(uAtlas, vUv).r;
    float w = max(fwidth(d) * 0.7, 1e-4);
    vec4 picture = texture(uImage, vUv);
    if (vMode < 0.5) {
        float coverage = smoothstep(0.5 - w, 0.5 + w, d);
        fragColour = vec4(vColour.rgb, vColour.a * coverage);
    } else if (vMode < 1.5) {
        vec2 q = abs(vUv) - (vShape.xy - vShape.z);
        float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
        float coverage = clamp(0.5 - dist, 0.0, 1.0);
        if (vShape.w > 0.0) coverage *= clamp(0.5 + dist + vShape.w, 0.0, 1.0);
        fragColour = vec4(vColour.rgb, vColour.a * coverage);
    } else {
        fragColour = picture * vColour;
    }
}
)";

}  // namespace engine::detail
