#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The driving inputs of a key: the record the vehicle's input stage reads.
struct SimInputs {
    float throttle = 0.0f;
    float brake = 0.0f;
    float steer = 0.0f; // -1 left .. 1 right
    float handbrake = 0.0f;
    float clutch = 0.0f;
    float nos = 0.0f;
};

// A set of inputs from `t` seconds of game time until the next key.
struct SimKey {
    double t = 0.0;
    SimInputs inputs; // every value resolved: one a key leaves out is the key before's
};

// A vehicle operation called by name at `t`, with an optional constant argument.
struct SimCommand {
    double t = 0.0;
    std::string name;
    enum class Arg { None, Number, Bool, Text } arg = Arg::None;
    double number = 0.0;
    bool flag = false;
    std::string text;
    std::size_t index = 0; // position in the file, for messages
};

// What an inputs file asks of the vehicle over time: keys and commands, each
// in time order (ties keep their order in the file).
struct SimTimeline {
    std::vector<SimKey> keys;
    std::vector<SimCommand> commands;

    // The inputs in force at `t`: the last key at or before it (all zero before
    // the first). `cursor` remembers where the last call ended, so stepping
    // forward through time is constant work; start it at 0.
    const SimInputs& At(double t, std::size_t& cursor) const;
};

// Reads an inputs file ({"keys": [...], "commands": [...]}). False with a message
// naming the file, the entry and what is wrong; `out` is then unspecified.
bool LoadSimTimeline(const std::string& path, SimTimeline& out, std::string& error);
// The same from text; `source` names it in messages.
bool ParseSimTimeline(std::string_view text, const std::string& source, SimTimeline& out, std::string& error);
