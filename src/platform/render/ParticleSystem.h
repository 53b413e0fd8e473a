#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reference.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleEmitter.h"

#include <memory>
#include <vector>

namespace engine {

// A particle emitter at its object's pose (smoke, sparks, dust, flames),
// simulated each frame and drawn as one batch of camera-facing quads.
class ParticleSystem : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "ParticleSystem"; }

    void Describe(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // The settings (main, emission, shape, colour and size over life) and the live particles.
    ParticleEmitter& emitter() { return emitter_; }
    const ParticleEmitter& emitter() const { return emitter_; }
    ParticleEmitter::MainModule& main() { return emitter_.main; }
    ParticleEmitter::EmissionModule& emission() { return emitter_.emission; }

    void Play();
    // Stops emitting; particles alive finish their lives (or go at once with clear).
    void Stop(bool clear = false) { emitter_.Stop(clear); }
    void Clear() { emitter_.Clear(); }
    void Emit(int count);
    bool isPlaying() const { return emitter_.isPlaying(); }
    bool isEmitting() const { return emitter_.isEmitting(); }
    int particleCount() const { return emitter_.particleCount(); }

    // Null draws soft white dots, alpha blended.
    Material* material() const { return material_.Get(); }
    void SetMaterial(Material* m);
    void SetMaterial(std::shared_ptr<Material> m);

    static const std::vector<ParticleSystem*>& enabledSystems();

private:
    ParticleEmitter emitter_;
    ObjectRef<Material> material_;
    std::shared_ptr<Material> keepAlive_;
    bool posed_ = false;
};

} // namespace engine
