/*
 * Simulates particles in parallel arrays whose live entries fill the indices below count_. Play()
 * sizes the arrays and resets the cycle; each Simulate() then ages and moves the live particles,
 * spawns new ones by time, distance and bursts, and recomputes the world bounds. BuildQuads()
 * turns the result into vertices and changes nothing. playing_ outlasts emitting_, so particles
 * can finish after emission ends. The emitters share g_live, which limits spawning to the quality
 * budget.
 */
#include "platform/render/ParticleEmitter.h"

#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/math/Mathf.h"
#include "platform/render/QualitySettings.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

namespace {
// The sum of count_ over the emitters. Whatever changes count_ must change this by the same
// amount, or the budget left for Spawn() drifts.
int g_live = 0; // main thread only, like the emitters themselves
std::atomic<std::uint32_t> g_seedCounter{0x9E3779B9u};

constexpr float Gravity = 9.81f;
} // namespace

void ParticleEmitter::Range::Describe(FieldVisitor& v) {
    Visit(v, "min", min);
    Visit(v, "max", max);
}

void ParticleEmitter::Burst::Describe(FieldVisitor& v) {
    Visit(v, "time", time);
    Visit(v, "count", count);
    Visit(v, "cycles", cycles);
    Visit(v, "interval", interval);
}

void ParticleEmitter::ColorKey::Describe(FieldVisitor& v) {
    Visit(v, "time", time);
    Visit(v, "color", color);
}

void ParticleEmitter::MainModule::Describe(FieldVisitor& v) {
    Visit(v, "duration", duration);
    Visit(v, "looping", looping);
    Visit(v, "startDelay", startDelay);
    Visit(v, "startLifetime", startLifetime);
    Visit(v, "startSpeed", startSpeed);
    Visit(v, "startSize", startSize);
    Visit(v, "startColor", startColor);
    Visit(v, "randomStartColor", randomStartColor);
    Visit(v, "startColorMax", startColorMax);
    Visit(v, "gravityModifier", gravityModifier);
    Visit(v, "simulationSpace", simulationSpace);
    Visit(v, "maxParticles", maxParticles);
    Visit(v, "playOnAwake", playOnAwake);
    // The seed is visited as an int and converted back to the same bits: 4294967295 is visited as
    // -1 and returns as 4294967295.
    int seed = static_cast<int>(randomSeed);
    Visit(v, "randomSeed", seed);
    randomSeed = static_cast<std::uint32_t>(seed);
}

void ParticleEmitter::EmissionModule::Describe(FieldVisitor& v) {
    Visit(v, "enabled", enabled);
    Visit(v, "rateOverTime", rateOverTime);
    Visit(v, "rateOverDistance", rateOverDistance);
    Visit(v, "rateMultiplier", rateMultiplier);
    Visit(v, "bursts", bursts);
}

void ParticleEmitter::ShapeModule::Describe(FieldVisitor& v) {
    Visit(v, "shape", shape);
    Visit(v, "angle", angle);
    Visit(v, "radius", radius);
}

void ParticleEmitter::ColorOverLifetimeModule::Describe(FieldVisitor& v) {
    Visit(v, "enabled", enabled);
    Visit(v, "keys", keys);
}

void ParticleEmitter::SizeOverLifetimeModule::Describe(FieldVisitor& v) {
    Visit(v, "enabled", enabled);
    Visit(v, "size", size);
}

void ParticleEmitter::Describe(FieldVisitor& v) {
    Visit(v, "main", main);
    Visit(v, "emission", emission);
    Visit(v, "shape", shape);
    Visit(v, "colorOverLifetime", colorOverLifetime);
    Visit(v, "sizeOverLifetime", sizeOverLifetime);
}

ParticleEmitter::ParticleEmitter() = default;

// Leaves count_ at 0 in the new emitter. Copying it would make both destructors subtract the same
// particles from g_live.
ParticleEmitter::ParticleEmitter(const ParticleEmitter& other)
    : main(other.main), emission(other.emission), shape(other.shape), colorOverLifetime(other.colorOverLifetime),
      sizeOverLifetime(other.sizeOverLifetime) {}

