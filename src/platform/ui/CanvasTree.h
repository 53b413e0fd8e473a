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
// what is drawn on top. Process-wide, main thread only; no allocation once
// warmed up.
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
    static const std::vector<Batch>& batches();
    // Fits root canvases to the screen and lays out every rect below them.
    static void Layout(int screenWidth, int screenHeight);
    // The topmost raycast target under `screenPoint`, or null.
    static SceneObject* Raycast(Vector2 screenPoint);
    // Draws every batch in order; returns the graphics drawn.
    static int Draw(CanvasRenderer& renderer);
};

} // namespace engine
