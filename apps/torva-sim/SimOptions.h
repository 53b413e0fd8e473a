#pragma once
#include <cstdint>
#include <string>

// Command line of torva-sim. Parsing never exits: it returns what went wrong.
struct SimOptions {
    std::string scene = "Demo";
    std::string vehicle;       // template spawned as the player's vehicle
    std::string inputsFile;    // JSON timeline of driving inputs and commands
    std::string csvFile;       // "-" writes to standard output
    std::string plotFile;      // SVG of speed, engine speed and gear over time
    std::string audioFile;     // WAV of what the listener hears
    std::string preferences;   // preference store file
    float seconds = 10.0f;
    int every = 1;             // a CSV row every N frames
    float fixedStep = 0.0f;    // 0: the scene's own
    float frameRate = 60.0f;   // frames per second of game time
    std::uint32_t seed = 1;
    bool full = false;         // run the presentation too (rendering, camera rig, visual wheels, sound)
    bool help = false;
};

// Fills `out`; false with a message in `error` when an argument is bad.
bool ParseSimOptions(int argc, char** argv, SimOptions& out, std::string& error);
// The --help text.
const std::string& SimUsage();