ParticleEmitter& ParticleEmitter::operator=(const ParticleEmitter& other) {
    // Without this check, assigning an emitter to itself would clear its particles and stop it.
    if (this == &other) return *this;
    Clear();
    main = other.main;
    emission = other.emission;
    shape = other.shape;
    colorOverLifetime = other.colorOverLifetime;
    sizeOverLifetime = other.sizeOverLifetime;
    playing_ = emitting_ = false;
    return *this;
}

ParticleEmitter::~ParticleEmitter() { g_live -= count_; }

int ParticleEmitter::LiveParticles() { return g_live; }

float ParticleEmitter::Next01() {
    // xorshift32: cheap, and each emitter repeats on its own whatever others do.
    std::uint32_t x = rng_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng_ = x;
    // The top 24 bits fit a float exactly, so the result runs from 0 up to 16777215/16777216 and
    // does not reach 1.
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

// Runs from Play() and Emit() only, so a maxParticles changed in between takes effect at the next
// of those calls. A negative value counts as 0.
void ParticleEmitter::EnsureCapacity() {
    int want = std::max(0, main.maxParticles);
    if (want > MaxParticlesPerEmitter) {
        if (!reportedCapacity_) {
            Log::Error("ParticleEmitter: maxParticles " + std::to_string(main.maxParticles) + " is above " +
                       std::to_string(MaxParticlesPerEmitter) + "; clamped");
            reportedCapacity_ = true;
        }
        want = MaxParticlesPerEmitter;
    }
    if (want == capacity_) return;
    // Shrinking cuts off the highest indices. With 2000 live and a new limit of 500, count_
    // becomes 500 and g_live falls by 1500.
    if (count_ > want) {
        g_live -= count_ - want;
        count_ = want;
    }
    position_.resize(want);
    velocity_.resize(want);
    color_.resize(want);
    size_.resize(want);
    age_.resize(want);
    lifetime_.resize(want);
    capacity_ = want;
}

void ParticleEmitter::Play() {
    EnsureCapacity();
    if (playing_ && emitting_) return;
    // While old particles are still fading, playing_ is true and the random sequence carries on.
    // From a full stop it is seeded again, so a fixed randomSeed repeats the same run.
    if (!playing_) {
        rng_ = main.randomSeed != 0 ? main.randomSeed : g_seedCounter.fetch_add(0x6D2B79F5u);
        // Xorshift never leaves a state of 0, and the shared counter can wrap around to it.
        if (rng_ == 0) rng_ = 1;
    }
    playing_ = true;
    emitting_ = true;
    cycleTime_ = 0.0f;
    delayLeft_ = std::max(0.0f, main.startDelay);
    timeCarry_ = 0.0f;
    distanceCarry_ = 0.0f;
    // Movement made before this call must not count, so the first step after Play() only records a
    // position.
    hasLastPosition_ = false;
    burstsFired_.assign(emission.bursts.size(), 0);
}

void ParticleEmitter::Stop(bool clear) {
    // Must come before Clear(), which ends playback only when emission is already off.
    emitting_ = false;
    if (clear) Clear();
    if (count_ == 0) playing_ = false;
}

void ParticleEmitter::Clear() {
    g_live -= count_;
    count_ = 0;
    bounds_ = Bounds(emitterPosition_, Vector3::Zero());
    if (!emitting_) playing_ = false;
}

void ParticleEmitter::Emit(int count) {
    // Emit() may come before any Play(), when the capacity is still 0 and Spawn() would have no
    // room.
    EnsureCapacity();
    if (count <= 0) return;
    if (!playing_) {
        // Emitting by hand wakes the emitter up without starting its own emission.
        if (rng_ == 1) rng_ = main.randomSeed != 0 ? main.randomSeed : g_seedCounter.fetch_add(0x6D2B79F5u);
        playing_ = true;
        emitting_ = false;
    }
    Spawn(count);
}

void ParticleEmitter::Spawn(int n) {
    const int budget = QualitySettings::Current().particleBudget;
    // The request is cut to the room in this emitter and to the room in the shared budget. Asking
    // for 50 with 20 places free here and 10 left in the budget gives 10. Callers do not carry
    // over what was cut.
    n = std::min({n, capacity_ - count_, budget - g_live});
    if (n <= 0) return;
    const bool world = main.simulationSpace == SimulationSpace::World;
    for (int k = 0; k < n; ++k) {
        Vector3 local, dir;
        switch (shape.shape) {
        case Shape::Cone: {
            const float phi = Next01() * 2.0f * Mathf::PI;
            // The square root spreads starts evenly over the disc, whose area grows with the
            // radius squared: a draw of 0.25 lands at half the radius.
            const float radial = std::sqrt(Next01());
            // The tilt follows the distance from the axis, so particles fan out from the centre.
            // With angle 25 and radius 1, a start 0.5 out leans 12.5 degrees. With no radius there
            // is no such distance, and the tilt gets its own draw.
            const float tilt = std::clamp(shape.angle, 0.0f, 90.0f) * Mathf::Deg2Rad *
                               (shape.radius > 0.0f ? radial : Next01());
            local = Vector3(std::cos(phi), std::sin(phi), 0.0f) * (radial * std::max(0.0f, shape.radius));
            dir = Vector3(std::sin(tilt) * std::cos(phi), std::sin(tilt) * std::sin(phi), std::cos(tilt));
            break;
        }
        case Shape::Sphere: {
            // An even z with an even angle around the axis covers the sphere's surface evenly. The
            // cube root below does the same for its volume: a draw of 0.125 lands at half the
            // radius.
            const float z = Next01() * 2.0f - 1.0f;
            const float phi = Next01() * 2.0f * Mathf::PI;
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            dir = Vector3(r * std::cos(phi), r * std::sin(phi), z);
            local = dir * (std::cbrt(Next01()) * std::max(0.0f, shape.radius));
            break;
        }
        case Shape::Point:
        default:
            dir = Vector3::Forward();
            break;
        }
        // Draws a number even when min equals max, so narrowing a range does not shift the random
        // values that follow.
        auto pick = [this](const Range& r) { return r.min + (r.max - r.min) * Next01(); };
        const float speed = pick(main.startSpeed);
        const int i = count_++;
        // World particles are fixed in place at birth. Local ones keep emitter-relative values and
        // follow the emitter, since its pose is applied in Rebound() and BuildQuads().
        position_[i] = world ? emitterPosition_ + emitterRotation_ * local : local;
        velocity_[i] = (world ? emitterRotation_ * dir : dir) * speed;
        color_[i] = main.randomStartColor ? Color::Lerp(main.startColor, main.startColorMax, Next01()) : main.startColor;
        size_[i] = std::max(0.0f, pick(main.startSize));
        age_[i] = 0.0f;
        // The lower limit keeps BuildQuads() from dividing an age by zero.
        lifetime_[i] = std::max(1e-3f, pick(main.startLifetime));
    }
    g_live += n;
}

// Fills the gap with the last particle, which costs the same for any index but changes the order.
// A loop that removes index i must visit i again.
void ParticleEmitter::RemoveAt(int i) {
    const int last = --count_;
    if (i != last) {
        position_[i] = position_[last];
        velocity_[i] = velocity_[last];
        color_[i] = color_[last];
        size_[i] = size_[last];
        age_[i] = age_[last];
        lifetime_[i] = lifetime_[last];
    }
    --g_live;
}

void ParticleEmitter::Simulate(float dt, const Vector3& position, const Quaternion& rotation) {
    // Written as a negated comparison so that NaN is caught along with negative steps; infinity
    // needs the second test.
    if (!(dt >= 0.0f) || !std::isfinite(dt)) dt = 0.0f;
    emitterPosition_ = position;
    emitterRotation_ = rotation;

    // Age and move what is alive, first, so new particles start at age 0.
    const Vector3 gravity(0.0f, -Gravity * main.gravityModifier * dt, 0.0f);
    // Local velocities are in the emitter's axes, so gravity is turned into them and still pulls
    // down in the world when the emitter is tilted.
    const Vector3 localGravity = main.simulationSpace == SimulationSpace::World ? gravity : Quaternion::Inverse(rotation) * gravity;
    for (int i = 0; i < count_;) {
        age_[i] += dt;
        if (age_[i] >= lifetime_[i]) {
            RemoveAt(i);
            continue;
        }
        velocity_[i] += localGravity;
        position_[i] += velocity_[i] * dt;
        ++i;
    }

    if (playing_ && emitting_) {
        float step = dt;
        if (delayLeft_ > 0.0f) {
            // Only the time left after the delay emits: a delay of 0.05 within a step of 0.08
            // leaves 0.03.
            const float used = std::min(delayLeft_, step);
            delayLeft_ -= used;
            step -= used;
        }
        // The test for cycle time 0 lets a step of no length fire the bursts due at the very
        // start.
        if (delayLeft_ <= 0.0f && (step > 0.0f || cycleTime_ == 0.0f)) {
            if (emission.enabled) {
                const float k = std::isfinite(emission.rateMultiplier) ? std::max(0.0f, emission.rateMultiplier) : 0.0f;
                // Fractions are saved between steps. At 10 per second and steps of 0.016, each
                // adds 0.16; the seventh reaches 1.12, spawns one particle and keeps 0.12.
                timeCarry_ += std::max(0.0f, emission.rateOverTime * k) * step;
                // No step can add more than the emitter holds; a huge rate must not overflow the count.
                timeCarry_ = std::min(timeCarry_, static_cast<float>(capacity_) + 1.0f);
                const int byTime = static_cast<int>(timeCarry_);
                timeCarry_ -= static_cast<float>(byTime);
                Spawn(byTime);
                if (hasLastPosition_ && emission.rateOverDistance > 0.0f) {
                    distanceCarry_ += Vector3::Distance(position, lastPosition_) * emission.rateOverDistance * k;
                    distanceCarry_ = std::min(distanceCarry_, static_cast<float>(capacity_) + 1.0f);
                    const int byDistance = static_cast<int>(distanceCarry_);
                    distanceCarry_ -= static_cast<float>(byDistance);
                    Spawn(byDistance);
                }
            }
            if (burstsFired_.size() != emission.bursts.size()) burstsFired_.assign(emission.bursts.size(), 0);
            const float duration = std::max(main.duration, 1e-3f);
            // Fires each burst repeat due by upTo that has not fired in this cycle. With time 0,
            // interval 0.01 and 3 cycles, a step ending at 0.016 fires those at 0 and 0.01 and
            // leaves 0.02 for later. Times at or past the duration do not fire.
            auto fireBursts = [&](float upTo) {
                for (std::size_t b = 0; b < emission.bursts.size(); ++b) {
                    const Burst& burst = emission.bursts[b];
                    const float interval = std::max(1e-3f, burst.interval);
                    while (burst.cycles <= 0 || burstsFired_[b] < burst.cycles) {
                        const float at = burst.time + burstsFired_[b] * interval;
                        if (at > upTo || at >= duration) break;
                        // Repeats are counted even while emission is disabled, so enabling it
                        // later does not release a backlog.
                        if (emission.enabled) Spawn(burst.count);
                        ++burstsFired_[b];
                    }
                }
            };
            float end = cycleTime_ + step;
            // Runs before the wrap, so bursts near the end of the cycle are not lost. With
            // duration 5, a step from 4.9 to 5.2 finishes this cycle here and then fires the next
            // one up to 0.2.
            fireBursts(end);
            if (end >= duration) {
                if (main.looping) {
                    // The rest of the step belongs to the next loop, bursts included.
                    end = std::fmod(end, duration);
                    std::fill(burstsFired_.begin(), burstsFired_.end(), 0);
                    fireBursts(end);
                } else {
                    emitting_ = false;
                }
            }
            cycleTime_ = end;
        }
    }
    lastPosition_ = position;
    hasLastPosition_ = true;
    // A one-shot or stopped emitter counts as playing until its last particle is gone.
    if (playing_ && !emitting_ && count_ == 0) playing_ = false;
    Rebound();
}

Color ParticleEmitter::ColorAt(float t) const {
    const auto& keys = colorOverLifetime.keys;
    if (!colorOverLifetime.enabled || keys.empty()) return Color::White();
    // Times before the first key or after the last take that key's colour. Keys must be in time
    // order, because the scan stops at the first one not before t. Between keys at 0.2 and 0.6, t
    // = 0.3 blends a quarter of the way.
    if (t <= keys.front().time) return keys.front().color;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const float span = keys[i].time - keys[i - 1].time;
            const float f = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
            return Color::Lerp(keys[i - 1].color, keys[i].color, f);
        }
    }
    return keys.back().color;
}

