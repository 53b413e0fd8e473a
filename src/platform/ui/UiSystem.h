#pragma once
#include "platform/core/EngineSystem.h"
#include "platform/ui/DeveloperOverlay.h"
#include "platform/ui/UiRenderBackend.h"

#include <cstdint>
#include <memory>
#include <string_view>

struct ImGuiContext;
struct ImDrawData;
struct ImDrawList;

namespace engine {

class Canvas;
class WorldCanvasSurface;

// The UI's part of the frame. As the frame begins it lays the canvases out
// for the screen and lets the current event system turn pointer samples into
// events; after the per-frame step it advances the animators; when drawing it
// builds one ImGui frame (every screen canvas, in sort order, into the
// background draw list, then the developer overlay) and hands it to the back
// end, after the 3D view (a higher system order than the renderer's).
// World-space canvases are built into meshes in their own late step, through
// this system's context, and the cameras draw them. Headless (no back end)
// everything but the last step runs, so layout and events are the same.
// Register it with the engine: engine.AddSystem(&ui). One at a time.
class UiSystem : public EngineSystem {
public:
    static constexpr int kSystemOrder = 500;

    // Keys the overlay's ImGui widgets understand (F1 toggles the overlay).
    enum class Key {
        F1, Tab, Left, Right, Up, Down, PageUp, PageDown, Home, End, Insert, Delete, Backspace, Space, Enter, Escape,
        A, C, V, X, Y, Z, Ctrl, Shift, Alt, Count
    };

    UiSystem();
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    static UiSystem* Current();

    int SystemOrder() const override { return kSystemOrder; }
    void OnFrameBegin() override;
    void OnAfterUpdate() override;
    void OnRender() override;
    void OnSceneUnloading() override;

    // Takes the back end (CreateGlUiBackend() in a window); null goes headless.
    void SetBackend(std::unique_ptr<UiRenderBackend> backend);
    UiRenderBackend* backend() const { return backend_.get(); }
    DeveloperOverlay& overlay() { return overlay_; }

    // Builds a world-space canvas's geometry (its late step calls this).
    void DrawWorldCanvas(Canvas& canvas, WorldCanvasSurface& surface);

    // Keyboard for the overlay, from whoever reads the keyboard.
    void SubmitKey(Key key, bool down);
    void SubmitText(std::string_view utf8);
    void SubmitMouseWheel(float steps);

    struct FrameStats {
        int canvases = 0;     // screen draw batches
        int worldCanvases = 0; // world-space canvases, drawn by the cameras
        int graphics = 0;     // graphics drawn (blank ones included)
        int vertices = 0;     // in every draw list of the frame, the overlay's too
        int drawCommands = 0;
    };
    const FrameStats& lastFrame() const { return stats_; }
    // The last frame's finished draw lists (valid until the next frame is drawn).
    ImDrawData* drawData() const;

private:
    void MakeCurrent() const;

    ImGuiContext* context_ = nullptr;
    std::unique_ptr<ImDrawList> worldList_; // scratch for world canvases, on this context's shared data
    std::unique_ptr<UiRenderBackend> backend_;
    DeveloperOverlay overlay_;
    FrameStats stats_;
    std::uint32_t fontGeneration_ = 0;
    bool keysDown_[static_cast<int>(Key::Count)] = {};
    bool framed_ = false; // a frame has been drawn (the overlay's mouse capture is known)
};

} // namespace engine
