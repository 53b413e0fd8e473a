/*
 * Turns the JSON of an inputs file into time-sorted keys and commands, and looks up the inputs in
 * force at a given time. LoadSimTimeline reads the file and passes its text to ParseSimTimeline,
 * which sends each top-level member to ReadKeys or ReadCommands. Parsing stops at the first
 * problem: Fail fills the message and returns false, and the callers pass that on. SimTimeline::At
 * relies on the sorting done here and on a cursor that the caller keeps between calls.
 */
#include "SimTimeline.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using Json = nlohmann::ordered_json;

// Small times a float clock lands just short of still count as reached.
constexpr double kTimeTolerance = 1e-6;

// Returns false so that a check can report and leave in one statement. An empty `where` drops its
// separator, as for problems with the file as a whole.
bool Fail(std::string& error, const std::string& source, const std::string& where, const std::string& what) {
    error = "inputs file " + source + ": " + where + (where.empty() ? "" : ": ") + what;
    return false;
}

// Sets `t` only on success. Zero is allowed; negative times are not.
bool ReadTime(const Json& entry, const std::string& source, const std::string& where, double& t, std::string& error) {
    const auto it = entry.find("t");
    if (it == entry.end()) return Fail(error, source, where, "has no \"t\" (seconds of game time)");
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0.0)
        return Fail(error, source, where, "\"t\" must be a number of seconds, at least 0");
    t = it->get<double>();
    return true;
}

// Works in two passes. The first validates in file order, so messages give the position the user
// sees in the file; the second goes through the sorted keys and fills in the values each one
// leaves out.
bool ReadKeys(const Json& keys, const std::string& source, SimTimeline& out, std::string& error) {
    if (!keys.is_array()) return Fail(error, source, "keys", "must be an array of keys");
    struct Raw {
        double t;
        std::size_t index;
        // Points into `keys`, which stays unchanged and outlives the list; sorting then moves
        // small records instead of JSON objects.
        const Json* entry;
    };
    std::vector<Raw> raw;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string where = "keys[" + std::to_string(i) + "]";
        const Json& key = keys[i];
        if (!key.is_object()) return Fail(error, source, where, "must be an object");
        double t = 0.0;
        if (!ReadTime(key, source, where, t, error)) return false;
        for (const auto& [name, value] : key.items()) {
            if (name == "t") continue;
            // An unknown name is an error, so a misspelt input stops the parse instead of being
            // silently ignored.
            static const char* const kNames[] = {"throttle", "brake", "steer", "handbrake", "clutch", "nos"};
            if (std::find_if(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; }) ==
                std::end(kNames))
                return Fail(error, source, where,
                            "unknown input \"" + name + "\" (throttle, brake, steer, handbrake, clutch, nos)");
            if (!value.is_number() || !std::isfinite(value.get<double>()))
                return Fail(error, source, where, "\"" + name + "\" must be a number");
        }
        raw.push_back({t, i, &key});
    }
    // Must be stable: of two keys at the same time, At returns the later one, which is then the
    // later one in the file.
    std::stable_sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) { return a.t < b.t; });

    // Carries values from key to key, so this loop has to follow the sort. With throttle 1 at t =
    // 0 and only steer 0.5 at t = 2, the second key is stored with throttle 1 and steer 0.5.
    SimInputs held;
    for (const Raw& r : raw) {
        auto take = [&](const char* name, float& field) {
            if (const auto it = r.entry->find(name); it != r.entry->end()) field = it->get<float>();
        };
        take("throttle", held.throttle);
        take("brake", held.brake);
        take("steer", held.steer);
        take("handbrake", held.handbrake);
        take("clutch", held.clutch);
        take("nos", held.nos);
        out.keys.push_back({r.t, held});
    }
    return true;
}

