#pragma once
#include "platform/core/Asset.h"
#include "platform/core/Reference.h"

#include <string>

namespace engine {

// A named bus: its volume multiplies the gain of every source routed to it and
// to its sub-groups. Groups are assets, so data can name them
// ({"asset": "audio/Vehicles"}: {"type": "AudioMixerGroup", "volume": 0.8, "parent": {"asset": ...}});
// code can also make them through the audio service. Sources hold live handles:
// a group that goes away routes its sources to the master group.
class AudioMixerGroup : public Asset {
public:
    static constexpr const char* TypeNameStatic() { return "AudioMixerGroup"; }
    const char* TypeName() const override { return TypeNameStatic(); }

    AudioMixerGroup() = default;
    explicit AudioMixerGroup(std::string name, AudioMixerGroup* parent = nullptr);

    const std::string& Name() const { return name(); }
    // Linear 0..1, read back clamped. Takes effect on playing sources at once.
    float Volume() const { return volume_; }
    void SetVolume(float volume);
    // Not owned. Refused (false, one error line) when it would make a cycle.
    bool SetParent(AudioMixerGroup* parent);
    AudioMixerGroup* Parent() const { return parent_.Get(); }
    // This group's volume times every ancestor's.
    float EffectiveVolume() const;
    // The top of this group's chain (itself when it has no parent).
    const AudioMixerGroup* Root() const;

    void Describe(FieldVisitor& v) override;

private:
    float volume_ = 1.0f;
    ObjectRef<AudioMixerGroup> parent_;
};

} // namespace engine
