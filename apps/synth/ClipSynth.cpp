#include "ClipSynth.h"

#include "platform/audio/WavWriter.h"
#include "platform/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace synth {
namespace {

constexpr int SR = ClipSynth::SampleRate;
constexpr double TwoPi = 6.283185307179586;
using Buffer = std::vector<float>;

// ---------------------------------------------------------------------------
// Small DSP kit. Everything that a loop uses is periodic in the loop length:
// events wrap around the end, noise is one period long, and filters run round
// the buffer twice so their state at the start is their state at the end.

// SplitMix64: tiny, seedable, identical everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform() { return (Next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double Signed() { return 2.0 * Uniform() - 1.0; }
    double Range(double a, double b) { return a + (b - a) * Uniform(); }

private:
    std::uint64_t s_;
};

std::uint64_t Seed(const std::string& name) {
    std::uint64_t h = 1469598103934665603ull; // FNV-1a: a clip's noise depends on its name only
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

Buffer Noise(int n, Rng& rng) {
    Buffer b(n);
    for (float& x : b) x = static_cast<float>(rng.Signed());
    return b;
}

// RBJ cookbook biquads (Direct Form I).
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    static Biquad Make(double b0, double b1, double b2, double a0, double a1, double a2) {
        return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
    }
    static Biquad LowPass(double hz, double q) {
        const double w = TwoPi * hz / SR, c = std::cos(w), al = std::sin(w) / (2 * q);
        return Make((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al);
    }
    static Biquad HighPass(double hz, double q) {
        const double w = TwoPi * hz / SR, c = std::cos(w), al = std::sin(w) / (2 * q);
        return Make((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al);
    }
    // Unity gain at the centre.
    static Biquad BandPass(double hz, double q) {
        const double w = TwoPi * hz / SR, c = std::cos(w), al = std::sin(w) / (2 * q);
        return Make(al, 0, -al, 1 + al, -2 * c, 1 - al);
    }
};

struct BiquadState {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    float Run(const Biquad& f, float in) {
        const double y = f.b0 * in + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        x2 = x1, x1 = in, y2 = y1, y1 = y;
        return static_cast<float>(y);
    }
};

// In place. Circular: a first pass round the buffer settles the filter into the
// loop's steady state, so the output joins end to start without a transient.
void Filter(Buffer& b, const Biquad& f, bool circular) {
    BiquadState s;
    if (circular)
        for (float x : b) s.Run(f, x);
    for (float& x : b) x = s.Run(f, x);
}

Buffer Filtered(Buffer b, const Biquad& f, bool circular) {
    Filter(b, f, circular);
    return b;
}

// A one-shot filter whose centre moves: coefficients recomputed every block.
void SweptBandPass(Buffer& b, const std::function<double(double)>& hzAt, double q) {
    BiquadState s;
    Biquad f;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i % 32 == 0) f = Biquad::BandPass(std::clamp(hzAt(double(i) / SR), 20.0, SR * 0.45), q);
        b[i] = s.Run(f, b[i]);
    }
}

void Mix(Buffer& into, const Buffer& from, float gain) {
    for (std::size_t i = 0; i < into.size() && i < from.size(); ++i) into[i] += gain * from[i];
}

void RemoveMean(Buffer& b) {
    double m = 0;
    for (float x : b) m += x;
    m /= std::max<std::size_t>(b.size(), 1);
    for (float& x : b) x -= static_cast<float>(m);
}

float Peak(const Buffer& b) {
    float p = 0;
    for (float x : b) p = std::max(p, std::fabs(x));
    return p;
}

float Rms(const Buffer& b) {
    double s = 0;
    for (float x : b) s += double(x) * x;
    return b.empty() ? 0.0f : static_cast<float>(std::sqrt(s / b.size()));
}

void Scale(Buffer& b, float g) {
    for (float& x : b) x *= g;
}

void NormalizePeak(Buffer& b, float target) {
    const float p = Peak(b);
    if (p > 0) Scale(b, target / p);
}

// Level by loudness, but never past `ceiling` at the peak.
void NormalizeRms(Buffer& b, float targetRms, float ceiling = 0.95f) {
    const float r = Rms(b);
    if (r <= 0) return;
    Scale(b, targetRms / r);
    if (Peak(b) > ceiling) NormalizePeak(b, ceiling);
}

// One-shots start and end at silence.
void FadeEdges(Buffer& b, double inSeconds, double outSeconds) {
    const int in = std::min<int>(static_cast<int>(inSeconds * SR), static_cast<int>(b.size()));
    const int out = std::min<int>(static_cast<int>(outSeconds * SR), static_cast<int>(b.size()));
    for (int i = 0; i < in; ++i) b[i] *= float(i) / in;
    for (int i = 0; i < out; ++i) b[b.size() - 1 - i] *= float(i) / out;
}

