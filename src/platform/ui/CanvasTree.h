#pragma once
#include "platform/math/Vector2.h"
#include "platform/ui/CanvasGroup.h"

#include <cstddef>
#include <vector>

namespace engine {

class Canvas;
class CanvasRenderer;
class SceneObject;

// The enabled canvases as draw batches: every root canvas, and every nested
// canvas that overrides the sorting, in the order they draw (sort order, then
// scene order). Raycasts walk the same batches top down, so what is hit is
// what is drawn on top. Screen canvases and world-space ones are kept apart:
// the first are drawn over the 3D view, the second into it, each root world
// canvas with the nested canvases that override its sorting drawn after the
// rest of it. Process-wide, main thread only; no allocation once warmed up.
class CanvasTree {
public:
    struct Batch {
        Canvas* canvas;
        int sortOrder;
        int rootIndex;  // scene root the canvas lives under
        int depth;      // how many transforms above it
        std::size_t sequence;
    };

    // Gathers and sorts the batches from the enabled canvases.
    static const std::vector<Batch>& Rebuild();
    // Screen-space batches, as of the last Rebuild.
    static const std::vector<Batch>& batches();
    // Root world-space canvases, in the order they were enabled, as of the last Rebuild.
    static const std::vector<Canvas*>& worldCanvases();
    // Fits root screen canvases to the screen and lays out every rect below root canvases.
    static void Layout(int screenWidth, int screenHeight);
    // The topmost raycast target under `screenPoint`, or null: screen canvases
    // first, then world canvases through their cameras, the nearest first.
    static SceneObject* Raycast(Vector2 screenPoint);
    // Draws every screen batch in order; returns the graphics drawn.
    static int Draw(CanvasRenderer& renderer);
    // Draws one root world canvas (and the nested canvases that override its
    // sorting, by their order, after it) into `renderer`; returns the graphics drawn.
    static int DrawWorld(Canvas& root, CanvasRenderer& renderer);
};

} // namespace engine
