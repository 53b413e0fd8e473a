// torva-synth: writes every default sound clip as a WAV file, and clips.json
// describing them, into the folder given on the command line.
#include "ClipSynth.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string dir;
    engine::AudioSampleFormat format = engine::AudioSampleFormat::Int16;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--float") == 0) format = engine::AudioSampleFormat::Float32;
        else if (std::strcmp(argv[i], "--list") == 0) {
            for (const auto& c : synth::ClipSynth::Catalog()) std::printf("%s\n", c.name);
            return 0;
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "torva-synth: unknown option %s\n", argv[i]);
            return 2;
        } else dir = argv[i];
    }
    if (dir.empty()) {
        std::fprintf(stderr, "usage: torva-synth [--float] OUTPUT_FOLDER | --list\n");
        return 2;
    }
    return synth::ClipSynth::WriteAll(dir, format) ? 0 : 1;
}