// Adds shape(seconds since t0) for `duration` seconds from t0 (in samples, may be
// fractional); wraps round the end when `wrap`, else clips.
void AddEvent(Buffer& b, double t0, double duration, bool wrap, const std::function<float(double)>& shape) {
    const int n = static_cast<int>(b.size());
    const int first = static_cast<int>(std::ceil(t0));
    const int count = static_cast<int>(duration * SR);
    for (int k = 0; k < count; ++k) {
        int i = first + k;
        if (wrap) i = ((i % n) + n) % n;
        else if (i < 0 || i >= n) continue;
        b[i] += shape((first + k - t0) / SR);
    }
}

void DampedSine(Buffer& b, double t0, double hz, double decay, float amp, bool wrap, double phase = 0) {
    AddEvent(b, t0, decay * 7, wrap, [=](double t) {
        return amp * static_cast<float>(std::exp(-t / decay) * std::sin(TwoPi * hz * t + phase));
    });
}

// A burst of noise with a short linear attack and an exponential tail.
void NoiseBurst(Buffer& b, double t0, double attack, double decay, float amp, Rng& rng, bool wrap) {
    AddEvent(b, t0, attack + decay * 7, wrap, [&, attack, decay, amp](double t) {
        const double env = t < attack ? t / attack : std::exp(-(t - attack) / decay);
        return amp * static_cast<float>(env * rng.Signed());
    });
}

// A sum of sines whose frequencies are whole multiples of 1/length: periodic by construction.
Buffer Tone(int n, const std::vector<std::pair<double, double>>& partials) {
    Buffer b(n, 0.0f);
    for (auto [hz, amp] : partials)
        for (int i = 0; i < n; ++i) b[i] += static_cast<float>(amp * std::sin(TwoPi * hz * i / SR));
    return b;
}

// Smooth random modulation, periodic in n, `points` control points wrapped round.
Buffer PeriodicWander(int n, int points, double depth, Rng& rng) {
    std::vector<double> p(points);
    for (double& x : p) x = rng.Signed() * depth;
    Buffer b(n);
    for (int i = 0; i < n; ++i) {
        const double pos = double(i) * points / n;
        const int k = static_cast<int>(pos);
        const double f = pos - k, s = f * f * (3 - 2 * f);
        b[i] = static_cast<float>(1.0 + p[k % points] + (p[(k + 1) % points] - p[k % points]) * s);
    }
    return b;
}

// ---------------------------------------------------------------------------
// Engine layers. A four-cylinder four-stroke fires twice per crank revolution
// (1-3-4-2), so the firing frequency is rpm / 60 x 2 and the whole pattern,
// per-cylinder differences included, repeats every two revolutions. Base speeds
// are chosen so one engine cycle is a whole number of samples, and a loop is a
// whole number of cycles: the loop then repeats exactly.

struct EngineVoice {
    float pulseWidth;  // blowdown pulse time constant, as a fraction of the firing period
    float noise;       // combustion noise level
    float mufflerHz;   // overall low-pass
    float intake;      // intake resonance level
    float misfire;     // chance that a firing comes out weak (off throttle burble)
    float crackle;     // deceleration pops per second
    float level;       // loudness (RMS)
};