void ParticleEmitter::Rebound() {
    if (count_ == 0) {
        bounds_ = Bounds(emitterPosition_, Vector3::Zero());
        return;
    }
    const bool world = main.simulationSpace == SimulationSpace::World;
    float maxSize = 0.0f;
    Vector3 mn, mx;
    for (int i = 0; i < count_; ++i) {
        const Vector3 p = world ? position_[i] : emitterPosition_ + emitterRotation_ * position_[i];
        // Starting from the first particle keeps the world origin out of the box.
        if (i == 0) {
            mn = mx = p;
        } else {
            mn = Vector3::Min(mn, p);
            mx = Vector3::Max(mx, p);
        }
        maxSize = std::max(maxSize, size_[i]);
    }
    if (sizeOverLifetime.enabled && sizeOverLifetime.size.Length() > 0) {
        float peak = 0.0f;
        // A negative multiplier still gives the quad an extent, so the magnitude counts.
        for (const Keyframe& k : sizeOverLifetime.size.Keys()) peak = std::max(peak, std::fabs(k.value));
        maxSize *= peak;
    }
    const Vector3 pad(maxSize, maxSize, maxSize);
    bounds_.SetMinMax(mn - pad * 0.5f, mx + pad * 0.5f);
}

int ParticleEmitter::BuildQuads(const Vector3& right, const Vector3& up, ParticleVertex* out, int maxQuads) const {
    const bool world = main.simulationSpace == SimulationSpace::World;
    // The caller's buffer needs four vertices for each quad returned. Particles go out in array
    // order without depth sorting, and those past maxQuads are left out.
    const int n = std::min(count_, maxQuads);
    for (int i = 0; i < n; ++i) {
        // Below 1 for particles left by Simulate(), which removes those that have reached their
        // lifetime.
        const float life = age_[i] / lifetime_[i];
        float s = size_[i] * 0.5f;
        if (sizeOverLifetime.enabled && sizeOverLifetime.size.Length() > 0) s *= sizeOverLifetime.size.Evaluate(life);
        const Color c = color_[i] * ColorAt(life);
        const Vector3 p = world ? position_[i] : emitterPosition_ + emitterRotation_ * position_[i];
        const Vector3 r = right * s, u = up * s;
        // Corners run lower left, lower right, upper left, upper right, matching uvs. Half the
        // size goes to each side, so a size of 2 spans 2 units.
        const Vector3 corners[4] = {p - r - u, p + r - u, p - r + u, p + r + u};
        static constexpr float uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int k = 0; k < 4; ++k) {
            ParticleVertex& v = out[i * 4 + k];
            v.x = corners[k].x;
            v.y = corners[k].y;
            v.z = corners[k].z;
            v.r = c.r;
            v.g = c.g;
            v.b = c.b;
            v.a = c.a;
            v.u = uvs[k][0];
            v.v = uvs[k][1];
        }
    }
    return n;
}

} // namespace engine
