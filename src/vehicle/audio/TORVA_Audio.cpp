/*
 * Gives a car its sounds by reading the controller's state in Update and steering audio sources
 * that are made when first needed. Continuous sounds are mostly loops created at volume 0 whose
 * volume, and for some pitch, then follow the car; shifts, crashes and tyre changes get a source
 * of their own that destroys itself when finished. Each sound record holds clips, settings and the
 * reference to its source, and an empty reference is what triggers creation. Shortly after Start
 * the existing sources are listed, so that OnDisable can switch them off and OnEnable can give
 * back their earlier state.
 */
#include "vehicle/audio/TORVA_Audio.h"

#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/physics/Collision.h"
#include "platform/physics/WheelCollider.h"
#include "vehicle/audio/TORVA_AudioSource.h"
#include "vehicle/core/TORVA_Axle.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Engine.h"
#include "vehicle/core/TORVA_Exhausts.h"
#include "vehicle/core/TORVA_Nos.h"
#include "vehicle/core/TORVA_OtherAddons.h"
#include "vehicle/core/TORVA_Settings.h"
#include "vehicle/core/TORVA_WheelCollider.h"

#include <algorithm>
#include <cmath>
#include <string>

using engine::Mathf::Clamp01;

namespace {

// Lives as long as the program, so NameOf can return a reference even when there is no clip.
const std::string kNoName;

const std::string& NameOf(const engine::AudioClip* clip) { return clip ? clip->name() : kNoName; }

// A source hands every volume and pitch write to its voice, the pitch with its
// doppler shift worked out again. Most of these sounds keep their value over
// many frames (the reversing whine while driving forwards, the brake squeal
// off the brake), so only a change is written.
void SetVolume(engine::AudioSource& source, float volume) {
    if (source.Volume() != volume) source.SetVolume(volume);
}
void SetPitch(engine::AudioSource& source, float pitch) {
    if (source.Pitch() != pitch) source.SetPitch(pitch);
}
// The volume a source keeps for a requested one.
float StoredVolume(float volume) { return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f; }

// The pops follow the first exhaust of the add-on's list alone. False when
// there is no first exhaust (or the add-on cannot list its exhausts).
template <class E>
bool FirstExhaustPopping(E& exhausts, bool& popping) {
    // Decided at compile time: an add-on type without an Exhaust() list still compiles and takes
    // the other branch, which reports no exhaust.
    if constexpr (requires(E& e) { e.Exhaust(); }) {
        const auto& list = exhausts.Exhaust();
        if (list.empty()) return false;
        const auto& first = list.front();
        // An empty first slot counts as having no exhaust; later entries are not tried.
        if (!first) return false;
        popping = first->popping;
        return true;
    } else {
        (void)exhausts;
        (void)popping;
        return false;
    }
}

} // namespace

// ---- records ----

void TORVA_Audio::EngineSound::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    // The quoted names are how a visitor tells the fields apart, so they have to stay the same for
    // existing data to find its field.
    Visit(v, "audioSourceOn", audioSourceOn);
    Visit(v, "audioClipOn", audioClipOn);
    Visit(v, "audioSourceOff", audioSourceOff);
    Visit(v, "audioClipOff", audioClipOff);
    Visit(v, "localPosition", localPosition);
    Visit(v, "minPitch", minPitch);
    Visit(v, "maxPitch", maxPitch);
    Visit(v, "minRPM", minRPM);
    Visit(v, "maxRPM", maxRPM);
    Visit(v, "minDistance", minDistance);
    Visit(v, "maxDistance", maxDistance);
    Visit(v, "minVolume", minVolume);
    Visit(v, "maxVolume", maxVolume);
}

void TORVA_Audio::SingleClipSound::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "audioSource", audioSource);
    Visit(v, "audioClips", audioClips);
    Visit(v, "localPosition", localPosition);
    Visit(v, "minDistance", minDistance);
    Visit(v, "maxDistance", maxDistance);
    Visit(v, "maxVolume", maxVolume);
}

