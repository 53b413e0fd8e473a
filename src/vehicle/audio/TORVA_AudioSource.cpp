/*
 * Builds positioned sound objects for an owner and configures one source on each. Both factory
 * overloads end in the one that takes a mixer group: it finds or makes the owner's container,
 * parents a fresh object under it, sets up the source, starts it and, if asked, arranges its
 * removal. The filter helpers work afterwards on a source that already exists, adding a component
 * to its object. No state is kept between calls, so the container is looked up by name each time.
 */
#include "vehicle/audio/TORVA_AudioSource.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioHighPassFilter.h"
#include "platform/audio/AudioLowPassFilter.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace {

constexpr float kDopplerLevel = 0.5f;

// Only direct children are searched, so a container that belongs to an object deeper in the
// hierarchy is not mistaken for this owner's.
engine::Transform* FindContainer(engine::SceneObject& owner) {
    for (engine::Transform* child : owner.transform().children())
        if (child->sceneObject().name() == TORVA_AudioSource::kContainerName) return child;
    return nullptr;
}

// Runs on the sound's own source, so it ends with the object it removes.
engine::Routine DestroyAfter(engine::Ref<engine::SceneObject> target, float seconds) {
    co_await engine::WaitForSeconds{seconds};
    // The object may have been removed during the wait, so the reference is tested first.
    if (target) engine::Destroy(target.Get());
}

} // namespace

engine::AudioSource* TORVA_AudioSource::NewAudioSource(engine::AudioMixerGroup* audioMixer, engine::SceneObject* go,
                                                       const std::string& audioName, float minDistance,
                                                       float maxDistance, float volume, engine::AudioClip* audioClip,
                                                       bool loop, bool playNow, bool destroyAfterFinished) {
    if (!go) return nullptr;
    engine::SceneObject* sound = engine::SceneObject::Create(audioName);

    if (engine::Transform* container = FindContainer(*go)) {
        sound->transform().SetParent(container, true);
    } else {
        engine::SceneObject* created = engine::SceneObject::Create(kContainerName);
        created->transform().SetParent(&go->transform(), false);
        sound->transform().SetParent(&created->transform(), false);
    }
    // The container may sit elsewhere by now; the sound starts at its owner.
    sound->transform().SetPositionAndRotation(go->transform().position(), go->transform().rotation());

    auto* source = sound->AddComponent<engine::AudioSource>();
    if (audioMixer) source->SetOutputMixerGroup(audioMixer);
    source->SetMinDistance(minDistance);
    source->SetMaxDistance(maxDistance);
    source->SetVolume(volume);
    source->SetClip(audioClip);
    source->SetLoop(loop);
    source->SetDopplerLevel(kDopplerLevel);
    source->SetIgnoreListenerPause(false);
    source->SetIgnoreListenerVolume(false);
    source->SetRolloffMode(engine::AudioRolloffMode::Logarithmic);
    source->SetSpatialBlend(minDistance == 0.0f && maxDistance == 0.0f ? 0.0f : 1.0f);

    source->SetPlayOnAwake(playNow);
    // The flag above is set after the component was added, so the first playback is started
    // explicitly.
    if (playNow) source->Play();

    if (destroyAfterFinished) {
        if (audioClip) {
            // The delay is the clip's length counted from now, whatever loop, playNow or a later
            // pitch change say: a 1.5 s clip loses its object after about 1.5 s.
            source->StartRoutine(DestroyAfter(engine::Ref<engine::SceneObject>(sound), audioClip->Length()));
        } else {
            engine::Destroy(sound);
        }
    }
    return source;
}

engine::AudioSource* TORVA_AudioSource::NewAudioSource(engine::SceneObject* go, const std::string& audioName,
                                                       float minDistance, float maxDistance, float volume,
                                                       engine::AudioClip* audioClip, bool loop, bool playNow,
                                                       bool destroyAfterFinished) {
    // With a null group the output route is simply never set.
    return NewAudioSource(static_cast<engine::AudioMixerGroup*>(nullptr), go, audioName, minDistance, maxDistance,
                          volume, audioClip, loop, playNow, destroyAfterFinished);
}

void TORVA_AudioSource::NewHighPassFilter(engine::AudioSource* source, float freq, int level) {
    if (!source) return;
    // Each call adds a further filter without looking for an existing one.
    auto* filter = source->sceneObject().AddComponent<engine::AudioHighPassFilter>();
    filter->SetCutoffFrequency(freq);
    filter->SetHighpassResonanceQ(static_cast<float>(level));
}

void TORVA_AudioSource::NewLowPassFilter(engine::AudioSource* source, float freq) {
    if (!source) return;
    auto* filter = source->sceneObject().AddComponent<engine::AudioLowPassFilter>();
    filter->SetCutoffFrequency(freq);
}