// Checks the form of the commands only; whether the vehicle has such an operation is not looked at
// here.
bool ReadCommands(const Json& commands, const std::string& source, SimTimeline& out, std::string& error) {
    if (!commands.is_array()) return Fail(error, source, "commands", "must be an array of commands");
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string where = "commands[" + std::to_string(i) + "]";
        const Json& entry = commands[i];
        if (!entry.is_object()) return Fail(error, source, where, "must be an object");
        SimCommand c;
        // Kept because the sort below loses the position in the file.
        c.index = i;
        if (!ReadTime(entry, source, where, c.t, error)) return false;
        for (const auto& [name, value] : entry.items()) {
            if (name == "t") continue;
            if (name == "do") {
                if (!value.is_string() || value.get<std::string>().empty())
                    return Fail(error, source, where, "\"do\" must name an operation");
                c.name = value.get<std::string>();
            } else if (name == "arg") {
                if (value.is_boolean()) {
                    c.arg = SimCommand::Arg::Bool;
                    c.flag = value.get<bool>();
                } else if (value.is_number() && std::isfinite(value.get<double>())) {
                    c.arg = SimCommand::Arg::Number;
                    c.number = value.get<double>();
                } else if (value.is_string()) {
                    c.arg = SimCommand::Arg::Text;
                    c.text = value.get<std::string>();
                } else {
                    // Reached by null, arrays and objects. Leaving "arg" out is fine and keeps
                    // Arg::None.
                    return Fail(error, source, where, "\"arg\" must be a number, a text, or true or false");
                }
            } else {
                return Fail(error, source, where, "unknown field \"" + name + "\" (t, do, arg)");
            }
        }
        // Fields may come in any order, so a missing "do" shows only after the loop. An empty one
        // has already been refused above.
        if (c.name.empty()) return Fail(error, source, where, "has no \"do\" (the operation to call)");
        out.commands.push_back(std::move(c));
    }
    std::stable_sort(out.commands.begin(), out.commands.end(),
                     [](const SimCommand& a, const SimCommand& b) { return a.t < b.t; });
    return true;
}

} // namespace

const SimInputs& SimTimeline::At(double t, std::size_t& cursor) const {
    // Static, because the function returns a reference that must outlive the call.
    static const SimInputs kNone;
    // Times only move forward in a run; a step back starts the search over.
    if (cursor > 0 && cursor <= keys.size() && keys[cursor - 1].t > t + kTimeTolerance) cursor = 0;
    while (cursor < keys.size() && keys[cursor].t <= t + kTimeTolerance) ++cursor;
    // The cursor counts the keys already reached. With keys at 0, 2 and 5, a time of 3 leaves it
    // at 2, and the key in force is keys[1].
    return cursor == 0 ? kNone : keys[cursor - 1].inputs;
}

bool ParseSimTimeline(std::string_view text, const std::string& source, SimTimeline& out, std::string& error) {
    // Clears what an earlier parse left, since the readers append.
    out = SimTimeline{};
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // The library's message carries the byte position; drop its "[json.exception...]" prefix.
        std::string what = e.what();
        if (const auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
        return Fail(error, source, "", "is not valid JSON (" + what + ")");
    }
    if (!root.is_object()) return Fail(error, source, "", "must be an object with \"keys\" and \"commands\"");
    // Both members are optional: an empty object is a valid timeline that asks for nothing.
    for (const auto& [name, value] : root.items()) {
        if (name == "keys") {
            if (!ReadKeys(value, source, out, error)) return false;
        } else if (name == "commands") {
            if (!ReadCommands(value, source, out, error)) return false;
        } else {
            return Fail(error, source, "", "unknown member \"" + name + "\" (keys, commands)");
        }
    }
    return true;
}

bool LoadSimTimeline(const std::string& path, SimTimeline& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "inputs file " + path + " cannot be read";
        return false;
    }
    std::ostringstream text;
    // An empty file adds no text, and the parser then reports it as invalid JSON.
    text << file.rdbuf();
    return ParseSimTimeline(text.str(), path, out, error);
}