void TORVA_Audio::ReverseSound::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "audioSource", audioSource);
    Visit(v, "audioClips", audioClips);
    Visit(v, "localPosition", localPosition);
    Visit(v, "minDistance", minDistance);
    Visit(v, "maxDistance", maxDistance);
    Visit(v, "minPitch", minPitch);
    Visit(v, "maxPitch", maxPitch);
    Visit(v, "maxVolume", maxVolume);
}

void TORVA_Audio::ClipListSound::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "audioSource", audioSource);
    Visit(v, "audioClips", audioClips);
    Visit(v, "localPosition", localPosition);
    Visit(v, "minDistance", minDistance);
    Visit(v, "maxDistance", maxDistance);
    Visit(v, "maxVolume", maxVolume);
}

engine::AudioClip* TORVA_Audio::ClipListSound::RandomClip() const {
    if (audioClips.empty()) return nullptr;
    // Relies on Range leaving out its upper end: with three clips the index is 0, 1 or 2. The
    // chosen slot may itself be empty, so callers can get null from a list that is not.
    const int i = engine::Random::Range(0, static_cast<int>(audioClips.size()));
    return audioClips[static_cast<std::size_t>(i)].Get();
}

// ---- life steps ----

void TORVA_Audio::Awake() {
    // From here on a read through Describe no longer starts with Reset(), which would replace the
    // records of a running car and lose the references to their sources.
    _authored = true;
    TORVA_Component::Awake();
}

void TORVA_Audio::Start() { StartRoutine(GetAllAudioSources()); }

engine::Routine TORVA_Audio::GetAllAudioSources() {
    // The loops of the first frames exist by then.
    co_await engine::WaitForSeconds{0.1f};
    // The list is a snapshot. A source made later is not in it, and one that has gone since is
    // skipped by the null checks in OnDisable and OnEnable.
    allAudioSources.clear();
    for (engine::AudioSource* source : GetComponentsInChildren<engine::AudioSource>(true))
        allAudioSources.emplace_back(source);
}

void TORVA_Audio::OnDisable() {
    TORVA_Component::OnDisable();
    audioStatesBeforeDisabling.clear();
    // Runs parallel to allAudioSources by index; a source that no longer exists keeps its false.
    if (!allAudioSources.empty()) audioStatesBeforeDisabling.assign(allAudioSources.size(), false);
    for (std::size_t i = 0; i < allAudioSources.size(); ++i) {
        engine::AudioSource* source = allAudioSources[i].Get();
        if (!source) continue;
        // The state has to be read before the switch-off on the next line, or false would be saved
        // for every source.
        audioStatesBeforeDisabling[i] = source->sceneObject().activeSelf();
        source->sceneObject().SetActive(false);
    }
}

void TORVA_Audio::OnEnable() {
    TORVA_Component::OnEnable();
    // Only a state saved for this very list can be given back.
    if (allAudioSources.empty() || allAudioSources.size() != audioStatesBeforeDisabling.size()) return;
    // When the car is disabled before the list is filled, the saved states are empty, so the size
    // check above has already returned and the sources stay as they are.
    for (std::size_t i = 0; i < allAudioSources.size(); ++i)
        if (engine::AudioSource* source = allAudioSources[i].Get())
            source->sceneObject().SetActive(audioStatesBeforeDisabling[i]);
}

void TORVA_Audio::Update() {
    // Each step checks for the parts it needs and returns by itself, so a car without a gearbox,
    // say, still gets its wheel and wind sounds.
    Engine();
    Gearbox();
    Wheel();
    Exhaust();
    Others();
}

engine::AudioSource* TORVA_Audio::Create(const engine::Vector3& localPosition, engine::AudioClip* clip,
                                         float minDistance, float maxDistance, float volume, bool loop, bool playNow,
                                         bool destroyAfterFinished) {
    engine::AudioSource* source = TORVA_AudioSource::NewAudioSource(
        &sceneObject(), NameOf(clip), minDistance, maxDistance, volume, clip, loop, playNow, destroyAfterFinished);
    // The source may come back null. A caller that keeps the result in a record then finds the
    // reference still empty and can try again.
    if (source) source->transform().SetLocalPosition(localPosition);
    return source;
}

// ---- engine ----

