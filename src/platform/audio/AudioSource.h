#pragma once
#include "platform/audio/AudioEmitter.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/core/Component.h"
#include "platform/core/Reference.h"

#include <cstdint>
#include <string>

namespace engine {

class AudioClip;
class AudioMixerGroup;

// A sound on a SceneObject: follows the object's world position every frame
// (velocity from the movement, for doppler), plays on enable when asked to, and
// stops and gives back its voice when disabled or destroyed. Settings read back
// clamped, as the emitter keeps them.
class AudioSource : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "AudioSource"; }

    AudioSource();
    ~AudioSource() override;

    // Not owned; a live handle, so a destroyed clip just falls silent.
    void SetClip(AudioClip* clip);
    AudioClip* Clip() const { return emitter_.Clip(); }
    // Start playing each time the component is enabled (when it has a clip).
    void SetPlayOnAwake(bool play) { playOnAwake_ = play; }
    bool PlayOnAwake() const { return playOnAwake_; }

    void SetLoop(bool loop) { emitter_.SetLoop(loop); }
    bool Loop() const { return emitter_.Loop(); }
    void SetVolume(float volume) { emitter_.SetVolume(volume); } // 0..1
    float Volume() const { return emitter_.Volume(); }
    void SetPitch(float pitch) { emitter_.SetPitch(pitch); } // AudioEmitter::MinPitch..MaxPitch
    float Pitch() const { return emitter_.Pitch(); }
    void SetMinDistance(float metres) { emitter_.SetMinDistance(metres); }
    float MinDistance() const { return emitter_.MinDistance(); }
    void SetMaxDistance(float metres) { emitter_.SetMaxDistance(metres); }
    float MaxDistance() const { return emitter_.MaxDistance(); }
    void SetSpatialBlend(float blend) { emitter_.SetSpatialBlend(blend); } // 0 = 2D, 1 = 3D
    float SpatialBlend() const { return emitter_.SpatialBlend(); }
    void SetDopplerLevel(float level) { emitter_.SetDopplerLevel(level); }
    float DopplerLevel() const { return emitter_.DopplerLevel(); }
    void SetRolloffMode(AudioRolloffMode mode) { emitter_.SetRolloffMode(mode); }
    AudioRolloffMode RolloffMode() const { return emitter_.RolloffMode(); }
    void SetIgnoreListenerPause(bool ignore) { emitter_.SetIgnoreListenerPause(ignore); }
    bool IgnoreListenerPause() const { return emitter_.IgnoreListenerPause(); }
    void SetIgnoreListenerVolume(bool ignore) { emitter_.SetIgnoreListenerVolume(ignore); }
    bool IgnoreListenerVolume() const { return emitter_.IgnoreListenerVolume(); }
    // Null routes to the master group. Not owned.
    void SetOutputMixerGroup(AudioMixerGroup* group);
    AudioMixerGroup* OutputMixerGroup() const { return emitter_.MixerGroup(); }

    // Plays from the start at the object's current position; restarts when playing.
    // Does nothing while the component is not active and enabled.
    void Play();
    void Stop() { emitter_.Stop(); }
    void Pause() { emitter_.Pause(); }
    void UnPause() { emitter_.UnPause(); }
    bool IsPlaying() const { return emitter_.IsPlaying(); }
    float Time() const { return emitter_.Time(); } // seconds into the clip
    void SetTime(float seconds) { emitter_.SetTime(seconds); }

    AudioEmitter& Emitter() { return emitter_; }
    const AudioEmitter& Emitter() const { return emitter_; }

    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;
    // Authored settings, the clip as an asset reference ({"asset": "audio/Wind"}).
    void Describe(FieldVisitor& v) override;

private:
    void Follow(bool jump);

    // Read and written by every frame's follow step, which the step loop
    // enters through the component's flags just before these. The flags fill
    // the base class's last bytes, so with the emitter's packed state the
    // whole component takes four cache lines (see the end of the .cpp file).
    bool havePosition_ : 1 = false;
    // Set when the last follow found the object where it was the frame
    // before, with the transform's change version then: while that version
    // holds, the object (and every ancestor) has not moved, and following
    // again would write the same position and zero velocity. Taken only at
    // rest, so moving objects do not pay for reading it.
    bool atRest_ : 1 = false;
    bool playOnAwake_ : 1 = true;
    Vector3 lastPosition_;
    std::uint32_t restVersion_ = 0;
    AudioEmitter emitter_;
    // Authored references; scene loading may resolve them after Describe, so they live here.
    ObjectRef<AudioClip> clipField_;
    ObjectRef<AudioMixerGroup> groupField_;
};

} // namespace engine