Buffer EngineLayer(const std::string& name, float rpm, bool onThrottle) {
    Rng rng(Seed(name));
    const int cycle = static_cast<int>(std::lround(SR * 120.0 / rpm));
    const int cycles = std::max(1, static_cast<int>(std::lround(1.6 * SR / cycle)));
    const int n = cycle * cycles;
    const double firing = cycle / 4.0; // samples between firings
    const EngineVoice v = onThrottle ? EngineVoice{0.07f, 0.10f, 2400.0f, 0.22f, 0.0f, 0.0f, 0.24f}
                                     : EngineVoice{0.10f, 0.035f, 1300.0f, 0.08f, 0.18f, 7.0f, 0.13f};

    // Each cylinder has its own strength and a slight timing offset (a real engine is never even).
    const double cylAmp[4] = {1.0 + 0.07 * rng.Signed(), 1.0 + 0.07 * rng.Signed(), 1.0 + 0.07 * rng.Signed(),
                              1.0 + 0.07 * rng.Signed()};
    const double cylShift[4] = {0.0, 0.012 * rng.Signed(), 0.012 * rng.Signed(), 0.012 * rng.Signed()};

    Buffer pulses(n, 0.0f), envelope(n, 0.0f);
    const double tau = v.pulseWidth * firing / SR; // seconds
    const double tauNoise = 0.3 * firing / SR;
    for (int c = 0; c < cycles; ++c) {
        const double cycleAmp = 1.0 + 0.035 * rng.Signed(); // combustion varies cycle to cycle
        for (int j = 0; j < 4; ++j) {
            // Half a firing in, so the loop's seam falls between pulses rather than on one.
            const double t0 = c * double(cycle) + (j + 0.5 + cylShift[j]) * firing + 0.15 * rng.Signed();
            double a = cylAmp[j] * cycleAmp;
            if (rng.Uniform() < v.misfire) a *= 0.35;
            // Exhaust blowdown: a fast rise and a longer decay, (t/tau)^2 e^(-t/tau), peak 1.
            AddEvent(pulses, t0, tau * 14, true, [=](double t) {
                const double x = t / tau;
                return static_cast<float>(a * x * x * std::exp(2.0 - x) / 4.0);
            });
            AddEvent(envelope, t0, tauNoise * 7, true,
                     [=](double t) { return static_cast<float>(a * std::exp(-t / tauNoise)); });
        }
    }
    RemoveMean(pulses);

    // Exhaust and intake as resonators: fixed in hertz (pipe lengths), so they colour each layer differently.
    Buffer out = Filtered(pulses, Biquad::LowPass(v.mufflerHz, 0.707), true);
    Mix(out, Filtered(pulses, Biquad::BandPass(170.0, 2.5), true), 0.45f);
    Mix(out, Filtered(pulses, Biquad::BandPass(520.0, 4.0), true), v.intake);

    // Combustion noise, loudest right after each firing.
    Buffer noise = Filtered(Noise(n, rng), Biquad::BandPass(1600.0, 0.7), true);
    Filter(noise, Biquad::LowPass(5000.0, 0.707), true);
    for (int i = 0; i < n; ++i) noise[i] *= envelope[i];
    Mix(out, noise, v.noise * 3.0f);

    // Off throttle: unburnt fuel pops in the exhaust.
    if (v.crackle > 0) {
        const int pops = static_cast<int>(std::lround(v.crackle * n / SR));
        Buffer crackle(n, 0.0f);
        for (int k = 0; k < pops; ++k)
            NoiseBurst(crackle, rng.Uniform() * n, 0.0004, rng.Range(0.002, 0.006), float(rng.Range(0.4, 1.0)), rng,
                       true);
        Filter(crackle, Biquad::HighPass(400.0, 0.707), true);
        Mix(out, crackle, 0.9f * Peak(out));
    }
    RemoveMean(out);
    NormalizeRms(out, v.level);
    return out;
}

// Starter cranking, the engine catching, a flare of revs and the settle to idle.
Buffer EngineStart(Rng& rng) {
    const int n = static_cast<int>(1.8 * SR);
    Buffer pulses(n, 0.0f), starter(n, 0.0f), noise = Noise(n, rng);
    const double crankEnd = 0.85;
    // Crank speed: the starter turns at about 250 rpm, then the engine runs up to 1500 and settles at 900.
    auto rpmAt = [&](double t) {
        if (t < crankEnd) return 220.0 + 40.0 * std::sin(TwoPi * 2.0 * t);
        const double u = t - crankEnd;
        return 900.0 + 700.0 * (1.0 - std::exp(-u / 0.08)) * std::exp(-u / 0.25);
    };
    double phase = 0, starterPhase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / SR, rpm = rpmAt(t), fire = rpm / 30.0; // firings per second
        const double prev = phase;
        phase += fire / SR;
        if (std::floor(phase) != std::floor(prev)) {
            const double period = SR / fire;
            const bool running = t >= crankEnd;
            const double a = running ? rng.Range(0.85, 1.1) : 0.35; // compression strokes only, then combustion
            const double tau = (running ? 0.07 : 0.2) * period / SR;
            AddEvent(pulses, i, tau * 14, false, [=](double s) {
                const double x = s / tau;
                return static_cast<float>(a * x * x * std::exp(2.0 - x) / 4.0);
            });
        }
        // Starter motor: a geared whine that dips on each compression and stops as the engine catches.
        if (t < crankEnd + 0.05) {
            starterPhase += (310.0 + 25.0 * std::sin(TwoPi * phase)) / SR;
            const double fade = t < crankEnd ? 1.0 : 1.0 - (t - crankEnd) / 0.05;
            starter[i] = static_cast<float>(fade * (0.5 * std::sin(TwoPi * starterPhase) +
                                                    0.25 * std::sin(2 * TwoPi * starterPhase) +
                                                    0.12 * std::sin(3 * TwoPi * starterPhase) + 0.08 * noise[i]));
        }
    }
    Buffer out = Filtered(pulses, Biquad::LowPass(2200.0, 0.707), false);
    Mix(out, Filtered(pulses, Biquad::BandPass(170.0, 2.5), false), 0.45f);
    Filter(starter, Biquad::LowPass(3000.0, 0.707), false);
    Mix(out, starter, 0.25f * Peak(out));
    RemoveMean(out);
    FadeEdges(out, 0.01, 0.25);
    NormalizePeak(out, 0.9f);
    return out;
}

