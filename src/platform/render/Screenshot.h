#pragma once
#include "platform/render/RenderPacket.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Renderer;

// PNG files of frames, for --screenshot runs and for tests that look at pixels.
class Screenshot {
public:
    // Writes RGBA8 pixels, rows top-down. Bad sizes or an unwritable path get one
    // error line naming the file, and false.
    static bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height);
    // The renderer's last frame to `path`: by default what the window shows
    // (UI included; call it before the window is presented). False, with an
    // error line, headless or on failure.
    static bool Capture(Renderer& renderer, const std::string& path, CaptureSource source = CaptureSource::Window);
    // Reads a PNG back as RGBA8, rows top-down; false when it cannot be read.
    static bool ReadPng(const std::string& path, std::vector<std::uint8_t>& rgba, int& width, int& height);
};

} // namespace engine
