/*
 * Fills a width by height buffer with opaque RGBA pixels, rows from y = 0, and returns the PNG
 * writer's own result, so a caller can assert on it.
 */
#include "platform/render/Screenshot.h"

#include <filesystem>
#include <vector>

// A small test image file (a red/green checker), written with the screenshot writer.
bool WriteTestPng(const std::filesystem::path& path, int width, int height) {
    // Widened before multiplying, so the product is not computed in int.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool red = (x + y) % 2 == 0;
            p[0] = red ? 255 : 0;
            p[1] = red ? 0 : 255;
            p[2] = 0;
            p[3] = 255;
        }
    return engine::Screenshot::WritePng(path.string(), rgba, width, height);
}
