/*
 * Supplies the shader text of the GL back end, partly as whole shaders and partly as pieces to be
 * joined. A Head opens with the #version line, so it has to come first; chunks follow it, and the
 * Body with main() goes last, because GLSL needs LightAt, FogFactor and SurfaceAlbedo declared
 * before they are called. The lit and terrain surfaces share one fragment body and differ in which
 * SurfaceAlbedo is put in front of it. Vertex stages hand over world position, colour and UV by
 * name, so an input renamed on one side must be renamed on the other.
 */
#pragma once

// GLSL 3.30 sources of the GL back end. Colours are used as authored (no
// sRGB conversion), which keeps what content sets and what a pixel reads equal.
namespace engine::GlShaderSources {

// The matrix at location 5 takes four attribute slots, 5 to 8, one per column, so nothing else may
// use those. uVertexLightCount must stay within 0 to 4, since the loop in the body indexes the
// arrays with it unchecked. Light directions need unit length: LightAt uses them as they come.
inline constexpr const char* MeshVertexHead = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aTangent;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec2 aUV;
layout(location = 5) in mat4 aModel;

uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
uniform float uNormalBias;

const int MaxVertexLights = 4;
uniform int uVertexLightCount;
uniform vec4 uVertexLightPosition[MaxVertexLights];  // xyz, w = kind (0 directional, 1 point, 2 spot)
uniform vec4 uVertexLightDirection[MaxVertexLights]; // xyz, w = range
uniform vec4 uVertexLightColor[MaxVertexLights];
uniform vec2 uVertexLightCone[MaxVertexLights];      // cos outer, cos inner

out vec3 vWorldPosition;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUV;
out vec4 vShadowPosition;
out vec3 vVertexLight; // diffuse light of the per-vertex lights, before albedo
)";

// One falloff for pixel and vertex lights, so a light looks the same whichever
// way it is evaluated (apart from the interpolation).
inline constexpr const char* LightFalloffChunk = R"(
// Direction towards the light in `l`; returns the attenuation (0 outside its reach).
float LightAt(vec3 p, vec4 position, vec4 directionRange, vec2 cone, out vec3 l) {
    int kind = int(position.w + 0.5);
    if (kind == 0) {
        l = -directionRange.xyz;
        return 1.0;
    }
    vec3 toLight = position.xyz - p;
    float d = length(toLight);
    float range = directionRange.w;
    l = toLight / max(d, 1e-5);
    if (d >= range) return 0.0;
    float r = d / range;
    float window = clamp(1.0 - r * r * r * r, 0.0, 1.0);
    float attenuation = window * window / (1.0 + 25.0 * r * r);
    if (kind == 2) attenuation *= smoothstep(cone.x, cone.y, dot(-l, directionRange.xyz));
    return attenuation;
}
)";

// Cofactors carry the sign of the determinant, so a mirrored model matrix would turn normals
// inside out; the negation undoes that. A zero normal stays zero, which the lit fragment stage
// tests for, and gets no shadow offset. Normalising first makes uNormalBias a distance in world
// units. For a point light at half its range LightAt gives r = 0.5, window = 0.9375 and 0.879 /
// 7.25, about 0.12 of the light's colour.
inline constexpr const char* MeshVertexBody = R"(
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    // The cofactor matrix is the inverse transpose up to a scale the normalising
    // removes, and costs three cross products instead of an inverse per vertex.
    vec3 c0 = aModel[0].xyz, c1 = aModel[1].xyz, c2 = aModel[2].xyz;
    vec3 n = cross(c1, c2) * aNormal.x + cross(c2, c0) * aNormal.y + cross(c0, c1) * aNormal.z;
    if (dot(c0, cross(c1, c2)) < 0.0) n = -n;
    float len = length(n);
    vNormal = len > 0.0 ? n / len : vec3(0.0);
    vWorldPosition = world.xyz;
    vColor = aColor;
    vUV = aUV;
    vShadowPosition = uShadowMatrix * vec4(world.xyz + vNormal * uNormalBias, 1.0);
    vec3 vertexLight = vec3(0.0);
    for (int i = 0; i < uVertexLightCount; ++i) {
        vec3 l;
        float a = LightAt(world.xyz, uVertexLightPosition[i], uVertexLightDirection[i], uVertexLightCone[i], l);
        // A mesh without normals takes the light as if it faced it.
        float ndl = len > 0.0 ? max(dot(vNormal, l), 0.0) : 1.0;
        vertexLight += uVertexLightColor[i].rgb * (a * ndl);
    }
    vVertexLight = vertexLight;
    gl_Position = uViewProjection * world;
}
)";

