#pragma once
#include "platform/ui/UiRenderBackend.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace engine {

// Draws the UI's lists with Dear ImGui's OpenGL 3 renderer into the current
// framebuffer, over the 3D view, and keeps GL copies of sprite textures
// (uploaded again when a texture's pixels change, deleted when it is gone).
// Lives inside the UI system, which keeps its ImGui context current around it.
class GlUiBackend final : public UiRenderBackend {
public:
    GlUiBackend();
    ~GlUiBackend() override;

    void* TextureId(const std::shared_ptr<Texture2D>& texture) override;
    void BeginFrame(bool atlasChanged) override;
    void Render(ImDrawData* drawData) override;

private:
    struct Upload {
        std::weak_ptr<Texture2D> texture;
        std::uint32_t name = 0;
        std::uint32_t version = 0;
    };
    void DropDeadTextures();

    std::unordered_map<const Texture2D*, Upload> textures_;
    bool initialized_ = false;
    bool failed_ = false;
};

} // namespace engine
