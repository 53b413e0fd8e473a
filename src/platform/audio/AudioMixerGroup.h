#pragma once
#include <string>

namespace engine {

class AudioService;

// A named bus: its volume multiplies the gain of every source routed to it and
// to its sub-groups. Owned by the audio service; pointers stay valid for its life.
class AudioMixerGroup {
public:
    AudioMixerGroup(const AudioMixerGroup&) = delete;
    AudioMixerGroup& operator=(const AudioMixerGroup&) = delete;

    const std::string& Name() const { return name_; }
    // Linear 0..1, read back clamped.
    float Volume() const { return volume_; }
    void SetVolume(float volume);
    // Null only for the service's master group.
    AudioMixerGroup* Parent() const { return parent_; }
    // This group's volume times every ancestor's.
    float EffectiveVolume() const;

private:
    friend class AudioService;
    AudioMixerGroup(AudioService* service, std::string name, AudioMixerGroup* parent)
        : service_(service), name_(std::move(name)), parent_(parent) {}

    AudioService* service_;
    std::string name_;
    AudioMixerGroup* parent_;
    float volume_ = 1.0f;
};

} // namespace engine
