/*
 * Drives one emitter from a scene object, handing it the frame time and the transform's pose in
 * each Update(). Enabling registers the system and may start it; disabling unregisters it and
 * clears its particles. posed_ tells Play() and Emit() whether the emitter already has a pose
 * since the last disable.
 */
#include "platform/render/ParticleSystem.h"

#include "platform/core/Reflect.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/ComponentList.h"

namespace engine {

namespace {
ComponentList<ParticleSystem>& Systems() {
    static ComponentList<ParticleSystem> list;
    return list;
}
} // namespace

void ParticleSystem::Describe(FieldVisitor& v) {
    emitter_.Describe(v);
    Visit(v, "material", material_);
}

void ParticleSystem::OnEnable() {
    Systems().Add(this);
    // Takes a share only if a shared_ptr owns the material; otherwise lock() gives null.
    if (Material* m = material_.Get(); m && keepAlive_.get() != m) keepAlive_ = m->weak_from_this().lock();
    if (emitter_.main.playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    Systems().Remove(this);
    // A switched-off emitter shows nothing; switched on again it starts afresh.
    emitter_.Stop(true);
    // The object may move while disabled, so the next start must read its pose again.
    posed_ = false;
}

void ParticleSystem::Play() {
    if (!posed_) {
        // Start from where the object is, so distance emission does not count a jump from the origin.
        emitter_.Simulate(0.0f, transform().position(), transform().rotation());
        posed_ = true;
    }
    emitter_.Play();
}

void ParticleSystem::Emit(int count) {
    // World-space particles spawn at the emitter's stored pose, which must be set before the first
    // Update().
    if (!posed_) {
        emitter_.Simulate(0.0f, transform().position(), transform().rotation());
        posed_ = true;
    }
    emitter_.Emit(count);
}

void ParticleSystem::Update() {
    emitter_.Simulate(Time::deltaTime(), transform().position(), transform().rotation());
    posed_ = true;
}

void ParticleSystem::SetMaterial(Material* m) {
    material_ = m;
    keepAlive_ = m ? m->weak_from_this().lock() : nullptr;
}

void ParticleSystem::SetMaterial(std::shared_ptr<Material> m) {
    material_ = m.get();
    keepAlive_ = std::move(m);
}

const std::vector<ParticleSystem*>& ParticleSystem::enabledSystems() { return Systems().items(); }

} // namespace engine
