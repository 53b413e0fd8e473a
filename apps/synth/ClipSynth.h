#pragma once
#include "platform/audio/AudioClip.h"

#include <string>
#include <vector>

namespace synth {

// One default clip as the catalog knows it.
struct ClipInfo {
    const char* name; // file stem and asset name under audio/
    bool loop;        // made to loop seamlessly: its last sample runs into its first
    float baseRPM;    // engine layers: the crank speed the loop is recorded at; 0 otherwise
};

struct SynthClip {
    std::string name;
    bool loop = false;
    float baseRPM = 0.0f;
    int sampleRate = 44100;
    std::vector<float> samples; // mono, -1..1
    float Length() const { return static_cast<float>(samples.size()) / sampleRate; }
};

// Synthesises every default sound of the vehicle side from nothing but maths and
// fixed seeds, so the same build always makes the same clips.
class ClipSynth {
public:
    static constexpr int SampleRate = 44100;

    static const std::vector<ClipInfo>& Catalog();
    // False (out untouched) for a name not in the catalog.
    static bool Synthesize(const std::string& name, SynthClip& out);
    static std::vector<SynthClip> SynthesizeAll();
    // Writes <dir>/<name>.wav (mono, 44.1 kHz) for every clip and <dir>/clips.json
    // with each clip's loop flag, length and base engine speed. Creates `dir`.
    // False after one error line when something cannot be written.
    static bool WriteAll(const std::string& dir, engine::AudioSampleFormat format);
};

} // namespace synth
