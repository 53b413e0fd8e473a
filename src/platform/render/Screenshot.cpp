/*
 * Moves pixels between the renderer, memory and PNG files through stb. Capture reads a frame back
 * into a local buffer and hands it to WritePng, while ReadPng loads a file into the same tightly
 * packed layout of four bytes per pixel.
 */
#include "platform/render/Screenshot.h"

#include "platform/core/Log.h"
#include "platform/render/Renderer.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>

namespace engine {

bool Screenshot::WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height) {
    // The sign tests come first so that a negative size never reaches the unsigned product. A 4x2
    // image needs 32 bytes; a longer buffer passes and its tail is ignored.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        Log::Error("Screenshot " + path + ": no image to write (" + std::to_string(width) + "x" + std::to_string(height) + ")");
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        Log::Error("Screenshot " + path + ": the file cannot be written");
        return false;
    }
    return true;
}

bool Screenshot::Capture(Renderer& renderer, const std::string& path, CaptureSource source) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!renderer.Capture(rgba, w, h, source)) {
        Log::Error("Screenshot " + path + ": the " + std::string(renderer.device().name()) +
                   " renderer has no frame to read back");
        return false;
    }
    return WritePng(path, rgba, w, h);
}

bool Screenshot::ReadPng(const std::string& path, std::vector<std::uint8_t>& rgba, int& width, int& height) {
    int channels = 0;
    // The per-thread flag overrides stb's global one, so a flip set elsewhere cannot turn the rows
    // upside down.
    stbi_set_flip_vertically_on_load_thread(0);
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!data) return false;
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    std::memcpy(rgba.data(), data, rgba.size());
    stbi_image_free(data);
    return true;
}

} // namespace engine
