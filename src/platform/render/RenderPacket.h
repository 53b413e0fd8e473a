#pragma once
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector3.h"
#include "platform/render/CameraMath.h"
#include "platform/render/RenderSettings.h"

#include <cstdint>
#include <span>

namespace engine {

class Material;
class Mesh;
class Texture2D;

// What the renderer hands a back end for one camera: culled, sorted and
// batched draws plus the lights, shadows, particles and flares of the view.
// Everything points into the renderer's per-frame buffers and is valid for the
// DrawView call only.

// One draw call: `instanceCount` copies of one sub-mesh with one material.
struct DrawBatch {
    const Mesh* mesh = nullptr;
    std::uint32_t meshId = 0;       // device mesh id
    int firstIndex = 0;             // in the mesh's index buffer
    int indexCount = 0;
    const Material* material = nullptr;
    std::uint32_t firstInstance = 0; // into ViewPacket::instances
    std::uint32_t instanceCount = 0;
    bool receiveShadows = true;
    // Drawn through a transform that mirrors (negative determinant, e.g. a scale
    // of -1 on one axis): its triangles wind the other way on screen, so the
    // back end swaps which winding counts as the front.
    bool mirrored = false;
};

enum class LightKind : std::uint8_t { Directional, Point, Spot };

// Where a light is evaluated. Per pixel is exact and takes one of the view's
// pixel-light slots; per vertex is cheap (diffuse only, interpolated across
// each triangle, so coarse on large ones). Auto lights take the pixel slots
// the quality level allows, most important first, and light per vertex after that.
enum class LightRenderMode : std::uint8_t { Auto, Pixel, Vertex };

// A light as the shaders use it; colour already scaled by intensity.
struct LightPacket {
    LightKind kind = LightKind::Point;
    Vector3 position;
    Vector3 direction = Vector3::Forward(); // where the light shines
    Color color = Color::White();
    float range = 10.0f;      // metres; nothing lit beyond
    float cosOuter = -1.0f;   // spot cone: cos of half the spot angle
    float cosInner = -1.0f;   // full brightness inside this
};

struct ShadowPacket {
    bool enabled = false;
    Matrix4x4 lightViewProjection; // world -> the shadow map's clip space
    int resolution = 2048;
    float strength = 1.0f;         // 0 no darkening, 1 full
    float normalBias = 0.02f;      // metres along the normal against acne
    std::span<const DrawBatch> casters;
};

// A camera-facing quad corner of a particle, in world space.
struct ParticleVertex {
    float x, y, z;
    float r, g, b, a;
    float u, v;
};

// One emitter's quads: one draw call.
struct ParticleBatch {
    const Material* material = nullptr; // null: the default soft particle, alpha blended
    std::uint32_t firstQuad = 0;
    std::uint32_t quadCount = 0;
};

// A flare sprite corner in the view's normalised device coordinates (-1..1).
struct FlareVertex {
    float x, y;
    float u, v;
    float r, g, b, a;
};

enum class ClearFlags : std::uint8_t { Skybox, SolidColor, Depth, Nothing };

// Where a read-back takes its pixels: the renderer's own finished frame (the
// cameras only), or the window's framebuffer before it is shown (with whatever
// was drawn on top, the UI).
enum class CaptureSource : std::uint8_t { Frame, Window };

struct ViewPacket {
    Matrix4x4 view;
    Matrix4x4 projection;
    Matrix4x4 viewProjection;
    Vector3 cameraPosition;
    CameraMath::PixelRect viewport;
    ClearFlags clear = ClearFlags::Skybox;
    Color background = Color(0.19f, 0.30f, 0.47f);

    RenderSettings::Sky sky;
    RenderSettings::Fog fog;
    RenderSettings::Ambient ambient;

    bool hasSun = false;
    Vector3 sunDirection = Vector3(0, -1, 0); // where sunlight travels
    Color sunColor;                          // scaled by intensity
    ShadowPacket shadow;

    std::span<const LightPacket> lights;     // point and spot (and extra directional) lights, per pixel
    std::span<const LightPacket> vertexLights; // lit per vertex, at most QualitySettings::MaxVertexLights
    std::span<const Matrix4x4> instances;    // per-instance model matrices
    std::span<const DrawBatch> opaque;       // grouped by queue, material and mesh
    std::span<const DrawBatch> transparent;  // back to front
    std::span<const ParticleVertex> particleVertices; // 4 per quad
    std::span<const ParticleBatch> particles;         // back to front
    std::span<const FlareVertex> flareVertices;       // 4 per sprite, drawn additively in one call
};

// Counters of the last frame, summed over its cameras.
struct FrameStats {
    int cameras = 0;
    int drawCalls = 0;        // every draw of the colour passes, sky included
    int shadowDrawCalls = 0;  // draws into the shadow map
    int batches = 0;          // opaque + transparent mesh batches
    int instances = 0;        // mesh instances drawn
    int culled = 0;           // sub-mesh draws outside every camera
    int triangles = 0;
    int meshUploads = 0;      // GPU copies refreshed this frame
    int particles = 0;
    int flares = 0;
    int lights = 0;           // point and spot lights sent to the shaders per pixel
    int vertexLights = 0;     // and per vertex
};

} // namespace engine