// ---------------------------------------------------------------------------
// Mechanical one-shots.

Buffer GearClunk(Rng& rng, int variant) {
    const int n = static_cast<int>(0.35 * SR);
    Buffer b(n, 0.0f);
    const double thud[3] = {95.0, 120.0, 80.0}, click[3] = {2600.0, 3300.0, 1900.0};
    DampedSine(b, 0.002 * SR, thud[variant], 0.03, 0.8f, false);
    Buffer c(n, 0.0f);
    NoiseBurst(c, 0.002 * SR, 0.0005, 0.006, 1.0f, rng, false);
    // The synchroniser engages a little after the lever moves.
    NoiseBurst(c, (0.045 + 0.01 * variant) * SR, 0.0005, 0.004, 0.5f, rng, false);
    Filter(c, Biquad::BandPass(click[variant], 2.0), false);
    Mix(b, c, 2.5f);
    DampedSine(b, 0.003 * SR, click[variant] * 1.7, 0.012, 0.15f, false);
    FadeEdges(b, 0.001, 0.05);
    NormalizePeak(b, 0.85f);
    return b;
}

Buffer Bump(Rng& rng) {
    const int n = static_cast<int>(0.45 * SR);
    Buffer b(n, 0.0f);
    DampedSine(b, 0.002 * SR, 55.0, 0.06, 1.0f, false);
    DampedSine(b, 0.004 * SR, 130.0, 0.03, 0.4f, false);
    Buffer rattle(n, 0.0f);
    NoiseBurst(rattle, 0.003 * SR, 0.002, 0.04, 1.0f, rng, false);
    Filter(rattle, Biquad::LowPass(700.0, 0.707), false);
    Mix(b, rattle, 0.6f);
    DampedSine(b, 0.02 * SR, 2300.0, 0.02, 0.05f, false); // a loose bracket
    FadeEdges(b, 0.001, 0.08);
    NormalizePeak(b, 0.9f);
    return b;
}

// Relay tick and tock, one blink period long.
Buffer Indicator(Rng& rng) {
    const int n = SR;
    Buffer b(n, 0.0f);
    for (double at : {0.01, 0.51}) {
        const bool tick = at < 0.5;
        Buffer c(n, 0.0f);
        NoiseBurst(c, at * SR, 0.0002, 0.0015, 1.0f, rng, true);
        Filter(c, Biquad::BandPass(tick ? 3200.0 : 2400.0, 3.0), true);
        Mix(b, c, 1.0f);
        DampedSine(b, at * SR, tick ? 1800.0 : 1350.0, 0.006, 0.35f, true);
    }
    NormalizePeak(b, 0.6f);
    return b;
}

Buffer Deflate(Rng& rng) {
    const int n = static_cast<int>(1.8 * SR);
    Buffer bang(n, 0.0f);
    NoiseBurst(bang, 0.002 * SR, 0.0005, 0.01, 1.0f, rng, false);
    DampedSine(bang, 0.002 * SR, 70.0, 0.05, 0.8f, false);
    Buffer hiss = Noise(n, rng);
    SweptBandPass(hiss, [](double t) { return 4500.0 - 1500.0 * t; }, 1.2);
    Filter(hiss, Biquad::HighPass(1200.0, 0.707), false);
    Buffer wander = PeriodicWander(n, 40, 0.25, rng);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / SR;
        hiss[i] *= static_cast<float>(std::min(1.0, t / 0.01) * std::exp(-t / 0.6) * wander[i]);
    }
    Buffer b = bang;
    Mix(b, hiss, 1.6f);
    FadeEdges(b, 0.001, 0.3);
    NormalizePeak(b, 0.9f);
    return b;
}

Buffer Inflate(Rng& rng) {
    const int n = static_cast<int>(1.0 * SR);
    Buffer b = Noise(n, rng);
    SweptBandPass(b, [](double t) { return 1500.0 + 2200.0 * t; }, 1.5);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / SR;
        b[i] *= static_cast<float>(std::min(1.0, t / 0.12) * (t < 0.8 ? 1.0 : std::max(0.0, 1.0 - (t - 0.8) / 0.1)));
    }
    DampedSine(b, 0.9 * SR, 2100.0, 0.008, 0.3f, false); // the valve closes
    FadeEdges(b, 0.005, 0.05);
    NormalizePeak(b, 0.8f);
    return b;
}

