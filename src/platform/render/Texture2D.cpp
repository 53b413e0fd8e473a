/*
 * Keeps RGBA images in CPU memory, fills them from colours or image files, and makes them
 * available to the asset system. Pixel writes here leave the version number alone, so a caller
 * must finish a batch of edits with Apply() for it to count as a change. Files pass through
 * Load(), which the registered asset loaders also use.
 */
#include "platform/render/Texture2D.h"

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/render/GpuReleaseQueue.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {
// Rounds to nearest, so a byte read by GetPixel() and written back through SetPixel() keeps its
// value.
std::uint8_t ToByte(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}
} // namespace

Texture2D::Texture2D(int width, int height, std::string name, Color fill)
    : width_(std::clamp(width, 1, MaxSize)), height_(std::clamp(height, 1, MaxSize)) {
    // The parameter is moved from here, which is why the message below reads this->name(). A
    // request for 0 x 20000 ends up as 1 x 16384.
    SetName(std::move(name));
    if (width_ != width || height_ != height)
        Log::Error("Texture " + this->name() + ": size " + std::to_string(width) + "x" + std::to_string(height) +
                   " is outside 1.." + std::to_string(MaxSize) + "; clamped");
    pixels_.resize(static_cast<std::size_t>(width_) * height_ * 4);
    const std::uint8_t px[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    for (std::size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], px, 4);
}

Texture2D::~Texture2D() {
    // An id of 0 means there is no GPU texture to give back. Otherwise the id goes to the queue
    // with its device, and no GL call is made here.
    if (gpu_.id != 0) GpuReleaseQueue::Release(GpuReleaseQueue::Kind::Texture, gpu_.device, gpu_.id);
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Four bytes per pixel, row by row: in a texture 4 wide, x 1, y 2 starts at byte (2 * 4 + 1) *
    // 4 = 36.
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

Color Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

std::shared_ptr<Texture2D> Texture2D::Load(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    stbi_set_flip_vertically_on_load_thread(1); // files run top to bottom, textures bottom to top
    // The final 4 makes stb deliver RGBA whatever the file holds. The flip is turned off before
    // the result is checked, so a failed read does not leave it on for this thread.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    stbi_set_flip_vertically_on_load_thread(0);
    if (!data) {
        const char* why = stbi_failure_reason();
        Log::Error("Texture " + path + ": cannot be read (" + (why ? why : "unknown reason") + ")");
        return nullptr;
    }
    std::string name = path;
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // "textures/Grass.png" becomes "Grass". A name that starts with its only dot is kept whole.
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    auto tex = std::make_shared<Texture2D>(w, h, name);
    std::memcpy(tex->pixels_.data(), data, tex->pixels_.size());
    stbi_image_free(data);
    return tex;
}

void Texture2D::RegisterLoaders() {
    static bool done = false;
    if (done) return;
    done = true;
    auto loader = [](const std::filesystem::path& file, const std::string& name) -> std::unique_ptr<Asset> {
        std::shared_ptr<Texture2D> t = Load(file.string());
        if (!t) return nullptr;
        // A shared_ptr cannot give up its object to a unique_ptr, so a second texture takes over
        // the pixels by move. It carries the asset's name instead of the one Load() cut from the
        // path.
        auto owned = std::make_unique<Texture2D>(t->width(), t->height(), name);
        owned->pixels_ = std::move(t->pixels_);
        return owned;
    };
    Assets::RegisterLoader(".png", loader);
    Assets::RegisterLoader(".jpg", loader);
}

// Every caller gets the same object, so editing its pixels would change it for all of them.
const std::shared_ptr<Texture2D>& Texture2D::White() {
    static const std::shared_ptr<Texture2D> white = std::make_shared<Texture2D>(1, 1, "White", Color::White());
    return white;
}

} // namespace engine
