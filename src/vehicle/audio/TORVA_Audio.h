#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reference.h"
#include "platform/core/Routine.h"
#include "platform/math/Vector3.h"
#include "vehicle/core/TORVA_Component.h"

#include <vector>

namespace engine {
struct Collision;
}

// The vehicle's sound: one record per kind of sound, each of whose sources is
// made on demand through TORVA_AudioSource under this component's object, and
// driven every frame from the car controller's snapshot: the layered engine
// with its start sound, turbo whine and blow-off; gear shifts and the reversing
// whine; brake squeal and the flat-tyre rumble; nitrous and exhaust pops; wind.
// Collisions and tyres going flat or being re-inflated play one-shots.
//
// A record without a clip (or with an empty list) is skipped, which is also
// what an empty layer slot or a missing record amounts to. Built from data, the
// component starts from the reset defaults (as if just added while authoring)
// and then takes the authored fields; added in code, it has the constructor
// defaults and Reset() gives it the settings asset's sound set.
class TORVA_Audio : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Audio"; }

    // One engine layer: an on-throttle and an off-throttle loop that cross-fade
    // with the fuel input, pitched by engine speed, faded in and out over a range.
    struct EngineSound {
        engine::ObjectRef<engine::AudioSource> audioSourceOn;  // made at run time
        engine::ObjectRef<engine::AudioClip> audioClipOn;
        engine::ObjectRef<engine::AudioSource> audioSourceOff; // made at run time
        engine::ObjectRef<engine::AudioClip> audioClipOff;
        engine::Vector3 localPosition{0.0f, 0.0f, 1.5f}; // of both sources, from this object
        float minPitch = 0.1f;     // at zero engine speed
        float maxPitch = 1.0f;     // at the car controller's maxEngineRPM
        float minRPM = 600.0f;     // rev/min: fade-in starts; must be below maxRPM
        float maxRPM = 8000.0f;    // rev/min: full volume, fade-out starts
        float minDistance = 10.0f; // m
        float maxDistance = 200.0f; // m
        float minVolume = 0.0f;    // at or below minRPM
        float maxVolume = 1.0f;    // at maxRPM

        void Describe(engine::FieldVisitor& v);
    };

    // A sound with one clip. Distances in metres.
    struct SingleClipSound {
        engine::ObjectRef<engine::AudioSource> audioSource; // made at run time
        engine::ObjectRef<engine::AudioClip> audioClips;
        engine::Vector3 localPosition;
        float minDistance = 10.0f;
        float maxDistance = 100.0f;
        float maxVolume = 1.0f;

        void Describe(engine::FieldVisitor& v);
    };
    // A sound that picks one of several clips.
    struct ClipListSound {
        engine::ObjectRef<engine::AudioSource> audioSource; // the latest one made
        std::vector<engine::ObjectRef<engine::AudioClip>> audioClips;
        engine::Vector3 localPosition;
        float minDistance = 10.0f;
        float maxDistance = 100.0f;
        float maxVolume = 1.0f;

        // Uniform over the whole list, repeats allowed; an empty entry gives null.
        engine::AudioClip* RandomClip() const;
        void Describe(engine::FieldVisitor& v);
    };

    struct EngineStart : SingleClipSound {
        EngineStart() { localPosition = {0.0f, 0.0f, 1.5f}; }
    };
    struct GearboxSound : ClipListSound {
        GearboxSound() {
            minDistance = 1.0f;
            maxDistance = 10.0f;
        }
    };
    struct CrashSound : ClipListSound {};
    struct ReverseSound : SingleClipSound {
        float minPitch = 0.8f; // standing or rolling forwards
        float maxPitch = 1.0f; // from 40 km/h backwards
        void Describe(engine::FieldVisitor& v);
    };
    struct WindSound : SingleClipSound {
        WindSound() { maxVolume = 0.1f; }
    };
    struct BrakeSound : SingleClipSound {
        BrakeSound() { maxVolume = 0.25f; }
    };
    struct NosSound : SingleClipSound {};
    struct TurboSound : SingleClipSound {
        TurboSound() { localPosition = {0.0f, 0.0f, 1.5f}; }
    };
    struct ExhaustFlameSound : ClipListSound {
        ExhaustFlameSound() { localPosition = {0.0f, -0.5f, -2.0f}; }
    };
    struct BlowSound : ClipListSound {
        BlowSound() {
            localPosition = {0.0f, 0.0f, -1.5f};
            minDistance = 1.0f;
            maxDistance = 20.0f;
            maxVolume = 0.2f;
        }
    };
    struct DeflateSound : SingleClipSound {
        DeflateSound() {
            localPosition = {0.0f, 0.0f, 1.0f};
            maxDistance = 20.0f;
        }
    };
    struct InflateSound : SingleClipSound {};
    struct FlatSound : SingleClipSound {};

    std::vector<EngineSound> engineSounds = std::vector<EngineSound>(4);
    EngineStart engineStart;
    GearboxSound gearboxSound;
    int lastGear = 0; // gear seen in the previous frame
    CrashSound crashSound;
    ReverseSound reverseSound;
    WindSound windSound;
    BrakeSound brakeSound;
    NosSound nosSound;
    TurboSound turboSound;
    ExhaustFlameSound exhaustFlameSound;
    BlowSound blowSound;
    DeflateSound wheelDeflateSound;
    InflateSound wheelInflateSound;
    FlatSound wheelFlatSound;
    // Every source under this object 0.1 s after start; later ones are not in it.
    std::vector<engine::ObjectRef<engine::AudioSource>> allAudioSources;
    // Own active flags of those sources' objects, saved on disable.
    std::vector<bool> audioStatesBeforeDisabling;

    // The per-frame routines, in the order the frame runs them.
    void Engine();
    void Gearbox();
    void Wheel();
    void Exhaust();
    void Others();

    // A collision of the vehicle's body began (forwarded by the root after damage
    // and particles); the crash grows with the impulse.
    void OnImpact(const engine::Collision& collision);
    // A tyre went flat / was re-inflated (forwarded by the root).
    void DeflateWheel();
    void InflateWheel();
    // Removes the engine layers' sources for good.
    void DisableEngineSounds();

    void Reload() override {}
    // The default sound set from the settings asset "TORVA_Settings".
    void Reset();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Describe(engine::FieldVisitor& v) override;

private:
    engine::Routine GetAllAudioSources();
    // Through the factory, owned by this object, at the record's local position.
    engine::AudioSource* Create(const engine::Vector3& localPosition, engine::AudioClip* clip, float minDistance,
                                float maxDistance, float volume, bool loop, bool playNow, bool destroyAfterFinished);

    // Set once alive or once built from data: later reads edit a live component.
    bool _authored = false;
    bool _warnedEmptyRange = false;
};
