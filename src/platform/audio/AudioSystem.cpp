/*
 * Ties the audio service to the frame loop and, on the loopback device, streams its mix into a WAV
 * file. Each frame the service is updated first; an open capture then turns the frame time into a
 * whole number of sample frames, renders them through one scratch buffer and hands them to the
 * writer. Whether the writer is open is the only capture state, so a failed write ends the capture
 * simply by closing it.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioHighPassFilter.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioLowPassFilter.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/core/Asset.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"

#include <algorithm>

namespace engine {
namespace {
constexpr int ChunkFrames = 4096;
}

void AudioSystem::RegisterTypes() {
    ComponentTypes::Of<AudioSource>();
    ComponentTypes::Of<AudioListener>();
    ComponentTypes::Of<AudioLowPassFilter>();
    ComponentTypes::Of<AudioHighPassFilter>();
    AudioClip::RegisterLoaders();
    // The look-up keeps a second call from registering the asset type again.
    if (!AssetTypes::Find(AudioMixerGroup::TypeNameStatic())) AssetTypes::Register<AudioMixerGroup>();
}

AudioSystem::AudioSystem(const AudioServiceSettings& settings) : service_(settings) {
    RegisterTypes();
    AudioService::SetMain(&service_);
}

AudioSystem::~AudioSystem() {
    StopCapture();
    // Another service may have been installed since, and that one must stay.
    if (&AudioService::Main() == &service_) AudioService::SetMain(nullptr);
}

bool AudioSystem::StartCapture(const std::string& path, AudioSampleFormat format) {
    StopCapture();
    if (service_.Backend() != AudioBackend::Loopback) {
        Log::Error("Audio capture to \"" + path + "\" needs the loopback device; the " +
                   AudioBackendName(service_.Backend()) + " back end cannot render");
        return false;
    }
    // Two channels, because Render produces interleaved stereo.
    if (!capture_.Open(path, 2, service_.SampleRate(), format)) return false;
    scratch_.assign(static_cast<std::size_t>(ChunkFrames) * 2, 0.0f);
    pendingFrames_ = 0.0;
    capturedFrames_ = 0;
    return true;
}

void AudioSystem::StopCapture() { capture_.Close(); }

void AudioSystem::OnRender() {
    service_.Update(Time::unscaledDeltaTime());
    if (!capture_.IsOpen()) return;
    // Carry the fraction so a 1/60 s frame at 44.1 kHz averages exactly 735 frames.
    pendingFrames_ += static_cast<double>(Time::unscaledDeltaTime()) * service_.SampleRate();
    // At 48 kHz a 0.0101 s frame is 484.8 frames: 484 are rendered and 0.8 is carried, so the next
    // such frame has 485.6 and renders 485.
    long long frames = static_cast<long long>(pendingFrames_);
    pendingFrames_ -= static_cast<double>(frames);
    // A long frame goes out in pieces that fit the scratch buffer: 11025 frames become 4096, 4096
    // and 2833.
    while (frames > 0) {
        const int n = static_cast<int>(std::min<long long>(frames, ChunkFrames));
        service_.Render(scratch_.data(), n);
        if (!capture_.Write(scratch_.data(), n)) {
            capture_.Close(); // the write already logged; one line, not one per frame
            return;
        }
        frames -= n;
        capturedFrames_ += n;
    }
}

} // namespace engine
