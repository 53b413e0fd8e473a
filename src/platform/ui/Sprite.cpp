/*
 * Resolves a sprite's texture and works out which part of it to show. Texture() does the loading
 * and remembers the outcome per name; PixelRect and UvRect both go through it, so either can
 * trigger the first load. Sprites built by Create skip the loading and hold the texture they were
 * given.
 */
#include "platform/ui/Sprite.h"

#include "platform/core/Assets.h"
#include "platform/core/Reflect.h"
#include "platform/render/Texture2D.h"

#include <algorithm>

namespace engine {

std::unique_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect) {
    auto s = std::make_unique<Sprite>();
    s->texture_ = std::move(texture);
    s->rect = rect;
    // Both names are empty here, so marking the load as tried makes Texture() return the wrapped
    // texture and not look for a file.
    s->tried_ = true;
    if (!s->texture_) s->problem_ = "it was made without a texture";
    return s;
}

const std::shared_ptr<Texture2D>& Sprite::Texture() {
    // A failure is remembered as well: a missing file is not looked for again until the name
    // changes. `tried_` lets the first call through even when the name is empty and so equals
    // `loadedName_`.
    if (tried_ && loadedName_ == texture) return texture_;
    tried_ = true;
    loadedName_ = texture;
    texture_.reset();
    problem_.clear();
    if (texture.empty()) {
        problem_ = "it names no texture";
        return texture_;
    }
    // Names stay inside the assets folder, as every asset name does.
    if (!Assets::IsValidName(texture)) {
        problem_ = "its texture \"" + texture + "\" is not a name inside the assets folder";
        return texture_;
    }
    for (const auto& root : Assets::Roots()) {
        std::error_code ec;
        const auto file = root / texture;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        texture_ = Texture2D::Load(file.string());
        if (!texture_) problem_ = "its texture \"" + texture + "\" could not be read";
        // The first root that holds the file decides, even when reading it fails; later roots are
        // not tried.
        return texture_;
    }
    problem_ = "its texture \"" + texture + "\" does not exist";
    return texture_;
}

Rect Sprite::PixelRect() {
    const auto& t = Texture();
    if (!t) return {};
    const float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f)) return {0.0f, 0.0f, w, h};
    // Both corners are clamped, not the size: in a 64 pixel wide texture, x = 48 with width 32
    // becomes 48..64, a width of 16. UvRect then gives 0.75 and 0.25.
    const float x0 = std::clamp(rect.x, 0.0f, w), y0 = std::clamp(rect.y, 0.0f, h);
    const float x1 = std::clamp(rect.xMax(), 0.0f, w), y1 = std::clamp(rect.yMax(), 0.0f, h);
    return Rect::MinMax(x0, y0, x1, y1);
}

Rect Sprite::UvRect() {
    const auto& t = Texture();
    if (!t) return {};
    const Rect p = PixelRect();
    const float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
    return {p.x / w, p.y / h, p.width / w, p.height / h};
}

void Sprite::Describe(FieldVisitor& v) {
    Visit(v, "texture", texture);
    if (!v.BeginObject("rect")) return;
    v.Field("x", rect.x);
    v.Field("y", rect.y);
    v.Field("width", rect.width);
    v.Field("height", rect.height);
    v.EndObject();
}

} // namespace engine
