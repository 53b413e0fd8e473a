// The default clips made by the content tool: seamless loops, engine layers that
// fire at their stated speed, determinism, and the files the build installs.
#include "AudioTestUtil.h"

#include "ClipSynth.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <map>
#include <sstream>

using namespace synth;

namespace {

const std::map<std::string, SynthClip>& Clips() {
    static const std::map<std::string, SynthClip> clips = [] {
        std::map<std::string, SynthClip> m;
        for (SynthClip& c : ClipSynth::SynthesizeAll()) m.emplace(c.name, std::move(c));
        return m;
    }();
    return clips;
}

double MeanStep(const std::vector<float>& s) {
    double sum = 0.0;
    for (std::size_t i = 1; i < s.size(); ++i) sum += std::fabs(s[i] - s[i - 1]);
    return sum / double(s.size() - 1);
}

// How far the join from the last sample back to the first stands out from the
// clip's ordinary sample-to-sample movement; a click reads far above 1.
double SeamRatio(const std::vector<float>& s) {
    return std::fabs(s.back() - s.front()) / std::max(MeanStep(s), 1e-6);
}

// Amplitude at `hz` by Goertzel's recursion (no FFT, no tables).
double Goertzel(const std::vector<float>& x, std::size_t n, double hz) {
    const double c = 2.0 * std::cos(2.0 * M_PI * hz / ClipSynth::SampleRate);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s0 = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2.0 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / double(n);
}

TEST(ClipSynth, TheCatalogMatchesTheFilesTheBuildDeclares) {
    std::vector<std::string> declared;
    std::stringstream ss(TORVA_CLIP_NAMES);
    for (std::string name; std::getline(ss, name, ',');) declared.push_back(name);
    std::vector<std::string> catalog;
    for (const ClipInfo& c : ClipSynth::Catalog()) catalog.push_back(c.name);
    EXPECT_EQ(catalog, declared);
}

TEST(ClipSynth, EveryClipIsAudibleFiniteAndWithinFullScale) {
    for (const auto& [name, clip] : Clips()) {
        SCOPED_TRACE(name);
        ASSERT_GT(clip.samples.size(), 1000u);
        EXPECT_EQ(clip.sampleRate, 44100);
        float peak = 0.0f;
        for (float x : clip.samples) {
            ASSERT_TRUE(std::isfinite(x));
            peak = std::max(peak, std::fabs(x));
        }
        EXPECT_LE(peak, 0.99f);
        EXPECT_GT(audiotest::Rms(clip.samples), 0.01f);
        if (!clip.loop) {
            // One-shots start and end in silence: no click when they start or are cut off.
            EXPECT_LT(std::fabs(clip.samples.front()), 1e-3f);
            EXPECT_LT(std::fabs(clip.samples.back()), 1e-3f);
        }
    }
}

TEST(ClipSynth, EveryLoopEndMeetsItsStartWithoutAJump) {
    int loops = 0;
    for (const auto& [name, clip] : Clips()) {
        if (!clip.loop) continue;
        SCOPED_TRACE(name);
        ++loops;
        EXPECT_LT(SeamRatio(clip.samples), 4.0);
    }
    EXPECT_GE(loops, 8) << "the engine layers at least are loops";

    // The measure does catch a click: a tone cut a quarter period short jumps by its amplitude.
    std::vector<float> cut(44100 - 25);
    for (std::size_t i = 0; i < cut.size(); ++i) cut[i] = 0.5f * std::sin(2.0 * M_PI * 441.0 * i / 44100.0);
    EXPECT_GT(SeamRatio(cut), 10.0);
}

TEST(ClipSynth, EngineLayersFireAtTheirBaseSpeed) {
    for (const ClipInfo& info : ClipSynth::Catalog()) {
        if (info.baseRPM <= 0.0f) continue;
        SCOPED_TRACE(info.name);
        const SynthClip& clip = Clips().at(info.name);
        EXPECT_TRUE(clip.loop);
        // A four-stroke four fires twice per revolution.
        const double firing = info.baseRPM / 60.0 * 2.0;
        // Scan 20..600 Hz in 1 Hz steps over one second of the loop.
        const std::size_t n = 44100;
        double best = 0.0, bestHz = 0.0;
        for (double hz = 20.0; hz <= 600.0; hz += 1.0) {
            const double a = Goertzel(clip.samples, n, hz);
            if (a > best) best = a, bestHz = hz;
        }
        EXPECT_NEAR(bestHz, firing, std::max(1.0, firing * 0.02));
        // Half orders (one cylinder differing from the others) are there, but well below the firing order.
        const double cycleHz = info.baseRPM / 120.0;
        EXPECT_GT(Goertzel(clip.samples, clip.samples.size(), cycleHz * 2.0), 0.0005);
        EXPECT_LT(Goertzel(clip.samples, clip.samples.size(), cycleHz * 2.0), 0.5 * best);
        // The loop holds a whole number of engine cycles (two revolutions each).
        const double cycles = clip.samples.size() / (44100.0 * 120.0 / info.baseRPM);
        EXPECT_NEAR(cycles, std::round(cycles), 1e-9);
    }
}

TEST(ClipSynth, OffThrottleLayersAreSofterAndCrackle) {
    for (const char* layer : {"Idle", "Low", "Med", "High"}) {
        SCOPED_TRACE(layer);
        const auto& on = Clips().at(std::string("Engine") + layer + "On").samples;
        const auto& off = Clips().at(std::string("Engine") + layer + "Off").samples;
        EXPECT_LT(audiotest::Rms(off), 0.7f * audiotest::Rms(on));
        // Crackle: sharp pops make the off-throttle loop's steepest steps stand far above its level.
        auto crest = [](const std::vector<float>& s) {
            float steepest = 0.0f;
            for (std::size_t i = 1; i < s.size(); ++i) steepest = std::max(steepest, std::fabs(s[i] - s[i - 1]));
            return steepest / audiotest::Rms(s);
        };
        EXPECT_GT(crest(off), 2.0f * crest(on));
    }
}

TEST(ClipSynth, SkidSoundsDifferBySurface) {
    const auto& asphalt = Clips().at("SkidAsphalt").samples;
    const auto& grass = Clips().at("SkidGrass").samples;
    const auto& sand = Clips().at("SkidSand").samples;
    const auto& gravel = Clips().at("SkidGravel").samples;
    // Asphalt squeals: a tone repeats itself one period later (about a millisecond); noise does not.
    auto tonality = [](const std::vector<float>& x) {
        double best = 0.0;
        for (std::size_t lag = 30; lag <= 60; ++lag) {
            double xy = 0, xx = 0, yy = 0;
            for (std::size_t i = 0; i + lag < x.size(); ++i)
                xy += x[i] * x[i + lag], xx += x[i] * x[i], yy += x[i + lag] * x[i + lag];
            best = std::max(best, xy / std::sqrt(xx * yy));
        }
        return best;
    };
    EXPECT_GT(tonality(asphalt), 0.8);
    for (const auto* other : {&grass, &sand, &gravel}) EXPECT_LT(tonality(*other), 0.5);
    // Grass is the softest.
    for (const auto* other : {&asphalt, &sand, &gravel}) EXPECT_LT(audiotest::Rms(grass), audiotest::Rms(*other));
    // Sand and gravel crunch: granular, so their peaks stand far above their level.
    for (const auto* grainy : {&sand, &gravel}) {
        float peak = 0.0f;
        for (float x : *grainy) peak = std::max(peak, std::fabs(x));
        EXPECT_GT(peak / audiotest::Rms(*grainy), 5.0f);
    }
}

TEST(ClipSynth, CrashesAreDifferentFromEachOther) {
    std::vector<const std::vector<float>*> crashes;
    for (const char* n : {"Crash1", "Crash2", "Crash3", "Crash4"}) crashes.push_back(&Clips().at(n).samples);
    for (std::size_t a = 0; a < crashes.size(); ++a)
        for (std::size_t b = a + 1; b < crashes.size(); ++b) {
            const auto& x = *crashes[a];
            const auto& y = *crashes[b];
            double xy = 0, xx = 0, yy = 0;
            for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i)
                xy += x[i] * y[i], xx += x[i] * x[i], yy += y[i] * y[i];
            EXPECT_LT(std::fabs(xy) / std::sqrt(xx * yy), 0.5) << "Crash" << a + 1 << " vs Crash" << b + 1;
        }
}