Buffer Blowout(Rng& rng) {
    const int n = static_cast<int>(0.75 * SR);
    Buffer b = Noise(n, rng);
    SweptBandPass(b, [](double t) { return 5200.0 * std::exp(-t * 2.2) + 900.0; }, 1.1);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / SR;
        // The valve flutters as the pressure falls.
        const double flutter = 0.75 + 0.25 * std::sin(TwoPi * (28.0 - 14.0 * t) * t);
        b[i] *= static_cast<float>(std::min(1.0, t / 0.006) * std::exp(-t / 0.18) * flutter);
    }
    FadeEdges(b, 0.001, 0.1);
    NormalizePeak(b, 0.85f);
    return b;
}

// ---------------------------------------------------------------------------
// Crashes: a body thud, panel and frame modes, and debris; each one different.

void Modes(Buffer& b, Rng& rng, double t0, int count, double lo, double hi, double decayLo, double decayHi,
           float amp) {
    for (int k = 0; k < count; ++k)
        DampedSine(b, t0 + rng.Range(0, 0.004) * SR, std::exp(rng.Range(std::log(lo), std::log(hi))),
                   rng.Range(decayLo, decayHi), amp * float(rng.Range(0.3, 1.0)), false, rng.Range(0, TwoPi));
}

Buffer Crash(Rng& rng, int variant) {
    const double seconds[4] = {1.5, 1.6, 1.0, 1.8};
    const int n = static_cast<int>(seconds[variant] * SR);
    Buffer b(n, 0.0f), debris(n, 0.0f);
    const double hit = 0.003 * SR;
    switch (variant) {
    case 0: // heavy metal impact
        DampedSine(b, hit, 48.0, 0.12, 1.0f, false);
        Modes(b, rng, hit, 14, 350.0, 3600.0, 0.08, 0.5, 0.25f);
        NoiseBurst(debris, hit, 0.001, 0.09, 1.0f, rng, false);
        Filter(debris, Biquad::LowPass(4500.0, 0.707), false);
        Mix(b, debris, 0.9f);
        break;
    case 1: // metal and breaking glass
        DampedSine(b, hit, 60.0, 0.1, 0.9f, false);
        Modes(b, rng, hit, 10, 400.0, 3000.0, 0.06, 0.35, 0.22f);
        for (int k = 0; k < 70; ++k) {
            const double at = (0.01 + 0.85 * std::pow(rng.Uniform(), 1.8)) * SR;
            DampedSine(b, at, rng.Range(3800.0, 9500.0), rng.Range(0.004, 0.03), float(rng.Range(0.05, 0.22)),
                       false);
        }
        NoiseBurst(debris, hit, 0.0005, 0.03, 1.0f, rng, false);
        Filter(debris, Biquad::HighPass(2500.0, 0.707), false);
        Mix(b, debris, 0.6f);
        break;
    case 2: // plastic bumper crunch
        DampedSine(b, hit, 72.0, 0.07, 0.9f, false);
        for (int k = 0; k < 260; ++k) {
            const double at = 0.6 * std::pow(rng.Uniform(), 2.2) * SR;
            NoiseBurst(debris, hit + at, 0.0003, rng.Range(0.0008, 0.004),
                       float(rng.Range(0.2, 1.0) * std::exp(-at / SR / 0.2)), rng, false);
        }
        Filter(debris, Biquad::BandPass(1800.0, 0.6), false);
        Mix(b, debris, 1.4f);
        break;
    default: // a double hit on a hollow panel with a scrape after it
        for (double at : {0.0, 0.12}) {
            DampedSine(b, hit + at * SR, 42.0, 0.14, at == 0.0 ? 1.0f : 0.7f, false);
            Modes(b, rng, hit + at * SR, 8, 140.0, 900.0, 0.2, 0.7, 0.3f);
        }
        {
            Buffer scrape = Noise(n, rng);
            Filter(scrape, Biquad::BandPass(2200.0, 2.0), false);
            for (int i = 0; i < n; ++i) {
                const double t = double(i) / SR - 0.2;
                scrape[i] *= t < 0 ? 0.0f
                                   : static_cast<float>(std::min(1.0, t / 0.05) * std::exp(-t / 0.35) *
                                                        (0.7 + 0.3 * std::sin(TwoPi * 17.0 * t)));
            }
            Mix(b, scrape, 0.5f);
        }
        break;
    }
    FadeEdges(b, 0.001, 0.3);
    NormalizePeak(b, 0.95f);
    return b;
}

