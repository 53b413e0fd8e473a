#pragma once
#include "platform/math/AnimationCurve.h"
#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/render/RenderPacket.h"

#include <cstdint>
#include <vector>

namespace engine {

class FieldVisitor;

// CPU particles: emission over time, over distance and in bursts, start
// values, colour and size over life, gravity, local or world simulation.
// Drawn as camera-facing quads, one batch per emitter. The particle arrays
// are sized to maxParticles when playing starts, so simulating allocates
// nothing. All emitters together keep within the quality level's budget.
class ParticleEmitter {
public:
    enum class SimulationSpace { Local, World };
    enum class Shape { Cone, Sphere, Point };

    // A value picked uniformly between min and max for each particle.
    struct Range {
        float min = 1.0f, max = 1.0f;
        constexpr Range() = default;
        constexpr Range(float value) : min(value), max(value) {}
        constexpr Range(float lo, float hi) : min(lo), max(hi) {}
        void Describe(FieldVisitor& v);
    };
    struct Burst {
        float time = 0.0f;   // seconds into the cycle
        int count = 10;
        int cycles = 1;      // repeats, 0 = every interval forever
        float interval = 0.01f;
        void Describe(FieldVisitor& v);
    };
    struct ColorKey {
        float time = 0.0f;   // 0..1 of the particle's life
        Color color = Color::White();
        void Describe(FieldVisitor& v);
    };

    struct MainModule {
        float duration = 5.0f;        // seconds per cycle
        bool looping = true;
        float startDelay = 0.0f;      // seconds
        Range startLifetime{5.0f, 5.0f};
        Range startSpeed{5.0f, 5.0f}; // metres per second along the shape's direction
        Range startSize{1.0f, 1.0f};  // metres
        Color startColor = Color::White();
        bool randomStartColor = false;        // each particle a random blend of startColor and startColorMax
        Color startColorMax = Color::White();
        float gravityModifier = 0.0f; // times 9.81 m/s^2 downwards
        SimulationSpace simulationSpace = SimulationSpace::Local;
        int maxParticles = 1000;
        bool playOnAwake = true;
        std::uint32_t randomSeed = 0; // 0: a fresh seed per emitter
        void Describe(FieldVisitor& v);
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f;     // particles per second
        float rateOverDistance = 0.0f;  // particles per metre moved
        // Scales both rates (not bursts), so an effect can follow an impact's
        // strength without losing the authored rate. >= 0; 1 emits as authored.
        float rateMultiplier = 1.0f;
        std::vector<Burst> bursts;
        void Describe(FieldVisitor& v);
    };
    // Particles leave along the emitter's +z.
    struct ShapeModule {
        Shape shape = Shape::Cone;
        float angle = 25.0f;   // cone half angle, degrees
        float radius = 1.0f;   // metres
        void Describe(FieldVisitor& v);
    };
    struct ColorOverLifetimeModule {
        bool enabled = false;
        std::vector<ColorKey> keys; // multiplies the start colour, keys by time
        void Describe(FieldVisitor& v);
    };
    struct SizeOverLifetimeModule {
        bool enabled = false;
        AnimationCurve size;        // multiplier over 0..1 of life
        void Describe(FieldVisitor& v);
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    ColorOverLifetimeModule colorOverLifetime;
    SizeOverLifetimeModule sizeOverLifetime;

    ParticleEmitter();
    // Copies the settings (the modules); particles and playback start afresh.
    ParticleEmitter(const ParticleEmitter& other);
    ParticleEmitter& operator=(const ParticleEmitter& other);
    ~ParticleEmitter();

    void Describe(FieldVisitor& v);

    // --- playback ---
    void Play();
    // Stops emitting; live particles finish their lives. With clear, they go at once.
    void Stop(bool clear = false);
    void Clear();
    // From Play until stopped (or a one-shot cycle ends) and the last particle has died.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    bool IsAlive() const { return count_ > 0 || isEmitting(); }
    int particleCount() const { return count_; }
    // Seconds into the current cycle.
    float time() const { return cycleTime_; }
    // Spawns count particles now, as a burst would.
    void Emit(int count);

    // Advances by dt seconds with the emitter at this pose. Distance emission
    // counts the movement since the previous call.
    void Simulate(float dt, const Vector3& position, const Quaternion& rotation);

    // World-space box around the live particles (sized by their quads).
    const Bounds& bounds() const { return bounds_; }

    // Writes 4 corners per live particle facing the camera (right and up are
    // the camera's world axes). Returns the quad count, at most `maxQuads`.
    int BuildQuads(const Vector3& cameraRight, const Vector3& cameraUp, ParticleVertex* out, int maxQuads) const;

    // Particles alive over all emitters, checked against QualitySettings' budget.
    static int LiveParticles();
    // The most one emitter holds; a larger maxParticles is clamped with an error line.
    static constexpr int MaxParticlesPerEmitter = 100000;

private:
    void EnsureCapacity();
    void Spawn(int count);
    float Next01();
    Color ColorAt(float t) const;
    void RemoveAt(int i);
    void Rebound();

    // Structure of arrays, positions in simulation space.
    std::vector<Vector3> position_;
    std::vector<Vector3> velocity_;
    std::vector<Color> color_;
    std::vector<float> size_;
    std::vector<float> age_;
    std::vector<float> lifetime_;
    int count_ = 0;
    int capacity_ = 0;

    Vector3 emitterPosition_;
    Quaternion emitterRotation_;
    Vector3 lastPosition_;
    bool hasLastPosition_ = false;
    float cycleTime_ = 0.0f;
    float delayLeft_ = 0.0f;
    float timeCarry_ = 0.0f;      // fractional particles owed by rate over time
    float distanceCarry_ = 0.0f;  // and by rate over distance
    std::vector<int> burstsFired_; // per burst, cycles fired in this loop
    bool playing_ = false;
    bool emitting_ = false;
    std::uint32_t rng_ = 1;
    bool reportedCapacity_ = false;
    Bounds bounds_;
};

} // namespace engine