void TORVA_Audio::Engine() {
    TORVA_CarController* car = CarController();
    if (!car) return;
    TORVA_Engine* eng = car->Engine();
    if (!eng) return;

    if (engine::AudioClip* clip = engineStart.audioClips.Get()) {
        // Made ahead of the first start without playing, and kept for later starts. The check
        // below it plays the clip only while the engine is cranking.
        if (!engineStart.audioSource)
            engineStart.audioSource = Create(engineStart.localPosition, clip, engineStart.minDistance,
                                             engineStart.maxDistance, engineStart.maxVolume, false, false, false);
        // Cranking longer than the clip starts it again.
        if (engine::AudioSource* s = engineStart.audioSource.Get(); s && !s->IsPlaying() && eng->engineStarting)
            s->Play();
    }

    const float r = car->engineRPM;
    const float R = car->maxEngineRPM;
    // Every layer follows the same engine-wide ratio; without a rev range the
    // engine reads as at the top of it whenever it turns.
    const float revs = R > 0.0f ? Clamp01(r / R) : (r > 0.0f ? 1.0f : 0.0f);
    const float fuel = car->fuelInput_V;
    // Each loop's source is looked up once per frame: made on first need,
    // started again whenever it is not playing.
    auto loop = [&](const EngineSound& layer, engine::ObjectRef<engine::AudioSource>& source,
                    const engine::ObjectRef<engine::AudioClip>& clip) {
        engine::AudioSource* s = source.Get();
        if (!s && clip) {
            // Created at volume 0, so the loop cannot be heard before the layer's first real
            // volume is written further down.
            s = Create(layer.localPosition, clip.Get(), layer.minDistance, layer.maxDistance, 0.0f, true, false, false);
            source = s;
        }
        if (s && !s->IsPlaying()) s->Play();
        return s;
    };
    for (EngineSound& layer : engineSounds) {
        engine::AudioSource* on = loop(layer, layer.audioSourceOn, layer.audioClipOn);
        engine::AudioSource* off = loop(layer, layer.audioSourceOff, layer.audioClipOff);
        // A layer needs both loops. One that was made here without its partner stays at its
        // starting volume of 0.
        if (!on || !off) continue;

        // Pitch follows the whole engine range, not the layer's own. With pitches 0.85 to 1.65 and
        // a maximum of 8000 rpm, 4000 rpm gives revs 0.5 and a pitch of 1.25 in any layer.
        SetPitch(*on, layer.minPitch + (layer.maxPitch - layer.minPitch) * revs);
        const float width = layer.maxRPM - layer.minRPM;
        float volume = 0.0f;
        if (width > 0.0f) {
            // Volume climbs across the layer's range, then fades over the same width above it. For
            // 2000 to 6000 rpm with volumes 0 to 0.65: 4000 rpm gives 0.325, 6000 gives 0.65, 7000
            // gives 0.65 * 0.75 = 0.4875, and from 10000 on it is silent. Below minRPM it stays at
            // minVolume.
            const float v = layer.minVolume + (layer.maxVolume - layer.minVolume) * Clamp01((r - layer.minRPM) / width);
            volume = r < layer.maxRPM ? v : v * (1.0f - Clamp01((r - layer.maxRPM) / width));
        } else if (!_warnedEmptyRange) {
            // An empty range has no fade to follow: the layer stays silent.
            _warnedEmptyRange = true;
            // The flag belongs to the component, not the layer, so several empty ranges give one
            // warning between them.
            engine::Log::Warning(ToString() + ": an engine layer's minRPM is not below its maxRPM; the layer is kept silent.");
        }
        // Both loops take the layer's pitch and volume, the volume split by the
        // fuel input between them: each source gets one write of each.
        SetPitch(*off, on->Pitch());
        // Limited before the split, so that the two shares add up to a volume one source could
        // have. A volume of 1.3 at fuel 0.5 gives 0.5 and 0.5, not 0.65 twice.
        const float layerVolume = StoredVolume(volume);
        SetVolume(*on, layerVolume * fuel);
        SetVolume(*off, layerVolume * (1.0f - fuel));
    }

    if (engine::AudioClip* clip = turboSound.audioClips.Get()) {
        if (engine::AudioSource* s = turboSound.audioSource.Get()) {
            // A maximum of 0 reads as no boost instead of dividing by zero. Otherwise the share
            // counts: 15 psi out of 30 plays at half of maxVolume.
            const float boost = eng->maxTurboChargePsi > 0.0f ? Clamp01(eng->turboChargePsi / eng->maxTurboChargePsi) : 0.0f;
            SetVolume(*s, turboSound.maxVolume * boost);
        } else {
            turboSound.audioSource = Create(turboSound.localPosition, clip, turboSound.minDistance,
                                            turboSound.maxDistance, 0.0f, true, true, false);
        }
    }

    if (!blowSound.audioClips.empty()) {
        if (!blowSound.audioSource) {
            blowSound.audioSource = Create(blowSound.localPosition, blowSound.audioClips.front().Get(),
                                           blowSound.minDistance, blowSound.maxDistance, blowSound.maxVolume, false,
                                           false, false);
            // The new source waits for the next frame to play. This return leaves Engine()
            // altogether, so a sound added after this block would miss that frame.
            return;
        }
        engine::AudioSource* s = blowSound.audioSource.Get();
        // While the blow-out lasts, another random clip starts only once the one before it has
        // ended.
        if (eng->turboBlowOut && !s->IsPlaying()) {
            s->SetClip(blowSound.RandomClip());
            s->Play();
        }
    }
}