// FogFactor is the share of the surface's own colour that survives: 1 is clear, 0 is all fog.
// Linear fog from 10 to 50 at distance 20 gives (50 - 20) / 40 = 0.75. The 1e-4 floor avoids
// dividing by zero when start equals end. The lit body also takes uCameraPosition from here for
// its view vector, so it needs this chunk even with fog off.
inline constexpr const char* FogChunk = R"(
uniform int uFogMode;      // 0 off, 1 linear, 2 exponential, 3 exponential squared
uniform vec3 uFogParams;   // density, start, end
uniform vec3 uFogColor;
uniform vec3 uCameraPosition;

float FogFactor(vec3 worldPosition) {
    float d = distance(worldPosition, uCameraPosition);
    if (uFogMode == 1) return clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 1e-4), 0.0, 1.0);
    if (uFogMode == 2) return clamp(exp(-uFogParams.x * d), 0.0, 1.0);
    if (uFogMode == 3) { float k = uFogParams.x * d; return clamp(exp(-k * k), 0.0, 1.0); }
    return 1.0;
}
)";

// uLightCount may not exceed 16, the size of the arrays. uShadowMap is a comparison sampler: a
// fetch returns how much of the reference depth passes, so its depth texture needs compare mode
// enabled. In uLightCone the outer cosine comes first because it is the smaller one (30 degrees
// gives 0.866, 20 degrees 0.940), and smoothstep is undefined unless its first edge is below its
// second.
inline constexpr const char* LitFragmentHead = R"(#version 330 core
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
in vec4 vShadowPosition;
in vec3 vVertexLight;
out vec4 fragColor;

const int MaxLights = 16;

uniform vec4 uColor;
uniform vec4 uEmission;
uniform float uMetallic;
uniform float uGlossiness;
uniform sampler2D uMainTex;

uniform int uHasSun;
uniform vec3 uSunDirection;  // where the light travels
uniform vec3 uSunColor;
uniform int uShadowOn;
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform float uShadowTexel;

uniform vec3 uAmbientSky;
uniform vec3 uAmbientEquator;
uniform vec3 uAmbientGround;

uniform int uLightCount;
uniform vec4 uLightPosition[MaxLights];  // xyz, w = kind (0 directional, 1 point, 2 spot)
uniform vec4 uLightDirection[MaxLights]; // xyz, w = range
uniform vec4 uLightColor[MaxLights];
uniform vec2 uLightCone[MaxLights];      // cos outer, cos inner
)";

// Shadow treats points outside the map as lit. Its depth bias grows from 0.0005 facing the light
// to 0.002 at grazing angles, where a texel spans more depth. Nine taps are averaged: with 3 of 9
// lit and strength 0.6, the sun keeps 1 - 0.6 * 0.667 = 0.6. Shininess runs from 2 through 64 at
// half gloss to 2048, and the (shininess + 8) factor brightens tighter highlights. Ambient uses
// the full albedo, not diffuse, so pure metal isn't black without lights. Emission is added before
// fog, so glowing surfaces fade with distance too.
inline constexpr const char* LitFragmentBody = R"(
float Shadow(vec3 n, vec3 l) {
    if (uShadowOn == 0) return 1.0;
    vec3 p = vShadowPosition.xyz / vShadowPosition.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float slope = clamp(1.0 - dot(n, l), 0.0, 1.0);
    float ref = p.z - 0.0005 - 0.0015 * slope;
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            lit += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel, ref));
    lit /= 9.0;
    return mix(1.0, lit, uShadowStrength);
}

vec3 Shade(vec3 n, vec3 v, vec3 l, vec3 radiance, vec3 diffuse, vec3 specular, float shininess) {
    float ndl = max(dot(n, l), 0.0);
    if (ndl <= 0.0) return vec3(0.0);
    vec3 h = normalize(l + v);
    float highlight = pow(max(dot(n, h), 0.0), shininess) * (shininess + 8.0) / 25.13274;
    return radiance * ndl * (diffuse + specular * highlight);
}

