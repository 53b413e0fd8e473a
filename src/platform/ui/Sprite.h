#pragma once
#include "platform/core/Asset.h"
#include "platform/ui/Rect.h"

#include <memory>
#include <string>

namespace engine {

class Texture2D;

// A picture for images: a region of a texture. As a named asset it is a JSON
// file {"type": "Sprite", "texture": "ui/Knob.png"} naming an image file under
// the assets folder; the texture is read on first use. Sprites made in code
// wrap a texture directly.
class Sprite : public Asset {
public:
    static constexpr const char* TypeNameStatic() { return "Sprite"; }
    const char* TypeName() const override { return "Sprite"; }

    std::string texture;  // image file under the assets folder, with its extension
    Rect rect;            // pixels from the lower-left corner; zero size means the whole texture

    static std::unique_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect = {});

    // Loads the texture on first use; null when the file is missing or unreadable
    // (problem() then says why).
    const std::shared_ptr<Texture2D>& Texture();
    const std::string& problem() const { return problem_; }
    // `rect` clamped to the texture, pixels; zero when there is no texture.
    Rect PixelRect();
    // The region in texture coordinates (0..1, v up, as the texture's rows run).
    Rect UvRect();

    void Describe(FieldVisitor& v) override;

private:
    std::shared_ptr<Texture2D> texture_;
    std::string loadedName_;
    std::string problem_;
    bool tried_ = false;
};

} // namespace engine