// ---- gearbox ----

void TORVA_Audio::Gearbox() {
    TORVA_CarController* car = CarController();
    if (!car || !car->Gearbox()) return;

    if (!gearboxSound.audioClips.empty()) {
        if (lastGear != car->currentGear) {
            // A fresh source per shift that destroys itself when done: quick shifts overlap
            // instead of cutting each other off, and the record refers to the latest one.
            gearboxSound.audioSource = Create(gearboxSound.localPosition, gearboxSound.RandomClip(),
                                              gearboxSound.minDistance, gearboxSound.maxDistance,
                                              gearboxSound.maxVolume, false, true, true);
        }
        // Stored after the comparison, or no shift would be noticed. It is followed only while
        // there are clips to play.
        lastGear = car->currentGear;
    }

    if (engine::AudioClip* clip = reverseSound.audioClips.Get()) {
        if (engine::AudioSource* s = reverseSound.audioSource.Get()) {
            // Backward speed alone, whatever the gear: full at 40 km/h backwards.
            const float t = Clamp01(car->speed / -40.0f);
            // At 10 km/h backwards t is 0.25, which gives a quarter of maxVolume and a pitch a
            // quarter of the way up. At a standstill or driving forwards t is 0 and the loop runs
            // on unheard.
            SetVolume(*s, t * reverseSound.maxVolume);
            SetPitch(*s, reverseSound.minPitch + (reverseSound.maxPitch - reverseSound.minPitch) * t);
        } else {
            reverseSound.audioSource = Create(reverseSound.localPosition, clip, reverseSound.minDistance,
                                              reverseSound.maxDistance, 0.0f, true, true, false);
        }
    }
}

// ---- wheels ----

