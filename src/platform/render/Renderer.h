#pragma once
#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/render/CameraMath.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderPacket.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace engine {

class Material;
class Mesh;
class ParticleEmitter;

// The front end of drawing. Each frame takes the visible world as plain
// submissions (meshes, lights, particle emitters, flares), then draws it once
// per camera: frustum and layer culling, opaque batches by material and mesh
// (instanced), blended draws back to front, the sun's shadow map, the most
// important lights of the view, billboards and flares. A back end (GL or null)
// executes the result. Buffers keep their size between frames, so a steady
// scene allocates nothing per frame. Main thread only.
class Renderer {
public:
    struct MeshDraw {
        const Mesh* mesh = nullptr;
        // One material per sub-mesh; sub-meshes without one (or with null) are not drawn.
        std::span<const Material* const> materials;
        Matrix4x4 localToWorld;
        int layer = 0;          // 0..31, matched against the camera's culling mask
        bool castShadows = true;
        bool receiveShadows = true;
    };
    struct LightDesc {
        LightKind kind = LightKind::Point;
        Vector3 position;
        Vector3 direction = Vector3::Forward(); // where the light shines
        Color color = Color::White();
        float intensity = 1.0f;
        float range = 10.0f;        // metres
        float spotAngle = 30.0f;    // full cone angle, degrees
        bool shadows = false;       // directional lights only
        float shadowStrength = 1.0f;
        LightRenderMode renderMode = LightRenderMode::Auto;
    };
    struct FlareDesc {
        Vector3 position;              // world; for a directional source, unused
        bool directional = false;      // a sun flare placed far along -direction
        Vector3 direction = Vector3::Down();
        Color color = Color::White();
        float brightness = 1.0f;       // 0 hides it; 1 is a headlamp's glare
    };
    struct CameraDesc {
        CameraMath::Lens lens;
        Vector3 position;
        Quaternion rotation;
        ClearFlags clear = ClearFlags::Skybox;
        Color background = Color(0.19f, 0.30f, 0.47f);
        std::uint32_t cullingMask = 0xFFFFFFFFu;
    };

    explicit Renderer(std::unique_ptr<RenderDevice> device);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // A renderer on the null back end (headless runs, tests).
    static std::unique_ptr<Renderer> CreateNull();
    // A renderer on the GL 3.3 back end, drawing with the current GL context
    // (the window's). Null, with an error line, when that is not possible.
    static std::unique_ptr<Renderer> CreateGl();
    // The renderer the frame draws with, if any. Set by whoever creates it.
    static Renderer* Current();
    static void SetCurrent(Renderer* renderer);

    RenderDevice& device() { return *device_; }
    bool IsNull() const { return device_->IsNull(); }
    int width() const { return width_; }
    int height() const { return height_; }

    // Starts a frame of width x height pixels (also the Screen size).
    void BeginFrame(int width, int height);
    // A mesh with its materials. A mesh whose arrays disagree or whose indices
    // leave its vertex range gets one error line and is not drawn until fixed.
    void Submit(const MeshDraw& draw);
    void SubmitLight(const LightDesc& light);
    // The emitter must stay alive until EndFrame. A null material draws soft dots.
    void SubmitParticles(const ParticleEmitter& emitter, const Material* material, int layer = 0);
    void SubmitFlare(const FlareDesc& flare);
    // Draws everything submitted so far as this camera sees it.
    void RenderCamera(const CameraDesc& camera);
    // Finishes the frame (resolves it into the window's framebuffer).
    void EndFrame();

    // The last frame as RGBA8 with rows from the top down (image order). False headless.
    // From the window, call it after the UI has drawn and before the window is presented.
    bool Capture(std::vector<std::uint8_t>& rgba, int& width, int& height, CaptureSource source = CaptureSource::Frame);

    // Flares are hidden when this says something blocks the line from the
    // camera to the flare (a physics ray cast, wired by the program).
    void SetFlareOcclusionTest(std::function<bool(const Vector3& from, const Vector3& to)> test);

    const FrameStats& stats() const { return device_->stats(); }

    // Checks and, when changed, copies the mesh to the GPU. False for a mesh
    // that is not drawable (the error line is written once per bad stretch).
    bool Prepare(const Mesh& mesh);

private:
    struct Item {
        const Mesh* mesh;
        const Material* material;
        Matrix4x4 world;
        Bounds bounds;
        std::uint32_t meshId;
        int firstIndex;
        int indexCount;
        int layer;
        int queue;
        bool castShadows;
        bool receiveShadows;
        bool mirrored;
    };
    struct ParticleItem {
        const ParticleEmitter* emitter;
        const Material* material;
        int layer;
    };

    void BuildBatches(std::vector<std::uint32_t>& order, std::vector<DrawBatch>& out, bool forShadow);
    void PrepareShadow(const CameraDesc& camera, ShadowPacket& shadow);
    void ChooseLights(const CameraDesc& camera, const CameraMath::Frustum& frustum);
    void BuildParticles(const CameraDesc& camera, const CameraMath::Frustum& frustum);
    void BuildFlares(const CameraDesc& camera, const Matrix4x4& viewProjection, const CameraMath::PixelRect& viewport);

    std::unique_ptr<RenderDevice> device_;
    int width_ = 1, height_ = 1;
    bool inFrame_ = false;

    std::vector<Item> items_;
    std::vector<LightDesc> lights_;
    std::vector<ParticleItem> particleItems_;
    std::vector<FlareDesc> flares_;

    // Per-camera scratch, reused.
    std::vector<std::uint32_t> opaqueOrder_, transparentOrder_, casterOrder_;
    std::vector<float> sortDistance_;
    std::vector<Matrix4x4> instances_;
    std::vector<DrawBatch> opaque_, transparent_, casters_;
    std::vector<LightPacket> viewLights_;
    std::vector<LightPacket> viewVertexLights_;
    std::vector<std::uint32_t> lightOrder_;
    std::vector<float> lightScore_;
    std::vector<ParticleVertex> particleVertices_;
    std::vector<ParticleBatch> particleBatches_;
    std::vector<float> particleDistance_;
    std::vector<std::uint32_t> particleOrder_;
    std::size_t particleVerticesUsed_ = 0;
    std::vector<FlareVertex> flareVertices_;
    std::function<bool(const Vector3&, const Vector3&)> occluded_;
    int sunIndex_ = -1;
};

} // namespace engine
