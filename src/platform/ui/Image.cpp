/*
 * Draws a rect, or the filled part of one, in a plain colour or with a sprite's texture. OnDraw
 * settles the texture first, then emits a quad, a shortened quad or, through DrawRadial, a fan of
 * triangles. Partial shapes still pass the whole rect and UV rect to the renderer, so the texture
 * mapping does not change with fillAmount.
 */
#include "platform/ui/Image.h"

#include "platform/core/Assets.h"
#include "platform/core/Reflect.h"
#include "platform/math/Mathf.h"
#include "platform/render/Texture2D.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

#include <cmath>

namespace engine {

void Image::SetSprite(const std::string& name) {
    Asset* a = Assets::TryLoad(name);
    auto* s = dynamic_cast<Sprite*>(a);
    if (!s) {
        sprite = nullptr;
        // Remembering the name makes OnDraw stay blank; a null sprite alone would draw as a plain
        // coloured rect.
        missingSprite_ = name;
        problem_.Clear();
        problem_.Report(*this, a ? "asset \"" + name + "\" is a " + a->TypeName() + ", not a sprite; drawn blank"
                                 : "sprite \"" + name + "\" does not exist; drawn blank");
        return;
    }
    SetSprite(s);
}

void Image::SetSprite(Sprite* s) {
    sprite = s;
    missingSprite_.clear();
    // Forgetting the checked sprite lets the next failed draw start a new report, even for the
    // same sprite.
    checkedSprite_ = nullptr;
    problem_.Clear();
}

void Image::OnDraw(CanvasRenderer& renderer, const Color& c) {
    if (!missingSprite_.empty()) return;
    Rect uv(0.0f, 0.0f, 1.0f, 1.0f);
    void* texture = nullptr;
    if (Sprite* s = sprite.Get()) {
        const auto& tex = s->Texture();
        if (!tex) {
            // The sprite can differ from the one last checked, so the old problem is cleared once
            // per change, not on every draw.
            if (checkedSprite_ != s) {
                checkedSprite_ = s;
                problem_.Clear();
            }
            problem_.Report(*this, "sprite \"" + (s->name().empty() ? std::string("(unnamed)") : s->name()) + "\" cannot be drawn: " +
                                       s->problem() + "; drawn blank");
            return;
        }
        uv = s->UvRect();
        texture = renderer.TextureFor(tex);
        // A sprite whose texture the renderer cannot supply is skipped, since a null texture would
        // mean a plain fill.
        if (!texture) return;
    }
    const Rect r = rectTransform()->rect();
    if (imageType == Type::Simple) {
        const Vector2 pts[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
        renderer.FillConvex(pts, 4, r, uv, c, texture);
        return;
    }
    const float amount = Mathf::Clamp01(fillAmount);
    if (amount <= 0.0f) return;
    if (fillMethod == FillMethod::Radial360) {
        DrawRadial(renderer, r, uv, c, texture);
        return;
    }
    Rect part = r;
    if (fillMethod == FillMethod::Horizontal) {
        part.width = r.width * amount;
        // Origin 1 fills from the far edge: for x from -100 to 100 and amount 0.25, the part is 50
        // wide and starts at 50. Other origins keep the near edge.
        if (fillOrigin == 1) part.x = r.xMax() - part.width;
    } else {
        part.height = r.height * amount;
        if (fillOrigin == 1) part.y = r.yMax() - part.height;
    }
    const Vector2 pts[4] = {{part.xMin(), part.yMin()}, {part.xMin(), part.yMax()}, {part.xMax(), part.yMax()}, {part.xMax(), part.yMin()}};
    renderer.FillConvex(pts, 4, r, uv, c, texture);
}

// The filled sector as triangles from the centre to the rect's border, split
// at every corner the sweep passes, so each piece's outer edge is straight.
// Angles are measured on the rect normalised to a square, so a quarter fill
// always reaches the next corner.
void Image::DrawRadial(CanvasRenderer& renderer, const Rect& r, const Rect& uv, const Color& c, void* texture) {
    const float amount = Mathf::Clamp01(fillAmount);
    const Vector2 centre = r.center();
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // Written as negations so that NaN sizes are turned away along with zero and negative ones.
    if (!(hw > 0.0f) || !(hh > 0.0f)) return;
    // Bottom, right, top, left, counter-clockwise from +x.
    const float origins[4] = {-Mathf::PI * 0.5f, 0.0f, Mathf::PI * 0.5f, Mathf::PI};
    // The double modulo keeps negative origins in range: -1 becomes 3.
    const float start = origins[((fillOrigin % 4) + 4) % 4];
    const float dir = fillClockwise ? -1.0f : 1.0f;
    const float end = start + dir * amount * 2.0f * Mathf::PI;
    // Dividing by the larger component pushes the direction out to a square's edge, which is then
    // stretched to the rect: 45 degrees lands exactly on the corner (hw, hh).
    auto border = [&](float a) {
        const float dx = std::cos(a), dy = std::sin(a);
        const float m = std::fmax(std::fabs(dx), std::fabs(dy));
        return Vector2(centre.x + dx / m * hw, centre.y + dy / m * hh);
    };
    const float quarter = Mathf::PI * 0.5f;
    const float corner0 = Mathf::PI * 0.25f;
    float a = start;
    // Each pass emits the piece up to the next corner. Counter-clockwise from the right with
    // amount 0.5, the pieces are 0 to 45, 45 to 135 and, after the loop, 135 to 180 degrees. A
    // full turn passes four corners, so the guard is only a bound.
    for (int guard = 0; guard < 6; ++guard) {
        float next;
        if (dir > 0.0f) {
            next = corner0 + std::floor((a - corner0) / quarter + 1.0f) * quarter;
            // When a already sits on a corner, rounding can return that same corner; stepping on a
            // quarter avoids an empty triangle.
            if (next <= a + 1e-5f) next += quarter;
            if (next >= end - 1e-5f) break;
        } else {
            next = corner0 + std::ceil((a - corner0) / quarter - 1.0f) * quarter;
            if (next >= a - 1e-5f) next -= quarter;
            if (next <= end + 1e-5f) break;
        }
        const Vector2 tri[3] = {centre, border(a), border(next)};
        renderer.FillConvex(tri, 3, r, uv, c, texture);
        a = next;
    }
    // Closes the sweep from the last corner passed, or draws all of it when it passes none, such
    // as amount 0.1 (36 degrees).
    const Vector2 tri[3] = {centre, border(a), border(end)};
    renderer.FillConvex(tri, 3, r, uv, c, texture);
}

void Image::Describe(FieldVisitor& v) {
    Graphic::Describe(v);
    Visit(v, "sprite", sprite);
    Visit(v, "imageType", imageType);
    Visit(v, "fillMethod", fillMethod);
    Visit(v, "fillOrigin", fillOrigin);
    Visit(v, "fillAmount", fillAmount);
    Visit(v, "fillClockwise", fillClockwise);
}

} // namespace engine
