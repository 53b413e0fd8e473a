#pragma once
#include "platform/core/EngineSystem.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Camera;
class Renderer;

// The frame's drawing step: gathers the enabled renderers (meshes and
// terrains), lights, particle systems and flares, draws every enabled camera by depth (lowest first), then
// runs the overlays (UI) on top. Register it with the engine; the program
// presents the window after the frame.
class RenderSystem : public EngineSystem {
public:
    // Draws with `renderer` (not owned); with none, Renderer::Current(), else a null renderer of its own.
    explicit RenderSystem(Renderer* renderer = nullptr);
    ~RenderSystem() override;

    // Registers the render component and asset types ("Camera", "MeshFilter",
    // "MeshRenderer", "Light", "ParticleSystem", "LensFlare", "TerrainRenderer",
    // "Material", "Mesh") and the ".png" texture loader, for scene and asset loading. Idempotent.
    static void RegisterTypes();

    void OnRender() override;
    int SystemOrder() const override { return -100; } // before the UI's draw

    Renderer& renderer() { return *renderer_; }
    void SetRenderer(Renderer* renderer);

    // Drawn after the cameras, into the finished frame (the UI hooks in here
    // when it is not an engine system of its own).
    void AddOverlay(std::function<void()> draw) { overlays_.push_back(std::move(draw)); }

    // Cameras drawn in the last frame, in drawing order.
    const std::vector<Camera*>& lastCameras() const { return order_; }

private:
    // Submits the frame's meshes, terrains, lights, particles and flares.
    void Gather(Renderer& r);

    Renderer* renderer_;
    std::unique_ptr<Renderer> ownNull_;
    std::vector<Camera*> order_;
    std::vector<std::function<void()>> overlays_;
};

} // namespace engine
