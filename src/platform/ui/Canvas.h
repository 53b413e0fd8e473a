#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reference.h"
#include "platform/math/Vector2.h"
#include "platform/render/Camera.h"

#include <memory>
#include <vector>

namespace engine {

class Mesh;
class MeshRenderer;
class RectTransform;
class WorldCanvasSurface;

// The root of a UI tree.
//
// In screen space (the default) it is drawn over the 3D view: a root canvas
// covers the screen, setting its own RectTransform to the screen size divided
// by its scale and its Transform to the screen centre with that scale, so
// everything below lays out in canvas units and lands in pixels. Canvases
// draw in ascending sort order (then scene order); within one, later siblings
// draw on top. A canvas below another one belongs to it unless it overrides
// the sorting; then it draws (and takes pointers) at its own order. A screen
// canvas is expected at a scene root or under unscaled, unrotated parents.
//
// In world space the canvas is a flat panel in the scene (a dashboard's
// readout, a sign, a name over a car): its Transform places it wherever it
// is, its RectTransform's size is in canvas units, and the Transform's scale
// turns canvas units into metres (0.01 makes 100 units a metre). The UI is
// seen from its front, looking along its +z. It is drawn by the cameras into
// the 3D view, hidden by what stands in front of it, on its object's layer.
// Pointers reach it through its camera's screen rays, the nearest world
// canvas first, after every screen canvas; from behind it takes none. Sort
// order plays no part between world canvases: the cameras blend them far to
// near like other see-through geometry, and pointers go by distance. With
// `billboard` on it turns to its camera's rotation each frame before it is
// drawn, so text faces the viewer.
class Canvas : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "Canvas"; }
    static constexpr bool kAllowMultiple = false;
    // Its late step builds world-space geometry: after every other late step, once cameras have moved.
    static constexpr int kExecutionOrder = 32000;

    enum class RenderMode {
        ScreenSpaceOverlay = 0, // over the 3D view, fitted to the screen
        WorldSpace = 1          // a panel in the scene
    };

    enum class ScaleMode {
        ConstantPixelSize = 0,  // one canvas unit is scaleFactor pixels
        ScaleWithScreenSize = 1 // referenceResolution fills the screen, blended by matchWidthOrHeight
    };

    int sortOrder = 0;                          // higher draws on top
    bool overrideSorting = false;               // nested canvases only
    ScaleMode scaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;                   // ConstantPixelSize; values <= 0 count as 1
    Vector2 referenceResolution{800.0f, 600.0f}; // ScaleWithScreenSize, canvas units
    float matchWidthOrHeight = 0.0f;            // 0 follows the width, 1 the height (log blend)
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay; // root canvases; nested ones follow their root
    ObjectRef<Camera> worldCamera;              // world space: pointers and the billboard use it; none: the main camera
    bool billboard = false;                     // world space: turned to the camera's rotation every frame

    Canvas();
    ~Canvas() override;

    // No enabled Canvas above this one.
    bool isRootCanvas() const;
    // The root canvas this one draws in (itself for a root).
    Canvas* rootCanvas();
    // Where this canvas sorts: its own order when it is a root or overrides, else its root's.
    int EffectiveSortOrder();
    // The canvas scale for a screen of the given size, pixels per canvas unit.
    float ScaleFor(int screenWidth, int screenHeight) const;
    // Scale used by the last layout, pixels per canvas unit (screen space).
    float scale() const { return scale_; }
    // The tree this canvas belongs to lives in the world (its root's mode).
    bool isWorldSpace();
    // World space: the camera its pointers and billboard use, or null when there is none.
    Camera* eventCamera() const;
    // World space: the geometry drawn this frame, in the canvas's own space
    // (canvas units, y up); null before the first frame and for screen canvases.
    const Mesh* worldMesh() const;
    // World space: graphics in the last geometry built.
    int worldGraphics() const;
    // World space: the renderer the cameras draw the mesh with (it follows the
    // canvas's pose and layer; it is not part of the scene). Null as above.
    const MeshRenderer* worldRenderer() const;

    // Root canvases: fit to the screen (called each frame by the UI system).
    void FitToScreen(int screenWidth, int screenHeight);

    // Enabled canvases in the order they were enabled.
    static const std::vector<Canvas*>& Enabled();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // World-space root canvases: billboard, then rebuild the geometry the cameras draw.
    void LateUpdate() override;
    void Describe(FieldVisitor& v) override;

private:
    float scale_ = 1.0f;
    std::unique_ptr<WorldCanvasSurface> surface_; // world space only, made on first draw
};

// The nearest enabled canvas at or above `object`, or null.
Canvas* FindCanvasFor(const SceneObject& object);

} // namespace engine
