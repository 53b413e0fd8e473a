/*
 * Feeds the heard listener's pose and velocity to the main service. Each push first claims the
 * single listener slot, so a waiting listener takes over by itself once the owner has released it.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioService.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"

namespace engine {

bool AudioListener::IsHeard() const { return AudioService::Main().ListenerOwner() == this; }

void AudioListener::SetPaused(bool paused) { AudioService::Main().SetPaused(paused); }
bool AudioListener::IsPaused() { return AudioService::Main().IsPaused(); }
void AudioListener::SetVolume(float volume) { AudioService::Main().SetMasterVolume(volume); }
float AudioListener::Volume() { return AudioService::Main().MasterVolume(); }

void AudioListener::Push(bool jump) {
    AudioService& service = AudioService::Main();
    if (!service.ClaimListener(this)) {
        if (!warned_) {
            warned_ = true;
            Log::Warning(ToString() + ": another audio listener is already heard; this one waits until it is gone");
        }
        return;
    }
    const Vector3 p = transform().position();
    const float dt = Time::deltaTime();
    service.SetListenerPose(p, transform().rotation());
    // Moving 0.5 m in 0.02 s gives 25 m/s; after a jump lastPosition_ is out of date, so the
    // velocity is zero.
    service.SetListenerVelocity(jump || dt <= 0.0f ? Vector3::Zero() : (p - lastPosition_) / dt);
    lastPosition_ = p;
}

void AudioListener::OnEnable() { Push(true); }

void AudioListener::LateUpdate() {
    // Read before Push, which may claim the slot and make this true.
    const bool wasHeard = IsHeard();
    Push(!wasHeard);
}

void AudioListener::OnDisable() {
    AudioService& service = AudioService::Main();
    // A waiting listener must not reset the velocity of the heard one.
    if (service.ListenerOwner() != this) return;
    service.ReleaseListener(this);
    service.SetListenerVelocity(Vector3::Zero());
}

} // namespace engine