void TORVA_Audio::Wheel() {
    TORVA_CarController* car = CarController();
    if (!car) return;
    const auto& wheels = car->AllWheelColliders();
    if (wheels.empty()) return;

    // A clip without length is treated like no clip at all.
    if (engine::AudioClip* clip = brakeSound.audioClips.Get(); clip && clip->Length() > 0.0f) {
        if (!brakeSound.audioSource)
            brakeSound.audioSource = Create(brakeSound.localPosition, clip, brakeSound.minDistance,
                                            brakeSound.maxDistance, 0.0f, true, true, false);
        // The front axle alone speaks for the car's braking. Without it, or with one of its wheels
        // missing, the loop keeps the volume it had.
        TORVA_Axle* front = car->FrontAxle();
        TORVA_WheelCollider* left = front ? front->leftWheelCollider.Get() : nullptr;
        TORVA_WheelCollider* right = front ? front->rightWheelCollider.Get() : nullptr;
        engine::AudioSource* s = brakeSound.audioSource.Get();
        if (left && right && s) {
            const engine::WheelCollider* l = left->WheelCollider();
            const engine::WheelCollider* rw = right->WheelCollider();
            // A wheel whose collider is not there adds nothing to either sum.
            const float torque = (l ? l->brakeTorque() : 0.0f) + (rw ? rw->brakeTorque() : 0.0f);
            const float rpm = (l ? l->rpm() : 0.0f) + (rw ? rw->rpm() : 0.0f);
            // Each wheel of the axle takes half of maxBrakeTorque at full brake, so
            // the pair's sum is measured against the axle's whole torque.
            const float b = front->maxBrakeTorque > 0.0f ? Clamp01(torque / front->maxBrakeTorque) : 0.0f;
            // Half the sum is the average wheel speed, and 50 rpm is enough for full squeal. Full
            // brake at an average of 25 rpm gives b = 1 and w = 0.5, so half of maxVolume. Locked
            // wheels give 0, and so does a negative sum.
            const float w = Clamp01(rpm * 0.5f / 50.0f);
            SetVolume(*s, brakeSound.maxVolume * Clamp01(b * w));
        }
    }

    if (engine::AudioClip* clip = wheelFlatSound.audioClips.Get()) {
        bool anyDeflated = false;
        for (const auto& wheel : wheels)
            if (wheel && wheel->deflated) {
                anyDeflated = true;
                break;
            }
        engine::AudioSource* s = wheelFlatSound.audioSource.Get();
        if (anyDeflated) {
            if (!s) {
                wheelFlatSound.audioSource =
                    Create(wheelFlatSound.localPosition, clip, 1.0f, 15.0f, 0.0f, true, false, false);
                // The source was made without playing; the next frame sets its volume and starts
                // it.
                return;
            }
            // The sign is dropped, so the direction of turning does not matter: a value of 500 or
            // -500 gives 0.5, and from 1000 on the volume is full. Off the ground the next line
            // makes it 0.
            const float volume = std::min(std::fabs(car->tractionWheelRPM2EngineRPM * 0.001f), 1.0f);
            SetVolume(*s, volume * (car->IsGrounded() ? 1.0f : 0.0f));
            if (!s->IsPlaying()) s->Play();
        } else if (s && s->IsPlaying()) {
            // Stopped and not just turned down, so the next flat tyre goes through Play() again.
            s->Stop();
        }
    }
}

// ---- nitrous and exhausts ----

void TORVA_Audio::Exhaust() {
    TORVA_CarController* car = CarController();
    if (!car) return;
    TORVA_OtherAddons* addons = car->OtherAddonsManager();
    if (!addons) return;

    if (TORVA_Nos* nos = addons->Nos()) {
        if (engine::AudioClip* clip = nosSound.audioClips.Get()) {
            if (engine::AudioSource* s = nosSound.audioSource.Get()) {
                // The loop runs all the time and is only turned up and down, so the nitrous is
                // heard from wherever the clip happens to be.
                SetVolume(*s, nos->nosInUse ? nosSound.maxVolume : 0.0f);
            } else {
                nosSound.audioSource = Create(nosSound.localPosition, clip, nosSound.minDistance,
                                              nosSound.maxDistance, 0.0f, true, true, false);
            }
        }
    }

    TORVA_Exhausts* exhausts = addons->Exhausts();
    bool popping = false;
    if (!exhausts || !FirstExhaustPopping(*exhausts, popping) || exhaustFlameSound.audioClips.empty()) return;
    engine::AudioSource* s = exhaustFlameSound.audioSource.Get();
    if (!s) {
        // Made playing but at volume 0. The first frame without pops stops it, and after that a
        // burst starts it with a newly picked clip at maxVolume.
        exhaustFlameSound.audioSource =
            Create(exhaustFlameSound.localPosition, exhaustFlameSound.RandomClip(), exhaustFlameSound.minDistance,
                   exhaustFlameSound.maxDistance, 0.0f, true, true, false);
        return;
    }
    if (!s->IsPlaying() && popping) {
        // Loops for as long as the pops last.
        s->SetClip(exhaustFlameSound.RandomClip());
        s->SetVolume(exhaustFlameSound.maxVolume);
        s->Play();
    }
    // Stopping here is also what lets the next burst pass the check above and pick another clip.
    if (s->IsPlaying() && !popping) s->Stop();
}

