#pragma once
#include <memory>

struct ImDrawData;

namespace engine {

class Texture2D;

// Where the UI's draw lists end up: a GL back end in a window, nothing headless.
// Everything up to the finished draw lists runs the same either way.
class UiRenderBackend {
public:
    virtual ~UiRenderBackend() = default;
    // The id draw commands carry for a texture (uploaded as needed). Null when
    // the texture cannot be used.
    virtual void* TextureId(const std::shared_ptr<Texture2D>& texture) = 0;
    // Before each UI frame; `atlasChanged` after the font atlas was rebuilt.
    virtual void BeginFrame(bool atlasChanged) = 0;
    // Draws the finished lists over what is in the framebuffer.
    virtual void Render(ImDrawData* drawData) = 0;
};

// The OpenGL 3.3 back end on the current GL context (the window's); null,
// with an error line, when there is no usable context.
std::unique_ptr<UiRenderBackend> CreateGlUiBackend();

} // namespace engine
