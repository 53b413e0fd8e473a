/*
 * Appends shapes to an ImGui draw list in a graphic's local space, then moves the new vertices in
 * place to their final space. Begin fixes the matrix and remembers where the graphic's vertices
 * start, the fill and text calls write and transform, and End counts what was added.
 * SetWorldCanvas has to come before Begin, because the matrices are combined there.
 */
#include "platform/ui/CanvasRenderer.h"

#include "platform/render/Texture2D.h"
#include "platform/ui/UiRenderBackend.h"

#include <imgui.h>

namespace engine {

unsigned int PackColor(const Color& c) {
    auto channel = [](float v) -> unsigned int {
        // Negated so that NaN also becomes 0 instead of reaching the integer cast, where it would
        // be undefined.
        if (!(v > 0.0f)) return 0u;
        if (v >= 1.0f) return 255u;
        // Adding a half rounds to nearest: 0.5 becomes 127.5, then 128.
        return static_cast<unsigned int>(v * 255.0f + 0.5f);
    };
    return IM_COL32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

CanvasRenderer::CanvasRenderer(ImDrawList* list, float screenHeight, UiRenderBackend* backend)
    : list_(list), backend_(backend), screenHeight_(screenHeight) {}

void CanvasRenderer::SetWorldCanvas(const Matrix4x4& worldToCanvas) {
    worldToCanvas_ = worldToCanvas;
    worldSpace_ = true;
}

void CanvasRenderer::Begin(const Matrix4x4& localToScreen) {
    matrix_ = worldSpace_ ? worldToCanvas_ * localToScreen : localToScreen;
    firstVertex_ = list_->VtxBuffer.Size;
}

int CanvasRenderer::End() { return list_->VtxBuffer.Size - firstVertex_; }

// Works from firstVertex to the end of the buffer, so it must run exactly once per shape, straight
// after its vertices are written; a second pass would transform them again.
void CanvasRenderer::TransformFrom(int firstVertex, bool flipLocalY) {
    ImDrawVert* v = list_->VtxBuffer.Data;
    for (int i = firstVertex; i < list_->VtxBuffer.Size; ++i) {
        const float ly = flipLocalY ? -v[i].pos.y : v[i].pos.y;
        const Vector3 p = matrix_.MultiplyPoint3x4(Vector3(v[i].pos.x, ly, 0.0f));
        // Flips y against the screen height: at height 600, a y of 100 becomes 500.
        v[i].pos = ImVec2(p.x, screenHeight_ - p.y);
    }
}

void CanvasRenderer::FillConvex(const Vector2* points, int count, const Rect& localRect, const Rect& uvRect,
                                const Color& color, void* texture) {
    if (count < 3) return;
    const ImU32 col = PackColor(color);
    // An alpha as low as 0.001 packs to 0, so such a shape adds no vertices and End does not count
    // it.
    if ((col & IM_COL32_A_MASK) == 0) return;
    const bool textured = texture != nullptr;
    // Untextured shapes sample the font atlas's white pixel, so they can share a draw call with
    // text.
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    // Pushed before reserving, since ImGui credits reserved indices to the current draw command.
    if (textured) list_->PushTextureID(texture);
    const int first = list_->VtxBuffer.Size;
    // A fan over n points has n - 2 triangles: four corners take 6 indices and 4 vertices. The
    // writes below must fill exactly what is reserved.
    list_->PrimReserve((count - 2) * 3, count);
    // Read after PrimReserve, which may begin a new vertex offset and restart the index count.
    const ImDrawIdx base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
    // A rect with no width or height maps to the start of uvRect on that axis instead of dividing
    // by zero.
    const float iw = localRect.width != 0.0f ? 1.0f / localRect.width : 0.0f;
    const float ih = localRect.height != 0.0f ? 1.0f / localRect.height : 0.0f;
    for (int i = 0; i < count; ++i) {
        ImVec2 uv = white;
        if (textured) {
            uv.x = uvRect.x + (points[i].x - localRect.x) * iw * uvRect.width;
            uv.y = uvRect.y + (points[i].y - localRect.y) * ih * uvRect.height;
        }
        list_->PrimWriteVtx(ImVec2(points[i].x, points[i].y), uv, col);
    }
    // Every triangle shares point 0: a quad gives 0-1-2 and 0-2-3. This covers the polygon
    // correctly because it is convex.
    for (int i = 1; i + 1 < count; ++i) {
        list_->PrimWriteIdx(base);
        list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
    }
    TransformFrom(first, false);
    if (textured) list_->PopTextureID();
}

void CanvasRenderer::FillRect(const Rect& local, const Color& color) {
    const Vector2 corners[4] = {{local.xMin(), local.yMin()},
                                {local.xMin(), local.yMax()},
                                {local.xMax(), local.yMax()},
                                {local.xMax(), local.yMin()}};
    FillConvex(corners, 4, local, Rect(), color, nullptr);
}

void CanvasRenderer::TextRun(ImFont* font, float size, Vector2 topLeft, const Color& color, std::string_view text) {
    if (!font || text.empty()) return;
    const ImU32 col = PackColor(color);
    if ((col & IM_COL32_A_MASK) == 0) return;
    const int first = list_->VtxBuffer.Size;
    // Laid out in a y-down copy of the local space, then flipped back and placed.
    const ImVec4 noClip(-1e9f, -1e9f, 1e9f, 1e9f);
    // The clip rectangle is huge because positions are still local here, and screen bounds would
    // cut the wrong glyphs.
    font->RenderText(list_, size, ImVec2(topLeft.x, -topLeft.y), col, noClip, text.data(), text.data() + text.size(), 0.0f,
                     false);
    TransformFrom(first, true);
}

void* CanvasRenderer::TextureFor(const std::shared_ptr<Texture2D>& texture) {
    if (!texture) return nullptr;
    if (backend_) return backend_->TextureId(texture);
    return texture.get();
}

} // namespace engine