TEST(ClipSynth, OutputIsDeterministicAndUnknownNamesAreRefused) {
    SynthClip again;
    ASSERT_TRUE(ClipSynth::Synthesize("EngineMedOff", again));
    EXPECT_EQ(again.samples, Clips().at("EngineMedOff").samples);
    ASSERT_TRUE(ClipSynth::Synthesize("SkidGravel", again));
    EXPECT_EQ(again.samples, Clips().at("SkidGravel").samples);
    SynthClip untouched;
    EXPECT_FALSE(ClipSynth::Synthesize("Kazoo", untouched));
    EXPECT_TRUE(untouched.samples.empty());
}

TEST(ClipSynth, WritesWavFilesAndAnIndexTheEngineCanLoad) {
    const auto dir = std::filesystem::temp_directory_path() / ("torva_synth_out_" + std::to_string(::getpid())) / "audio";
    std::filesystem::remove_all(dir.parent_path());
    ASSERT_TRUE(ClipSynth::WriteAll(dir.string(), engine::AudioSampleFormat::Int16));
    std::ifstream in(dir / "clips.json");
    const auto index = nlohmann::json::parse(in);
    ASSERT_EQ(index.size(), ClipSynth::Catalog().size());
    for (const ClipInfo& info : ClipSynth::Catalog()) {
        SCOPED_TRACE(info.name);
        const auto& entry = index.at(info.name);
        EXPECT_EQ(entry.at("loop").get<bool>(), info.loop);
        if (info.baseRPM > 0) EXPECT_EQ(entry.at("baseRPM").get<float>(), info.baseRPM);
        else EXPECT_FALSE(entry.contains("baseRPM"));
        auto clip = engine::AudioClip::Load((dir / (std::string(info.name) + ".wav")).string());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name(), info.name);
        EXPECT_EQ(clip->Channels(), 1);
        EXPECT_EQ(clip->SampleRate(), 44100);
        const auto& made = Clips().at(info.name).samples;
        ASSERT_EQ(clip->Frames(), static_cast<int>(made.size()));
        EXPECT_NEAR(entry.at("length").get<double>(), clip->Length(), 1e-4);
        for (int i : {0, clip->Frames() / 3, clip->Frames() - 1}) EXPECT_NEAR(clip->Sample(i), made[i], 1.0 / 16000.0);
    }
    std::filesystem::remove_all(dir.parent_path());

    engine::Log::SetEcho(false);
    engine::Log::ClearTail();
    EXPECT_FALSE(ClipSynth::WriteAll("/proc/no/such/place", engine::AudioSampleFormat::Int16));
    EXPECT_EQ(engine::Log::ErrorCount(), 1u);
    engine::Log::SetEcho(true);
}

} // namespace
