#include "SimOptions.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool ParseFloat(const char* text, float& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

template <class I>
bool ParseInt(const char* text, I& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}

} // namespace

const char* SimUsage() {
    return "usage: torva-sim [--scene NAME] [--vehicle TEMPLATE] [--seconds S] [--inputs FILE]\n"
           "                 [--csv FILE|-] [--every N] [--fixed-step DT] [--frame-rate HZ]\n"
           "                 [--plot FILE.svg] [--audio FILE.wav] [--seed N] [--preferences FILE]\n"
           "\n"
           "Runs a scene headless with a fixed frame time and prints what happened.\n"
           "  --scene NAME       scene to load (a name from assets/BuildList.json or assets/scenes/NAME.json); default Demo\n"
           "  --vehicle TEMPLATE template spawned as the player's vehicle (default: the scene's own)\n"
           "  --seconds S        game time to simulate, seconds (default 10)\n"
           "  --inputs FILE      JSON timeline: {\"keys\":[{\"t\":0,\"throttle\":1,\"brake\":0,\"steer\":0,\n"
           "                     \"handbrake\":0,\"clutch\":0,\"nos\":0}],\"commands\":[{\"t\":0,\"do\":\"StartEngine\"}]};\n"
           "                     a key's values hold until the next key\n"
           "  --csv FILE|-       telemetry rows to FILE, or to standard output with -\n"
           "  --every N          a CSV row every N frames (default 1)\n"
           "  --fixed-step DT    physics step in seconds, applied after the scene's own setting\n"
           "  --frame-rate HZ    frames per second of game time (default 60)\n"
           "  --plot FILE.svg    draws speed, engine speed and gear over time\n"
           "  --audio FILE.wav   renders what the listener hears\n"
           "  --seed N           seed of the engine's random numbers (default 1)\n"
           "  --preferences FILE preference store to use (default: a temporary one)\n"
           "Exit codes: 0 success, 2 bad argument or file.\n";
}

bool ParseSimOptions(int argc, char** argv, SimOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = arg.rfind("--", 0) == 0 ? "missing value after " + arg : "unknown argument " + arg;
            return false;
        }
        const char* value = argv[++i];
        auto bad = [&](const char* what) {
            error = "bad value for " + arg + ": \"" + value + "\" (" + what + ")";
            return false;
        };
        if (arg == "--scene") out.scene = value;
        else if (arg == "--vehicle") out.vehicle = value;
        else if (arg == "--inputs") out.inputsFile = value;
        else if (arg == "--csv") out.csvFile = value;
        else if (arg == "--plot") out.plotFile = value;
        else if (arg == "--audio") out.audioFile = value;
        else if (arg == "--preferences") out.preferences = value;
        else if (arg == "--seconds") {
            if (!ParseFloat(value, out.seconds) || out.seconds < 0.0f || out.seconds > 86400.0f)
                return bad("seconds from 0 to 86400");
        } else if (arg == "--every") {
            if (!ParseInt(value, out.every) || out.every < 1) return bad("a whole number of frames, at least 1");
        } else if (arg == "--fixed-step") {
            if (!ParseFloat(value, out.fixedStep) || out.fixedStep < 0.0005f || out.fixedStep > 0.1f)
                return bad("seconds from 0.0005 to 0.1");
        } else if (arg == "--frame-rate") {
            if (!ParseFloat(value, out.frameRate) || out.frameRate < 1.0f || out.frameRate > 1000.0f)
                return bad("frames per second from 1 to 1000");
        } else if (arg == "--seed") {
            if (!ParseInt(value, out.seed)) return bad("a whole number");
        } else {
            error = "unknown argument " + arg;
            return false;
        }
    }
    return true;
}