// ---- wind ----

void TORVA_Audio::Others() {
    TORVA_CarController* car = CarController();
    if (!car) return;
    engine::AudioClip* clip = windSound.audioClips.Get();
    if (!clip) return;
    if (engine::AudioSource* s = windSound.audioSource.Get()) {
        // Grows with speed in either direction up to 200, and the factor 0.2 keeps the top at a
        // fifth of maxVolume. At speed 100 with maxVolume 1 the result is 0.5 * 1 * 0.2 = 0.1.
        SetVolume(*s, std::min(std::fabs(car->speed) / 200.0f, 1.0f) * windSound.maxVolume * 0.2f);
    } else {
        windSound.audioSource =
            Create(windSound.localPosition, clip, windSound.minDistance, windSound.maxDistance, 0.0f, true, true, false);
    }
}

// ---- events ----

void TORVA_Audio::OnImpact(const engine::Collision& collision) {
    if (crashSound.audioClips.empty()) return;
    engine::AudioClip* clip = crashSound.RandomClip();
    // An impulse of 20000 or more gives the full maxVolume and 10000 gives half, so light touches
    // stay quiet.
    const float volume = std::min(collision.impulse.Magnitude() / 20000.0f, 1.0f) * crashSound.maxVolume;
    // Made without Create(), which would place it by a local position; the contact point is set as
    // a world position below. Each impact gets its own source, so crashes in quick succession
    // overlap.
    engine::AudioSource* s = TORVA_AudioSource::NewAudioSource(&sceneObject(), NameOf(clip), crashSound.minDistance,
                                                               crashSound.maxDistance, volume, clip, false, true, true);
    if (!s) return;
    // Heard where the bodies met, not at the record's place.
    if (collision.contactCount() > 0) s->transform().SetPosition(collision.GetContact(0).point);
    // Only the latest impact is remembered; earlier sources finish and destroy themselves without
    // the record.
    crashSound.audioSource = s;
}

void TORVA_Audio::DeflateWheel() {
    // The source plays once and destroys itself, so a second tyre going down soon after does not
    // cut the first one short.
    if (engine::AudioClip* clip = wheelDeflateSound.audioClips.Get())
        wheelDeflateSound.audioSource =
            Create(wheelDeflateSound.localPosition, clip, 5.0f, 50.0f, 1.0f, false, true, true);
}

void TORVA_Audio::InflateWheel() {
    if (engine::AudioClip* clip = wheelInflateSound.audioClips.Get())
        wheelInflateSound.audioSource =
            Create(wheelInflateSound.localPosition, clip, 5.0f, 50.0f, 1.0f, false, true, true);
}

void TORVA_Audio::DisableEngineSounds() {
    for (EngineSound& layer : engineSounds) {
        // The source's whole object is destroyed, not just the component, so a layer's source has
        // to sit on an object of its own and not on the car's.
        if (engine::AudioSource* s = layer.audioSourceOn.Get()) engine::Destroy(&s->sceneObject());
        if (engine::AudioSource* s = layer.audioSourceOff.Get()) engine::Destroy(&s->sceneObject());
    }
    // The layers have to go too: with their clips still in place, Engine() would make the loops
    // again on the next frame.
    engineSounds.clear();
}

// ---- defaults and data ----

