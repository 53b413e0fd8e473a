// CPU cost of one 60 Hz audio frame on the loopback device: 64 playing 3D sources
// whose pitch, volume and position change every frame, the service update, and
// mixing the frame's 735 samples. Peers in the same run: the same sources left
// alone, and mixing with nothing playing.
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEmitter.h"
#include "platform/audio/AudioService.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace engine;

namespace {

constexpr int Frames = 735; // 1/60 s at 44.1 kHz

struct Rig {
    explicit Rig(int sources) {
        AudioServiceSettings s;
        s.backend = AudioBackend::Loopback;
        s.voiceCount = 64;
        service = std::make_unique<AudioService>(s);
        std::vector<float> tone(44100);
        for (int i = 0; i < 44100; ++i) tone[i] = 0.3f * std::sin(2.0 * M_PI * 220.0 * i / 44100.0);
        clip = AudioClip::FromSamples("tone", std::move(tone), 1, 44100);
        for (int i = 0; i < sources; ++i) {
            emitters.push_back(std::make_unique<AudioEmitter>(service.get()));
            AudioEmitter& e = *emitters.back();
            e.SetClip(clip.get());
            e.SetLoop(true);
            e.SetSpatialBlend(1.0f);
            e.SetMinDistance(2.0f);
            e.SetMaxDistance(100.0f);
            e.SetPosition(Vector3(float(i % 8) * 2.0f - 8.0f, 0.0f, float(i / 8) * 2.0f + 1.0f));
            e.Play();
        }
        mix.resize(Frames * 2);
    }
    void Change(int f) {
        for (std::size_t i = 0; i < emitters.size(); ++i) {
            AudioEmitter& e = *emitters[i];
            e.SetPitch(0.8f + 0.01f * float((f + i) % 60));
            e.SetVolume(0.2f + 0.01f * float((3 * f + i) % 70));
            e.SetPosition(Vector3(float(i % 8) * 2.0f - 8.0f, 0.0f, float(i / 8) * 2.0f + 1.0f + 0.05f * (f % 40)));
            e.SetVelocity(Vector3(0.0f, 0.0f, 3.0f));
        }
    }
    void Frame() {
        service->Update(1.0f / 60.0f);
        service->Render(mix.data(), Frames);
    }

    std::unique_ptr<AudioService> service;
    std::unique_ptr<AudioClip> clip;
    std::vector<std::unique_ptr<AudioEmitter>> emitters;
    std::vector<float> mix;
};

void BM_Frame64SourcesChanging(benchmark::State& state) {
    Rig rig(64);
    int f = 0;
    for (auto _ : state) {
        rig.Change(f++);
        rig.Frame();
        benchmark::DoNotOptimize(rig.mix.data());
    }
    state.SetLabel("per 1/60 s frame");
}
BENCHMARK(BM_Frame64SourcesChanging)->Unit(benchmark::kMicrosecond);

void BM_Frame64SourcesSteady(benchmark::State& state) {
    Rig rig(64);
    for (auto _ : state) {
        rig.Frame();
        benchmark::DoNotOptimize(rig.mix.data());
    }
}
BENCHMARK(BM_Frame64SourcesSteady)->Unit(benchmark::kMicrosecond);

void BM_FrameSilent(benchmark::State& state) {
    Rig rig(0);
    for (auto _ : state) {
        rig.Frame();
        benchmark::DoNotOptimize(rig.mix.data());
    }
}
BENCHMARK(BM_FrameSilent)->Unit(benchmark::kMicrosecond);

// Only the per-frame calls of the service side, without mixing.
void BM_Update64SourcesChanging(benchmark::State& state) {
    Rig rig(64);
    int f = 0;
    for (auto _ : state) {
        rig.Change(f++);
        rig.service->Update(1.0f / 60.0f);
        if (f % 60 == 0) rig.service->Render(rig.mix.data(), Frames); // keep the mixer's queues drained
    }
}
BENCHMARK(BM_Update64SourcesChanging)->Unit(benchmark::kMicrosecond);

} // namespace
