#include "platform/render/Renderer.h"
#include "platform/render/gl/GlRenderDevice.h"

namespace engine {

// Lives beside the GL back end so that the renderer's own header stays free of GL.
std::unique_ptr<Renderer> Renderer::CreateGl() {
    std::unique_ptr<GlRenderDevice> device = GlRenderDevice::Create();
    if (!device) return nullptr;
    return std::make_unique<Renderer>(std::move(device));
}

} // namespace engine
