/*
 * Multiplies volumes along a chain of parent groups and keeps that chain free of cycles. A change
 * of volume or parent makes the live services push their gains again, since a group does not know
 * which emitters use it.
 */
#include "platform/audio/AudioMixerGroup.h"

#include "platform/audio/AudioService.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Chains are short; this only stops a cycle that slipped in through data.
constexpr int MaxDepth = 64;
} // namespace

AudioMixerGroup::AudioMixerGroup(std::string name, AudioMixerGroup* parent) {
    SetName(std::move(name));
    SetParent(parent);
}

void AudioMixerGroup::SetVolume(float volume) {
    // A non-finite volume becomes full level, not silence.
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    AudioService::RefreshAllGains();
}

bool AudioMixerGroup::SetParent(AudioMixerGroup* parent) {
    int depth = 0;
    // The walk starts at the new parent itself, so passing this group is refused too. A null
    // parent skips the loop and detaches the group.
    for (const AudioMixerGroup* g = parent; g && depth < MaxDepth; g = g->Parent(), ++depth)
        if (g == this) {
            Log::Error("Mixer group \"" + name() + "\": \"" + parent->name() +
                       "\" cannot be its parent, it would route into itself");
            return false;
        }
    parent_ = parent;
    AudioService::RefreshAllGains();
    return true;
}

float AudioMixerGroup::EffectiveVolume() const {
    float v = 1.0f;
    int depth = 0;
    // A group at 0.5 under a parent at 0.8 yields 0.4.
    for (const AudioMixerGroup* g = this; g && depth < MaxDepth; g = g->Parent(), ++depth) v *= g->volume_;
    return v;
}

const AudioMixerGroup* AudioMixerGroup::Root() const {
    const AudioMixerGroup* g = this;
    for (int depth = 0; g->Parent() && depth < MaxDepth; ++depth) g = g->Parent();
    return g;
}

void AudioMixerGroup::Describe(FieldVisitor& v) {
    float volume = volume_;
    Visit(v, "volume", volume);
    if (v.IsReading()) SetVolume(volume);
    ObjectRef<AudioMixerGroup> parent = parent_;
    Visit(v, "parent", parent);
    if (v.IsReading() && parent.Get() != parent_.Get()) SetParent(parent.Get());
}

} // namespace engine