// Exhaust pops: a loop holding one to three bangs, silent at both ends so it joins cleanly.
Buffer ExhaustFlame(Rng& rng, int variant) {
    const double seconds[3] = {0.3, 0.35, 0.42};
    const int n = static_cast<int>(seconds[variant] * SR);
    Buffer b(n, 0.0f), crack(n, 0.0f);
    for (int k = 0; k <= variant; ++k) {
        const double at = (0.01 + k * 0.1 + rng.Range(0, 0.02)) * SR;
        DampedSine(b, at, rng.Range(70.0, 95.0), 0.035, float(rng.Range(0.7, 1.0)), false);
        NoiseBurst(crack, at, 0.0003, rng.Range(0.008, 0.018), float(rng.Range(0.7, 1.0)), rng, false);
    }
    Filter(crack, Biquad::LowPass(4000.0, 0.707), false);
    Mix(b, crack, 1.2f);
    FadeEdges(b, 0.002, 0.04);
    NormalizePeak(b, 0.9f);
    return b;
}

// ---------------------------------------------------------------------------
// Loops.

Buffer Reversing(Rng& rng) {
    const int n = SR; // one second: whole-hertz partials repeat exactly
    Buffer b = Tone(n, {{740.0, 0.6}, {1480.0, 0.25}, {2220.0, 0.1}});
    for (int i = 0; i < n; ++i) b[i] *= static_cast<float>(0.85 + 0.15 * std::sin(TwoPi * 3.0 * i / SR));
    Mix(b, Filtered(Noise(n, rng), Biquad::BandPass(1100.0, 1.0), true), 0.08f);
    NormalizeRms(b, 0.2f);
    return b;
}

Buffer Wind(Rng& rng) {
    const int n = 4 * SR;
    Buffer b = Filtered(Noise(n, rng), Biquad::LowPass(500.0, 0.707), true);
    Filter(b, Biquad::LowPass(900.0, 0.707), true);
    Mix(b, Filtered(Noise(n, rng), Biquad::BandPass(1300.0, 6.0), true), 0.25f); // a faint whistle
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / SR;
        b[i] *= static_cast<float>(1.0 + 0.35 * std::sin(TwoPi * 0.5 * t) + 0.2 * std::sin(TwoPi * 1.25 * t + 1.0));
    }
    RemoveMean(b);
    NormalizeRms(b, 0.2f);
    return b;
}

Buffer Brake(Rng& rng) {
    const int n = SR;
    Buffer b(n);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / SR;
        // 2.9 kHz with a 6 Hz wobble: phase modulation keeps every component on a whole hertz.
        const double ph = TwoPi * 2900.0 * t + (25.0 / 6.0) * std::sin(TwoPi * 6.0 * t);
        b[i] = static_cast<float>((0.6 * std::sin(ph) + 0.12 * std::sin(2 * ph)) *
                                  (0.8 + 0.2 * std::sin(TwoPi * 9.0 * t)));
    }
    Mix(b, Filtered(Noise(n, rng), Biquad::HighPass(4000.0, 0.707), true), 0.05f);
    NormalizeRms(b, 0.2f);
    return b;
}

Buffer WheelFlat(Rng& rng) {
    const int n = SR;
    Buffer b(n, 0.0f), slap(n, 0.0f);
    const int thumps = 6; // per second at the speed the clip stands for
    for (int k = 0; k < thumps; ++k) {
        const double at = (k + 0.5 + 0.05 * rng.Signed()) * n / double(thumps);
        DampedSine(b, at, 58.0, 0.03, float(rng.Range(0.8, 1.0)), true);
        NoiseBurst(slap, at, 0.001, 0.012, float(rng.Range(0.6, 1.0)), rng, true);
    }
    Filter(slap, Biquad::LowPass(900.0, 0.707), true);
    Mix(b, slap, 0.8f);
    Mix(b, Filtered(Noise(n, rng), Biquad::LowPass(300.0, 0.707), true), 0.05f); // road rumble
    RemoveMean(b);
    NormalizeRms(b, 0.2f);
    return b;
}

Buffer Nos(Rng& rng) {
    const int n = 2 * SR;
    Buffer b = Filtered(Noise(n, rng), Biquad::HighPass(2000.0, 0.707), true);
    Mix(b, Filtered(Noise(n, rng), Biquad::BandPass(6000.0, 3.0), true), 0.8f);
    for (int i = 0; i < n; ++i) b[i] *= static_cast<float>(0.9 + 0.1 * std::sin(TwoPi * 11.0 * i / SR));
    NormalizeRms(b, 0.2f);
    return b;
}

