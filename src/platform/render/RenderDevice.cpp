/*
 * Registers a device serial for the object's lifetime and counts the colour draws of a view.
 */
#include "platform/render/RenderDevice.h"

#include "platform/render/GpuReleaseQueue.h"

namespace engine {

RenderDevice::RenderDevice() : serial_(GpuReleaseQueue::RegisterDevice()) {}

RenderDevice::~RenderDevice() { GpuReleaseQueue::RetireDevice(serial_); }

int RenderDevice::ColorDrawCalls(const ViewPacket& view) {
    int n = view.clear == ClearFlags::Skybox ? 1 : 0;
    // One draw per batch: 3 opaque, 2 transparent and 1 particle batch with sky and flares make 8.
    n += static_cast<int>(view.opaque.size() + view.transparent.size() + view.particles.size());
    if (!view.flareVertices.empty()) ++n;
    return n;
}

} // namespace engine
