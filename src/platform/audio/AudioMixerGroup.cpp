#include "platform/audio/AudioMixerGroup.h"

#include "platform/audio/AudioService.h"

#include <algorithm>
#include <cmath>

namespace engine {

void AudioMixerGroup::SetVolume(float volume) {
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    if (service_) service_->RefreshGains();
}

float AudioMixerGroup::EffectiveVolume() const {
    float v = 1.0f;
    // Depth is bounded: parents are fixed at creation, so no cycle can form.
    for (const AudioMixerGroup* g = this; g; g = g->parent_) v *= g->volume_;
    return v;
}

} // namespace engine
