#pragma once
#include "platform/core/Asset.h"
#include "platform/math/Color.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// An RGBA8 image for materials, particles and flares, kept on the CPU and
// copied to the GPU after Apply(). Rows run bottom to top, as GL samples them.
class Texture2D : public Asset, public std::enable_shared_from_this<Texture2D> {
public:
    enum class Filter : std::uint8_t { Point, Bilinear, Trilinear };
    enum class Wrap : std::uint8_t { Repeat, Clamp };

    static constexpr int MaxSize = 16384; // pixels per side
    // A texture of 1 x 1 to MaxSize x MaxSize pixels (other sizes are clamped
    // with an error line), cleared to `fill`.
    Texture2D() : Texture2D(1, 1, std::string()) {}
    Texture2D(int width, int height, std::string name = "Texture", Color fill = Color::White());
    ~Texture2D() override;

    static constexpr const char* TypeNameStatic() { return "Texture2D"; }
    const char* TypeName() const override { return TypeNameStatic(); }

    int width() const { return width_; }
    int height() const { return height_; }
    // x 0..width-1 left to right, y 0..height-1 bottom to top; outside is ignored / reads clear.
    void SetPixel(int x, int y, const Color& c);
    Color GetPixel(int x, int y) const;
    // width * height * 4 bytes.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::vector<std::uint8_t>& mutablePixels() { return pixels_; }
    // Publishes pixel changes to the GPU at the next frame.
    void Apply() { ++version_; }
    std::uint32_t version() const { return version_; }

    Filter filter = Filter::Trilinear;
    Wrap wrap = Wrap::Repeat;

    // Reads a PNG (or any image stb reads) from `path`. A missing or unreadable
    // file gets one error line naming the path; the result is then null.
    static std::shared_ptr<Texture2D> Load(const std::string& path);
    // Lets the asset system load ".png" files by name. Idempotent.
    static void RegisterLoaders();
    // The 1 x 1 white texture that stands in for a missing one.
    static const std::shared_ptr<Texture2D>& White();

    struct GpuState {
        std::uint32_t device = 0;
        std::uint32_t id = 0;
        std::uint32_t version = 0;
    };
    GpuState& gpu() const { return gpu_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::uint32_t version_ = 1;
    mutable GpuState gpu_;
};

} // namespace engine
