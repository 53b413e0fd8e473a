#pragma once
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector2.h"
#include "platform/ui/Rect.h"

#include <memory>
#include <string_view>

struct ImDrawList;
struct ImFont;

namespace engine {

class Texture2D;
class UiRenderBackend;

// Writes UI geometry into an ImGui draw list. Graphics give their shapes in
// their own rect space (canvas units, y up); each vertex goes through the
// graphic's local-to-screen matrix and is flipped into ImGui's y-down pixels.
// For a world-space canvas the matrix ends in the canvas's own space instead
// (see SetWorldCanvas), and the list becomes the canvas's mesh.
// Holds no memory of its own: the draw list keeps its buffers between frames.
class CanvasRenderer {
public:
    CanvasRenderer(ImDrawList* list, float screenHeight, UiRenderBackend* backend);

    // Geometry goes into a world-space canvas's space: every graphic's matrix
    // is premultiplied by `worldToCanvas`, and text uses its sharpest bake,
    // since how large it shows depends on the camera.
    void SetWorldCanvas(const Matrix4x4& worldToCanvas);
    bool worldSpace() const { return worldSpace_; }

    // Starts the geometry of one graphic.
    void Begin(const Matrix4x4& localToScreen);
    // Vertices written since Begin.
    int End();

    // A convex polygon; texture coordinates map `uvRect` over `localRect` linearly.
    // A null texture draws flat colour.
    void FillConvex(const Vector2* points, int count, const Rect& localRect, const Rect& uvRect, const Color& color,
                    void* texture);
    void FillRect(const Rect& local, const Color& color);
    // One line of text whose top-left corner is `topLeft`, `size` units high.
    void TextRun(ImFont* font, float size, Vector2 topLeft, const Color& color, std::string_view text);

    // The id for a sprite texture: the back end's, or the texture's address headless.
    void* TextureFor(const std::shared_ptr<Texture2D>& texture);

private:
    void TransformFrom(int firstVertex, bool flipLocalY);

    ImDrawList* list_;
    UiRenderBackend* backend_;
    float screenHeight_;
    Matrix4x4 matrix_;
    Matrix4x4 worldToCanvas_;
    int firstVertex_ = 0;
    bool worldSpace_ = false;
};

// Packs a colour into ImGui's 8-bit RGBA, clamping each channel.
unsigned int PackColor(const Color& c);

} // namespace engine
