#pragma once
#include "platform/render/RenderDevice.h"

namespace engine {

// Draws nothing and counts what it would draw; meshes get ids so the front end
// treats them as uploaded. Bounds, culling, batching and camera maths run as
// in a windowed run, so headless results and statistics match.
class NullRenderDevice final : public RenderDevice {
public:
    const char* name() const override { return "null"; }
    bool IsNull() const override { return true; }
    void UploadMesh(const Mesh& mesh) override;
    void BeginFrame(int width, int height, const QualitySettings::Level& quality) override;
    void DrawView(const ViewPacket& view) override;
    void EndFrame() override {}
    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height, CaptureSource source) override;

private:
    std::uint32_t nextMeshId_ = 1;
    int width_ = 0, height_ = 0;
};

} // namespace engine