Buffer Turbo(Rng& rng) {
    const int n = SR;
    Buffer b(n);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / SR;
        const double ph = TwoPi * 4200.0 * t + (15.0 / 3.0) * std::sin(TwoPi * 3.0 * t);
        b[i] = static_cast<float>(0.5 * std::sin(ph) + 0.1 * std::sin(2 * ph));
    }
    Mix(b, Filtered(Noise(n, rng), Biquad::BandPass(5000.0, 1.5), true), 0.35f);
    NormalizeRms(b, 0.18f);
    return b;
}

Buffer SkidAsphalt(Rng& rng) {
    const int n = 2 * SR;
    Buffer b(n);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / SR;
        // The tyre's stick-slip squeal wanders in pitch; whole-hertz rates keep it periodic in two seconds.
        const double ph = TwoPi * 1000.0 * t + (30.0 / 3.0) * std::sin(TwoPi * 3.0 * t) +
                          (20.0 / 0.5) * std::sin(TwoPi * 0.5 * t);
        b[i] = static_cast<float>(0.6 * std::sin(ph) + 0.22 * std::sin(2 * ph) + 0.08 * std::sin(3 * ph));
    }
    Buffer wander = PeriodicWander(n, 24, 0.2, rng);
    for (int i = 0; i < n; ++i) b[i] *= wander[i];
    Mix(b, Filtered(Noise(n, rng), Biquad::BandPass(2000.0, 0.8), true), 0.12f);
    NormalizeRms(b, 0.2f);
    return b;
}

Buffer SkidGrass(Rng& rng) {
    const int n = 2 * SR;
    Buffer b = Filtered(Noise(n, rng), Biquad::LowPass(2500.0, 0.707), true);
    Filter(b, Biquad::HighPass(300.0, 0.707), true);
    Buffer rustle = PeriodicWander(n, 160, 0.6, rng); // blades brushing past, unevenly
    for (int i = 0; i < n; ++i) b[i] *= std::max(0.0f, rustle[i]);
    RemoveMean(b);
    NormalizeRms(b, 0.1f);
    return b;
}

// Many short grains: dense and fine for sand, sparse pebbles that ring for gravel.
Buffer Granular(Rng& rng, bool gravel) {
    const int n = 2 * SR;
    Buffer b(n, 0.0f), grains(n, 0.0f);
    const int count = gravel ? 240 : 1300;
    for (int k = 0; k < count; ++k) {
        const double at = rng.Uniform() * n;
        if (gravel) {
            DampedSine(b, at, rng.Range(1400.0, 5200.0), rng.Range(0.004, 0.014), float(rng.Range(0.1, 0.5)), true,
                       rng.Range(0, TwoPi));
            NoiseBurst(grains, at, 0.0003, rng.Range(0.002, 0.006), float(rng.Range(0.3, 1.0)), rng, true);
        } else {
            NoiseBurst(grains, at, 0.0002, rng.Range(0.0005, 0.002), float(rng.Range(0.2, 1.0)), rng, true);
        }
    }
    Filter(grains, gravel ? Biquad::BandPass(2500.0, 0.7) : Biquad::BandPass(4500.0, 0.8), true);
    Mix(b, grains, 1.0f);
    Buffer bed = Filtered(Noise(n, rng), Biquad::LowPass(gravel ? 400.0 : 1500.0, 0.707), true);
    Mix(b, bed, gravel ? 0.15f : 0.1f);
    RemoveMean(b);
    NormalizeRms(b, 0.15f);
    return b;
}

// ---------------------------------------------------------------------------

struct Entry {
    ClipInfo info;
    std::function<Buffer(Rng&)> make;
};

