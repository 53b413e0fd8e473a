#pragma once
#include "platform/core/Component.h"
#include "platform/math/Vector3.h"

namespace engine {

// Ears of the scene: put one on the main camera's object. It copies its object's
// world pose (and velocity, for doppler) to the audio service every frame. With
// several, the first one enabled is heard; the others warn once and wait.
class AudioListener : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "AudioListener"; }

    // Whether this one is the heard listener.
    bool IsHeard() const;

    // The listener's pause and volume, scene-wide (they live on the audio service,
    // so they hold with no listener component at all).
    static void SetPaused(bool paused);
    static bool IsPaused();
    static void SetVolume(float volume); // 0..1
    static float Volume();

    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    void Push(bool jump);

    Vector3 lastPosition_;
    bool warned_ = false;
};

} // namespace engine
