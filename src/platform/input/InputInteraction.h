#pragma once
#include <string>

namespace engine {

struct InputNameAndParameters;

// How an action turns actuation into started, performed and canceled.
// "Press(pressPoint=0.5,behavior=0)": behavior 0 performs on press (and cancels
// on release), 1 performs on release, 2 performs on both.
class InputInteraction {
public:
    enum class Kind { Press };
    enum class Behavior { PressOnly = 0, ReleaseOnly = 1, PressAndRelease = 2 };

    // False with `error` set for an unknown interaction or parameter.
    static bool Create(const InputNameAndParameters& entry, InputInteraction& out, std::string& error);

    Kind kind() const { return kind_; }
    Behavior behavior() const { return behavior_; }
    // 0 means the settings' default press point.
    float pressPoint() const { return pressPoint_; }
    const char* Name() const { return "Press"; }

private:
    Kind kind_ = Kind::Press;
    Behavior behavior_ = Behavior::PressOnly;
    float pressPoint_ = 0.0f;
};

} // namespace engine
