// A warmed-up audio frame allocates nothing: sources changing every frame, the
// service update and the loopback render included.
#include "AudioTestUtil.h"
#include "support/AllocationCounter.h"

#include "platform/audio/AudioEmitter.h"
#include "platform/audio/AudioService.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;

namespace {

// Counts the heap allocations of a busy audio frame: 64 sources change pitch, volume and place,
// the listener moves and turns, and the service updates and renders. The same frame runs 120 times
// to warm up and 120 more under the counter, which must stay at zero.
TEST(AudioNoAllocation, AFrameOfChangingSourcesAllocatesNothing) {
    AudioServiceSettings s;
    s.backend = AudioBackend::Loopback;
    s.voiceCount = 64;
    AudioService service(s);
    AudioClip* clip = audiotest::Sine(220.0f, 1.0f);
    std::vector<std::unique_ptr<AudioEmitter>> emitters;
    for (int i = 0; i < 64; ++i) {
        emitters.push_back(std::make_unique<AudioEmitter>(&service));
        AudioEmitter& e = *emitters.back();
        e.SetClip(clip);
        e.SetLoop(true);
        e.SetSpatialBlend(i % 8 == 0 ? 0.5f : 1.0f); // some part-way, which re-places them every frame
        e.SetMinDistance(2.0f);
        e.SetLowPass(i % 2 ? 3000.0f : 22000.0f);
        e.Play();
    }
    // Room for one frame of stereo, 735 x 2 floats, is set aside once; rendering into a caller's
    // buffer avoids the vector that the other form of Render returns.
    std::vector<float> mix(735 * 2);
    auto frame = [&](int f) {
        for (int i = 0; i < 64; ++i) {
            AudioEmitter& e = *emitters[i];
            // Pitch runs from 0.8 to 1.29 and volume from 0.2 to 0.79, so the values really differ
            // from frame to frame and no clamp flattens them.
            e.SetPitch(0.8f + 0.01f * ((f + i) % 50));
            e.SetVolume(0.2f + 0.01f * ((f * 3 + i) % 60));
            e.SetPosition(Vector3(float(i % 8) - 4.0f, 0.0f, 2.0f + 0.1f * float(f % 30)));
            e.SetVelocity(Vector3(0.0f, 0.0f, 3.0f));
        }
        service.SetListenerPose(Vector3(0.0f, 0.0f, 0.01f * f), Quaternion::Euler(0.0f, float(f % 360), 0.0f));
        service.Update(1.0f / 60.0f);
        service.Render(mix.data(), 735);
    };
    for (int f = 0; f < 120; ++f) frame(f); // the mixer's own pools fill during warm-up
    testsupport::AllocationScope scope;
    for (int f = 120; f < 240; ++f) frame(f);
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace
