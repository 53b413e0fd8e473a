/*
 * Turns the command line into a SimOptions and builds the help text. ParseSimOptions walks the
 * arguments once, takes the word after each option other than --help, -h and --full as its value,
 * and stops at the first bad one with a message. SimUsage sets the input manager's command names,
 * wrapped to a fixed width, between two blocks of fixed text. The two share no data, so an option
 * changed in the parser has to be changed in the text by hand.
 */
#include "SimOptions.h"

#include "vehicle/input/TORVA_InputManager.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// Accepts a text only when the whole of it is one finite number: "2.5" passes, while "2.5s", "
// 2.5", "+2.5" and an empty text fail. std::from_chars ignores the locale, so the decimal sign is
// a point everywhere. After false, out may still have changed: "2.5s" leaves 2.5 in it.
bool ParseFloat(const char* text, float& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    // std::from_chars also reads "nan" and "inf". A NaN would slip through the range checks of
    // ParseSimOptions, where both the less-than and the greater-than test are false for it, so it
    // has to be stopped here.
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

template <class I>
bool ParseInt(const char* text, I& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}

} // namespace

const std::string& SimUsage() {
    // Built on the first call and kept, so the reference handed out stays valid until the program
    // ends.
    static const std::string usage = [] {
        // The input manager's own list, so the text never falls behind it.
        const std::string indent(14, ' ');
        std::string commands = indent;
        // Counts the characters already on the current line, indent included. A value equal to the
        // indent means that the line holds no name yet, which both tests below rely on.
        std::size_t column = indent.size();
        for (std::string_view name : TORVA_InputManager::CommandNames()) {
            // The 1 is for the space before the name. At column 90 a name of five letters ends at
            // 96 and stays, while one of six would reach 97 and starts a new line. The first test
            // keeps a name too long for any line from leaving an empty line before it.
            if (column > indent.size() && column + 1 + name.size() > 96) {
                commands += "\n" + indent;
                column = indent.size();
            }
            // Only between two names: the first on a line follows the indent directly.
            if (column > indent.size()) {
                commands += ' ';
                ++column;
            }
            commands += name;
            column += name.size();
        }
        // The defaults, argument names and CSV columns in this text are typed in, not read from
        // the code. A change to the options, to the column tables in SimCsv.cpp or to the argument
        // names in SimDriver.cpp needs an edit here too.
        return std::string(
                   "usage: torva-sim [--scene NAME] [--vehicle TEMPLATE] [--seconds S] [--inputs FILE]\n"
                   "                 [--csv FILE|-] [--every N] [--fixed-step DT] [--frame-rate HZ]\n"
                   "                 [--plot FILE.svg] [--audio FILE.wav] [--full] [--seed N] [--preferences FILE]\n"
                   "\n"
                   "Runs a scene headless with a fixed frame time, drives its vehicle from a timeline and\n"
                   "writes what happened. The same arguments give the same output, bit for bit.\n"
                   "\n"
                   "  --scene NAME       scene to load: a name from assets/BuildList.json or assets/scenes/NAME.json\n"
                   "                     (default Demo)\n"
                   "  --vehicle TEMPLATE template spawned as the player's vehicle through the API facade: an asset\n"
                   "                     name (Sedan, templates/Sedan) or a template file (.json) anywhere. It takes\n"
                   "                     the place of the scene's own vehicle, or its template's own place when the\n"
                   "                     scene has none. Without it the scene's own player vehicle is driven.\n"
                   "  --seconds S        game time to simulate, seconds (default 10)\n"
                   "  --inputs FILE      timeline of driving inputs and commands (below)\n"
                   "  --csv FILE|-       telemetry rows (below) to FILE, or to standard output with - (the report\n"
                   "                     then goes to standard error)\n"
                   "  --every N          a CSV row every N frames (default 1)\n"
                   "  --fixed-step DT    physics step in seconds; applied after the scene's registry applied the\n"
                   "                     settings asset's, so it wins\n"
                   "  --frame-rate HZ    frames per second of game time (default 60): every frame lasts 1/HZ s\n"
                   "  --plot FILE.svg    draws speed (km/h), engine speed (rpm) and gear over time\n"
                   "  --audio FILE.wav   renders what the listener hears; implies --full\n"
                   "  --full             also runs what only a viewer sees or hears: the cameras drawn (on the\n"
                   "                     null renderer), the camera rig, the visual wheels and the sound. Without\n"
                   "                     it they are left out, which is faster; the telemetry is the same.\n"
                   "  --seed N           seed of the engine's random numbers (default 1)\n"
                   "  --preferences FILE preference store to use (default: a temporary one)\n"
                   "\n"
                   "The driven vehicle starts under the player's control with its engine off.\n"
                   "\n"
                   "Inputs file (JSON):\n"
                   "  {\"keys\": [{\"t\": 0, \"throttle\": 1, \"brake\": 0, \"steer\": 0, \"handbrake\": 0, \"clutch\": 0,\n"
                   "             \"nos\": 0}, ...],\n"
                   "   \"commands\": [{\"t\": 0, \"do\": \"StartEngine\"}, {\"t\": 4, \"do\": \"ShiftToGear\", \"arg\": 1}, ...]}\n"
                   "  keys      from its t (seconds of game time) until the next key, the vehicle gets these\n"
                   "            driving inputs; a value a key leaves out keeps the one before (0 before the first\n"
                   "            key). They fill the record the scene's input manager hands out in place of the\n"
                   "            one it reads from the devices, so the vehicle's input stage shapes them as it\n"
                   "            shapes the player's keys (throttle, brake, handbrake, clutch and nos clamped to\n"
                   "            0..1, steer to -1..1, automatic reverse, the steering curve, ...).\n"
                   "  commands  at its t, \"do\" is called once, with \"arg\" when it takes one. A name is, in order:\n"
                   "            - a command of the input manager, raised as the player's keys raise it, so it\n"
                   "              reaches every vehicle the player controls:\n") +
               commands +
               "\n"
               "              StartEngine cranks a stopped engine (and stops a running one, like the key);\n"
               "              ToggleGear takes \"arg\" Manual, Automatic or Automatic_DNRP; AutomaticGear D, N, R\n"
               "              or P; LookBackCamera and HoldOrbitCamera true or false;\n"
               "            - an operation of the car controller: KillEngine, SetEngine and SetCanControl\n"
               "              (\"arg\" true or false);\n"
               "            - an operation of one of the vehicle's parts, by name: ShiftReverse, ShiftToN,\n"
               "              ShiftToGear (\"arg\" the gear, 0 = first), OverrideRPM (\"arg\" rev/min), ...\n"
               "  An unknown member, input, command or an \"arg\" that does not fit is a bad file.\n"
               "\n"
               "CSV columns (numbers with a '.' whatever the locale):\n"
               "  t (s); the car controller's fields by their own names: speed (km/h, negative backwards),\n"
               "  engineRPM, currentGear (0 = first), direction (-1 in reverse), throttleInput_P, brakeInput_P,\n"
               "  steerInput_P, handbrakeInput_P, clutchInput_P, nosInput_P (what the player asks),\n"
               "  fuelInput_V, throttleInput_V, brakeInput_V, steerInput_V, handbrakeInput_V, clutchInput_V,\n"
               "  gearInput_V, nosInput_V (what the vehicle applies), wheelRPM2Speed (km/h),\n"
               "  producedEngineTorque, producedGearboxTorque, producedDifferentialTorque (N*m), steerAngle\n"
               "  (degrees); pos_x, pos_y, pos_z (m) and yaw (degrees) of the vehicle's root; then for each\n"
               "  wheel i in the vehicle's AllWheelColliders order, from 0: wheel{i}_rpm, wheel{i}_steerAngle\n"
               "  (degrees), wheel{i}_forwardSlip, wheel{i}_sidewaysSlip (the tyre's slip at its ground\n"
               "  contact), wheel{i}_isGrounded (1 or 0), wheel{i}_groundIndex (entry of TORVA_GroundMaterials)\n"
               "  and wheel{i}_totalSlip (smoothed).\n"
               "\n"
               "Exit codes: 0 success, 2 bad argument or file (with a message saying which and why).\n";
    }();
    return usage;
}

// Options not given keep what out held before the call, and an option given twice keeps its last
// value. After false, out holds whatever was read up to the bad argument, so the caller should use
// only error.
bool ParseSimOptions(int argc, char** argv, SimOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Parsing goes on after a request for help, so a bad argument later on the line still
        // makes the call fail.
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            continue;
        }
        // Options without a value have to be handled above the check for a following word; below
        // it, --full at the end of the line would be reported as lacking a value.
        if (arg == "--full") {
            out.full = true;
            continue;
        }
        if (i + 1 >= argc) {
            // The last word on the line cannot have a value. One that starts with "--" is reported
            // as lacking it, before its name is looked up; anything else, such as a stray file
            // name, is called unknown.
            error = arg.rfind("--", 0) == 0 ? "missing value after " + arg : "unknown argument " + arg;
            return false;
        }
        // Taken whatever it looks like, even with a leading dash, which is what lets "--csv -"
        // name standard output. Stepping i here keeps the loop from reading the value as an
        // option.
        const char* value = argv[++i];
        // Returns false so that a check can set the message and leave in one statement. The text
        // passed in states the accepted range and should follow the condition beside it.
        auto bad = [&](const char* what) {
            error = "bad value for " + arg + ": \"" + value + "\" (" + what + ")";
            return false;
        };
        // Names and paths are only stored; whether a scene or file exists is not tested here.
        if (arg == "--scene") out.scene = value;
        else if (arg == "--vehicle") out.vehicle = value;
        else if (arg == "--inputs") out.inputsFile = value;
        else if (arg == "--csv") out.csvFile = value;
        else if (arg == "--plot") out.plotFile = value;
        else if (arg == "--audio") out.audioFile = value;
        else if (arg == "--preferences") out.preferences = value;
        else if (arg == "--seconds") {
            // The number is parsed first, so the range tests see a value that was really read.
            // Both ends are allowed: 0 and 86400 pass, -1 does not.
            if (!ParseFloat(value, out.seconds) || out.seconds < 0.0f || out.seconds > 86400.0f)
                return bad("seconds from 0 to 86400");
        } else if (arg == "--every") {
            if (!ParseInt(value, out.every) || out.every < 1) return bad("a whole number of frames, at least 1");
        } else if (arg == "--fixed-step") {
            if (!ParseFloat(value, out.fixedStep) || out.fixedStep < 0.0005f || out.fixedStep > 0.1f)
                return bad("seconds from 0.0005 to 0.1");
        } else if (arg == "--frame-rate") {
            // A frame lasts 1/HZ seconds, so these limits keep it between 0.001 and 1 second.
            // PutTime in SimCsv.cpp counts on the lower figure: with frames shorter than its four
            // decimals can show, two rows could carry the same time.
            if (!ParseFloat(value, out.frameRate) || out.frameRate < 1.0f || out.frameRate > 1000.0f)
                return bad("frames per second from 1 to 1000");
        } else if (arg == "--seed") {
            // No limits beyond those of the type of seed.
            if (!ParseInt(value, out.seed)) return bad("a whole number");
        } else {
            // Reached by a misspelt option or a stray word that has another word after it.
            error = "unknown argument " + arg;
            return false;
        }
    }
    return true;
}