const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> e;
        struct Layer { const char* on; const char* off; float rpm; };
        for (Layer l : {Layer{"EngineIdleOn", "EngineIdleOff", 900.0f}, Layer{"EngineLowOn", "EngineLowOff", 2000.0f},
                        Layer{"EngineMedOn", "EngineMedOff", 3500.0f}, Layer{"EngineHighOn", "EngineHighOff", 4500.0f}}) {
            e.push_back({{l.on, true, l.rpm}, [l](Rng&) { return EngineLayer(l.on, l.rpm, true); }});
            e.push_back({{l.off, true, l.rpm}, [l](Rng&) { return EngineLayer(l.off, l.rpm, false); }});
        }
        e.push_back({{"EngineStart", false, 0.0f}, EngineStart});
        e.push_back({{"Gear1", false, 0.0f}, [](Rng& r) { return GearClunk(r, 0); }});
        e.push_back({{"Gear2", false, 0.0f}, [](Rng& r) { return GearClunk(r, 1); }});
        e.push_back({{"Gear3", false, 0.0f}, [](Rng& r) { return GearClunk(r, 2); }});
        e.push_back({{"Reversing", true, 0.0f}, Reversing});
        e.push_back({{"Wind", true, 0.0f}, Wind});
        e.push_back({{"Brake", true, 0.0f}, Brake});
        e.push_back({{"WheelFlat", true, 0.0f}, WheelFlat});
        e.push_back({{"WheelDeflate", false, 0.0f}, Deflate});
        e.push_back({{"WheelInflate", false, 0.0f}, Inflate});
        e.push_back({{"Indicator", true, 0.0f}, Indicator});
        e.push_back({{"Bump", false, 0.0f}, Bump});
        e.push_back({{"NOS", true, 0.0f}, Nos});
        e.push_back({{"Turbo", true, 0.0f}, Turbo});
        e.push_back({{"Blowout", false, 0.0f}, Blowout});
        e.push_back({{"Crash1", false, 0.0f}, [](Rng& r) { return Crash(r, 0); }});
        e.push_back({{"Crash2", false, 0.0f}, [](Rng& r) { return Crash(r, 1); }});
        e.push_back({{"Crash3", false, 0.0f}, [](Rng& r) { return Crash(r, 2); }});
        e.push_back({{"Crash4", false, 0.0f}, [](Rng& r) { return Crash(r, 3); }});
        e.push_back({{"ExhaustFlame1", true, 0.0f}, [](Rng& r) { return ExhaustFlame(r, 0); }});
        e.push_back({{"ExhaustFlame2", true, 0.0f}, [](Rng& r) { return ExhaustFlame(r, 1); }});
        e.push_back({{"ExhaustFlame3", true, 0.0f}, [](Rng& r) { return ExhaustFlame(r, 2); }});
        e.push_back({{"SkidAsphalt", true, 0.0f}, SkidAsphalt});
        e.push_back({{"SkidGrass", true, 0.0f}, SkidGrass});
        e.push_back({{"SkidSand", true, 0.0f}, [](Rng& r) { return Granular(r, false); }});
        e.push_back({{"SkidGravel", true, 0.0f}, [](Rng& r) { return Granular(r, true); }});
        return e;
    }();
    return entries;
}

} // namespace

const std::vector<ClipInfo>& ClipSynth::Catalog() {
    static const std::vector<ClipInfo> catalog = [] {
        std::vector<ClipInfo> c;
        for (const Entry& e : Entries()) c.push_back(e.info);
        return c;
    }();
    return catalog;
}

bool ClipSynth::Synthesize(const std::string& name, SynthClip& out) {
    for (const Entry& e : Entries()) {
        if (name != e.info.name) continue;
        Rng rng(Seed(name));
        out.name = name;
        out.loop = e.info.loop;
        out.baseRPM = e.info.baseRPM;
        out.sampleRate = SR;
        out.samples = e.make(rng);
        return true;
    }
    return false;
}

std::vector<SynthClip> ClipSynth::SynthesizeAll() {
    std::vector<SynthClip> all;
    for (const ClipInfo& info : Catalog()) {
        all.emplace_back();
        Synthesize(info.name, all.back());
    }
    return all;
}

bool ClipSynth::WriteAll(const std::string& dir, engine::AudioSampleFormat format) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        engine::Log::Error("Clip folder \"" + dir + "\" could not be created: " + ec.message());
        return false;
    }
    nlohmann::ordered_json index = nlohmann::ordered_json::object();
    for (const SynthClip& clip : SynthesizeAll()) {
        const std::string path = (std::filesystem::path(dir) / (clip.name + ".wav")).string();
        if (!engine::WavWriter::WriteFile(path, clip.samples.data(), static_cast<int>(clip.samples.size()), 1,
                                          clip.sampleRate, format))
            return false;
        auto& entry = index[clip.name];
        if (clip.baseRPM > 0) entry["baseRPM"] = static_cast<int>(std::lround(clip.baseRPM));
        entry["loop"] = clip.loop;
        entry["length"] = std::round(double(clip.samples.size()) / clip.sampleRate * 10000.0) / 10000.0; // seconds
    }
    const std::string jsonPath = (std::filesystem::path(dir) / "clips.json").string();
    std::ofstream json(jsonPath);
    json << index.dump(2) << "\n";
    if (!json) {
        engine::Log::Error("Clip index \"" + jsonPath + "\" could not be written");
        return false;
    }
    return true;
}

} // namespace synth
