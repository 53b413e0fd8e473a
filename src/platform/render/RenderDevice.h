#pragma once
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderPacket.h"

#include <cstdint>
#include <vector>

namespace engine {

class Mesh;
class Texture2D;

// A drawing back end: GL 3.3 core, or the null twin for headless runs. The
// renderer (front end) does culling, sorting and batching; a back end turns
// the prepared packets into draw calls and owns the GPU copies of meshes and
// textures. Main thread only.
class RenderDevice {
public:
    RenderDevice();
    virtual ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    virtual const char* name() const = 0;
    virtual bool IsNull() const = 0;
    // Distinguishes this device's ids from another's (meshes remember which device holds them).
    std::uint32_t serial() const { return serial_; }

    // Copies a checked mesh (Mesh::Validate passed) to the GPU, reusing its
    // buffers when the data fits. Sets mesh.gpu().device and .id.
    virtual void UploadMesh(const Mesh& mesh) = 0;

    // Frame of width x height pixels with the given quality (anti-aliasing, shadow map size).
    virtual void BeginFrame(int width, int height, const QualitySettings::Level& quality) = 0;
    virtual void DrawView(const ViewPacket& view) = 0;
    // Resolves the frame into the window's framebuffer; the caller presents it.
    virtual void EndFrame() = 0;
    // Waits until the device has carried out everything issued (benchmarks).
    virtual void Finish() {}

    // The last finished frame as RGBA8, rows from the bottom up. False when there is none.
    virtual bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height, CaptureSource source) = 0;

    // Counters of the current or last frame.
    FrameStats& stats() { return stats_; }
    const FrameStats& stats() const { return stats_; }

protected:
    // Draw calls a packet costs, the same on every back end so headless runs report
    // what a windowed run would draw.
    static int ColorDrawCalls(const ViewPacket& view);

    FrameStats stats_;

private:
    std::uint32_t serial_;
};

} // namespace engine
