#pragma once
#include <string>

namespace engine {
class AudioClip;
class AudioMixerGroup;
class AudioSource;
class SceneObject;
} // namespace engine

// Every vehicle sound is made here, so all of them share one container per
// owner, the same 3D settings and the same doppler level. Stateless: all
// operations are static.
class TORVA_AudioSource {
public:
    TORVA_AudioSource() = default;

    // One new object named `audioName` under the "All Audio Sources" container of
    // `go` (made on first use), placed at `go`'s world pose, with one configured
    // source on it. Distances in metres, volume 0..1. Both distances exactly 0
    // make a 2D source, anything else a fully 3D one. `playNow` also makes it play
    // on every enable; `destroyAfterFinished` removes the object after the clip's
    // length (at once without a clip). Returns the source, doomed or not; null
    // only without an owner. `audioMixer` may be null (the master route).
    static engine::AudioSource* NewAudioSource(engine::AudioMixerGroup* audioMixer, engine::SceneObject* go,
                                               const std::string& audioName, float minDistance, float maxDistance,
                                               float volume, engine::AudioClip* audioClip, bool loop, bool playNow,
                                               bool destroyAfterFinished);
    // The same on the default route; every vehicle sound uses this one.
    static engine::AudioSource* NewAudioSource(engine::SceneObject* go, const std::string& audioName,
                                               float minDistance, float maxDistance, float volume,
                                               engine::AudioClip* audioClip, bool loop, bool playNow,
                                               bool destroyAfterFinished);

    // Filters on the source's object; a null source is ignored. `freq` in Hz,
    // `level` the high-pass resonance Q.
    static void NewHighPassFilter(engine::AudioSource* source, float freq, int level);
    static void NewLowPassFilter(engine::AudioSource* source, float freq);

    // Name of the container under each owner.
    static constexpr const char* kContainerName = "All Audio Sources";
};
