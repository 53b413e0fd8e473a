/*
 * Stands in for a GPU: gives meshes ids on upload, adds up the draw calls of each view, and has no
 * pixels to read back.
 */
#include "platform/render/null/NullRenderDevice.h"

#include "platform/render/GpuReleaseQueue.h"
#include "platform/render/Mesh.h"

namespace engine {

void NullRenderDevice::UploadMesh(const Mesh& mesh) {
    Mesh::GpuState& g = mesh.gpu();
    // An id from another device means nothing here, so the mesh gets a new one; ids start at 1,
    // leaving 0 for none.
    if (g.device != serial() || g.id == 0) {
        g.device = serial();
        g.id = nextMeshId_++;
    }
}

void NullRenderDevice::BeginFrame(int width, int height, const QualitySettings::Level& quality) {
    (void)quality;
    width_ = width;
    height_ = height;
    // Nothing to free, but the queue must not keep this device's entries.
    std::vector<GpuReleaseQueue::Entry> released;
    GpuReleaseQueue::Take(serial(), released);
}

void NullRenderDevice::DrawView(const ViewPacket& view) {
    stats_.drawCalls += ColorDrawCalls(view);
    if (view.shadow.enabled) stats_.shadowDrawCalls += static_cast<int>(view.shadow.casters.size());
}

bool NullRenderDevice::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height, CaptureSource source) {
    (void)source;
    // Cleared so that a caller's earlier capture cannot pass for a new one.
    rgba.clear();
    width = height = 0;
    return false;
}

} // namespace engine