void main() {
    vec4 albedo = SurfaceAlbedo();
    vec3 v = normalize(uCameraPosition - vWorldPosition);
    // A mesh without normals is lit as if it faced the viewer, not left undefined.
    vec3 n = dot(vNormal, vNormal) > 1e-10 ? normalize(vNormal) : v;
    if (!gl_FrontFacing && dot(vNormal, vNormal) > 1e-10) n = -n;
    float metallic = clamp(uMetallic, 0.0, 1.0);
    vec3 diffuse = albedo.rgb * (1.0 - metallic);
    vec3 specular = mix(vec3(0.04), albedo.rgb, metallic);
    float shininess = exp2(10.0 * clamp(uGlossiness, 0.0, 1.0) + 1.0);

    vec3 ambient = n.y >= 0.0 ? mix(uAmbientEquator, uAmbientSky, n.y) : mix(uAmbientEquator, uAmbientGround, -n.y);
    vec3 color = ambient * albedo.rgb;

    if (uHasSun != 0) {
        vec3 l = -normalize(uSunDirection);
        color += Shade(n, v, l, uSunColor, diffuse, specular, shininess) * Shadow(n, l);
    }
    for (int i = 0; i < uLightCount; ++i) {
        vec3 l;
        float attenuation = LightAt(vWorldPosition, uLightPosition[i], uLightDirection[i], uLightCone[i], l);
        if (attenuation <= 0.0) continue;
        color += Shade(n, v, l, uLightColor[i].rgb * attenuation, diffuse, specular, shininess);
    }
    color += vVertexLight * diffuse;
    color += uEmission.rgb;
    color = mix(uFogColor, color, FogFactor(vWorldPosition));
    fragColor = vec4(color, albedo.a);
}
)";

// The surface colour of "Lit": tint x texture x vertex colour.
inline constexpr const char* LitSurfaceChunk = R"(
vec4 SurfaceAlbedo() { return uColor * texture(uMainTex, vUV) * vColor; }
)";

// The surface colour of "Terrain": the layers blended by the splat weights.
// UVs run 0..1 across the terrain; layer textures repeat every tile size.
inline constexpr const char* TerrainSurfaceChunk = R"(
const int TerrainLayers = 8;
uniform sampler2D uControl0;   // weights of layers 0-3
uniform sampler2D uControl1;   // and 4-7
uniform sampler2D uSplat0;
uniform sampler2D uSplat1;
uniform sampler2D uSplat2;
uniform sampler2D uSplat3;
uniform sampler2D uSplat4;
uniform sampler2D uSplat5;
uniform sampler2D uSplat6;
uniform sampler2D uSplat7;
uniform vec4 uLayerColor[TerrainLayers];
uniform float uTileSize[TerrainLayers]; // metres
uniform vec2 uTerrainSize;              // metres, x and z
uniform int uLayerCount;                // 4 or 8: whether the second weight texture is in use

vec3 TerrainLayer(sampler2D s, int i, vec2 metres) {
    return texture(s, metres / max(uTileSize[i], 1e-3)).rgb * uLayerColor[i].rgb;
}

vec4 SurfaceAlbedo() {
    vec2 metres = vUV * uTerrainSize;
    vec4 w0 = texture(uControl0, vUV);
    vec4 w1 = uLayerCount > 4 ? texture(uControl1, vUV) : vec4(0.0);
    float total = dot(w0, vec4(1.0)) + dot(w1, vec4(1.0));
    // Ground nobody painted shows the first layer rather than black.
    if (total < 1e-3) {
        w0 = vec4(1.0, 0.0, 0.0, 0.0);
        w1 = vec4(0.0);
        total = 1.0;
    }
    vec3 c = w0.x * TerrainLayer(uSplat0, 0, metres) + w0.y * TerrainLayer(uSplat1, 1, metres) +
             w0.z * TerrainLayer(uSplat2, 2, metres) + w0.w * TerrainLayer(uSplat3, 3, metres);
    if (uLayerCount > 4) {
        c += w1.x * TerrainLayer(uSplat4, 4, metres) + w1.y * TerrainLayer(uSplat5, 5, metres) +
             w1.z * TerrainLayer(uSplat6, 6, metres) + w1.w * TerrainLayer(uSplat7, 7, metres);
    }
    return vec4(c / total, 1.0) * uColor * vColor;
}
)";

// Pairs with the mesh vertex stage, whose vVertexLight is simply left unread. FogChunk has to sit
// between this head and the body, as it declares the fog uniforms and FogFactor.
inline constexpr const char* UnlitFragmentHead = R"(#version 330 core
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
in vec4 vShadowPosition;
out vec4 fragColor;

uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform int uAdditive;
)";

