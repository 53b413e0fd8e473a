#pragma once
#include "platform/audio/AudioService.h"
#include "platform/audio/WavWriter.h"
#include "platform/core/EngineSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

// The audio service as a part of the frame: owns the service, installs it as the
// main one, and updates it after the late step (when sources and the listener
// have followed their objects). With the loopback device it can also write the
// mix to a WAV file, frame by frame, in step with the frame time.
class AudioSystem final : public EngineSystem {
public:
    explicit AudioSystem(const AudioServiceSettings& settings = {});
    ~AudioSystem() override;

    AudioService& Service() { return service_; }

    // Makes the audio component types known to scene loading by name and lets the
    // asset system load clips. Idempotent; the constructor does it too.
    static void RegisterTypes();

    // Loopback only: from the next frame on, renders each frame's share of samples
    // and appends it to `path` (stereo float, 16-bit or 32-bit float file).
    // False, with one error line, when the back end cannot render or the file cannot be written.
    bool StartCapture(const std::string& path, AudioSampleFormat format = AudioSampleFormat::Int16);
    void StopCapture();
    bool IsCapturing() const { return capture_.IsOpen(); }
    // Frames written since the capture started.
    long long CapturedFrames() const { return capturedFrames_; }

    void OnRender() override;
    int SystemOrder() const override { return 100; } // after cameras: the listener has followed its camera

private:
    AudioService service_;
    WavWriter capture_;
    std::vector<float> scratch_; // one chunk of interleaved stereo, sized once
    double pendingFrames_ = 0.0;
    long long capturedFrames_ = 0;
};

} // namespace engine