void TORVA_Audio::Reset() {
    TORVA_Settings* settings = TORVASettings();

    // Member pointers name the settings field for each layer, so the table can be built even
    // without settings, and the loop below reads the fields only if there are some.
    struct LayerDefaults {
        float minRPM, maxRPM, maxVolume;
        engine::ObjectRef<engine::AudioClip> TORVA_Settings::*on;
        engine::ObjectRef<engine::AudioClip> TORVA_Settings::*off;
    };
    // The ranges are set so that one layer fades out while the next comes in, given that a fade is
    // as wide as its range. At 4500 rpm the first layer is halfway out at 0.55 * 0.5 = 0.275 while
    // the second is still climbing towards 0.65. The last layer is gone by 1600 rpm.
    const LayerDefaults layers[4] = {
        {0.0f, 3000.0f, 0.55f, &TORVA_Settings::engineLowClipOn, &TORVA_Settings::engineLowClipOff},
        {2000.0f, 6000.0f, 0.65f, &TORVA_Settings::engineMedClipOn, &TORVA_Settings::engineMedClipOff},
        {6000.0f, 8000.0f, 0.75f, &TORVA_Settings::engineHighClipOn, &TORVA_Settings::engineHighClipOff},
        {0.0f, 800.0f, 0.75f, &TORVA_Settings::engineIdleClipOn, &TORVA_Settings::engineIdleClipOff},
    };
    engineSounds.assign(4, EngineSound{});
    for (std::size_t i = 0; i < 4; ++i) {
        EngineSound& layer = engineSounds[i];
        layer.minDistance = 10.0f;
        layer.maxDistance = 200.0f;
        layer.minPitch = 0.85f;
        layer.maxPitch = 1.65f;
        layer.minRPM = layers[i].minRPM;
        layer.maxRPM = layers[i].maxRPM;
        layer.maxVolume = layers[i].maxVolume;
        if (settings) {
            layer.audioClipOn = (settings->*layers[i].on).Get();
            layer.audioClipOff = (settings->*layers[i].off).Get();
        }
    }

    // Fresh records drop clips, tuned values and source references alike, so this has to come
    // before the clips are filled in below.
    engineStart = EngineStart{};
    gearboxSound = GearboxSound{};
    crashSound = CrashSound{};
    reverseSound = ReverseSound{};
    windSound = WindSound{};
    brakeSound = BrakeSound{};
    nosSound = NosSound{};
    turboSound = TurboSound{};
    exhaustFlameSound = ExhaustFlameSound{};
    blowSound = BlowSound{};
    wheelDeflateSound = DeflateSound{};
    wheelInflateSound = InflateSound{};
    wheelFlatSound = FlatSound{};
    // Without settings the numbers above still stand but no record has a clip, and the update
    // steps make no source for a sound without one.
    if (!settings) return;
    engineStart.audioClips = settings->engineStartClip.Get();
    gearboxSound.audioClips = settings->gearClips;
    crashSound.audioClips = settings->crashClips;
    reverseSound.audioClips = settings->reversingClip.Get();
    windSound.audioClips = settings->windClip.Get();
    brakeSound.audioClips = settings->brakeClip.Get();
    nosSound.audioClips = settings->NOSClip.Get();
    exhaustFlameSound.audioClips = settings->exhaustFlameClips;
    turboSound.audioClips = settings->turboClip.Get();
    blowSound.audioClips = settings->blowoutClip;
    wheelDeflateSound.audioClips = settings->wheelDeflateClip.Get();
    wheelInflateSound.audioClips = settings->wheelInflateClip.Get();
    wheelFlatSound.audioClips = settings->wheelFlatClip.Get();
}

void TORVA_Audio::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    // Data describes a component as authored: on top of the defaults it got
    // when it was added, not on top of the bare constructor values.
    if (v.IsReading() && !_authored) {
        // Set so that the defaults are applied once: a second read builds on what the first one
        // loaded. Writing does not pass through here and leaves the values alone.
        _authored = true;
        Reset();
    }
    Visit(v, "engineSounds", engineSounds);
    Visit(v, "engineStart", engineStart);
    Visit(v, "gearboxSound", gearboxSound);
    Visit(v, "lastGear", lastGear);
    Visit(v, "crashSound", crashSound);
    Visit(v, "reverseSound", reverseSound);
    Visit(v, "windSound", windSound);
    Visit(v, "brakeSound", brakeSound);
    Visit(v, "nosSound", nosSound);
    Visit(v, "turboSound", turboSound);
    Visit(v, "exhaustFlameSound", exhaustFlameSound);
    Visit(v, "blowSound", blowSound);
    Visit(v, "wheelDeflateSound", wheelDeflateSound);
    Visit(v, "wheelInflateSound", wheelInflateSound);
    Visit(v, "wheelFlatSound", wheelFlatSound);
    Visit(v, "allAudioSources", allAudioSources);
    Visit(v, "audioStatesBeforeDisabling", audioStatesBeforeDisabling);
}