// Adding fog colour to an additive surface would brighten what lies behind it, so it is scaled
// towards black. With f = 0.25, a channel of 0.8 becomes 0.2 when additive, or 0.65 when mixed
// with a fog channel of 0.6. Alpha is not fogged. Everything read here is also declared by
// ParticleFragmentHead plus FogChunk, so this body fits behind that head as well.
inline constexpr const char* UnlitFragmentBody = R"(
void main() {
    vec4 c = uColor * texture(uMainTex, vUV) * vColor;
    float f = FogFactor(vWorldPosition);
    // Additive surfaces fade out in fog instead of taking its colour.
    c.rgb = uAdditive != 0 ? c.rgb * f : mix(uFogColor, c.rgb, f);
    fragColor = c;
}
)";

// Position and model matrix keep the locations of the mesh shader, so the same vertex layout
// serves both passes. The lit pass looks up with uShadowMatrix and does the 0..1 remap itself, so
// that matrix must match this one without a remap built in.
inline constexpr const char* DepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 5) in mat4 aModel;
uniform mat4 uLightViewProjection;
void main() { gl_Position = uLightViewProjection * (aModel * vec4(aPosition, 1.0)); }
)";

// Depth is written by the fixed pipeline, so no output is needed. Texture alpha isn't consulted: a
// see-through texel casts a solid shadow.
inline constexpr const char* DepthFragment = R"(#version 330 core
void main() {}
)";

// Needs no vertex data, just a draw of three vertices: ids 0, 1 and 2 land on (-1, -1), (3, -1)
// and (-1, 3), and clipping trims the excess. With z equal to w the depth is exactly 1.0, so
// against a buffer cleared to 1.0 the depth test must accept equal values.
inline constexpr const char* SkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    // One triangle over the whole viewport, at the far plane.
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojecting a far-plane point and subtracting the camera gives the view ray. Exponents below 1
// make the gradient change fastest near the horizon: at dir.y = 0.1 the zenith share is already
// about 0.25. uSunSize is the disc's angular radius in radians, with the outer fifth softened.
// Zero turns off disc and glow, and keeps the smoothstep edges from coinciding.
inline constexpr const char* SkyFragment = R"(#version 330 core
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform int uHasSun;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform float uSunSize;
void main() {
    vec4 farPoint = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(farPoint.xyz / farPoint.w - uCameraPosition);
    vec3 c = dir.y >= 0.0 ? mix(uHorizon, uZenith, pow(dir.y, 0.6)) : mix(uHorizon, uGround, pow(-dir.y, 0.4));
    if (uHasSun != 0 && uSunSize > 0.0) {
        float cosToSun = dot(dir, -normalize(uSunDirection));
        float disc = smoothstep(cos(uSunSize), cos(uSunSize * 0.8), cosToSun);
        float glow = pow(max(cosToSun, 0.0), 64.0) * 0.25;
        c += uSunColor * (disc + glow);
    }
    fragColor = vec4(c, 1.0);
}
)";

// Vertices arrive already in world space, so there is no model matrix; whoever fills the buffer
// must have turned the quads towards the camera.
inline constexpr const char* ParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec2 aUV;
uniform mat4 uViewProjection;
out vec3 vWorldPosition;
out vec4 vColor;
out vec2 vUV;
void main() {
    vWorldPosition = aPosition;
    vColor = aColor;
    vUV = aUV;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Declares just the inputs ParticleVertex writes, without normal or shadow position.
inline constexpr const char* ParticleFragmentHead = R"(#version 330 core
in vec3 vWorldPosition;
in vec4 vColor;
in vec2 vUV;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform int uAdditive;
)";

// Positions are already normalised device coordinates, -1 to 1 across the viewport, so no camera
// matrix applies. The fixed z of 0 says nothing about the flare's real distance, so a depth test
// here can't tell whether it is hidden.
inline constexpr const char* FlareVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec2 aUV;
out vec4 vColor;
out vec2 vUV;
void main() {
    vColor = aColor;
    vUV = aUV;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

// Texture alpha is multiplied into the colour and the output alpha fixed at 1, so clear texels
// come out black and add nothing under additive blending. vColor.a is ignored: fading has to be
// done in its rgb.
inline constexpr const char* FlareFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D uMainTex;
void main() {
    vec4 t = texture(uMainTex, vUV);
    fragColor = vec4(vColor.rgb * t.rgb * t.a, 1.0);
}
)";

} // namespace engine::GlShaderSources
