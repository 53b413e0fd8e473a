/*
 * Reads the settings of a "Press" interaction from a parsed entry, refusing other interactions,
 * unknown parameters and values that are not numbers, with the reason in error.
 */
#include "platform/input/InputInteraction.h"

#include "platform/input/InputNameAndParameters.h"
#include "platform/input/InputText.h"

namespace engine {

bool InputInteraction::Create(const InputNameAndParameters& entry, InputInteraction& out, std::string& error) {
    if (!inputtext::EqualsIgnoreCase(entry.name, "Press")) {
        error = "unknown interaction \"" + entry.name + "\"";
        return false;
    }
    // Reset only after the name is accepted, so an unknown interaction leaves out untouched. Later
    // failures can leave it with some parameters already set, so use it only when this returns
    // true. An entry with no parameters succeeds with the defaults.
    out = InputInteraction{};
    for (const auto& [key, value] : entry.parameters) {
        float number = 0.0f;
        if (!InputNameAndParameters::ToNumber(value, number)) {
            error = "interaction \"Press\": parameter \"" + key + "\" is not a number (\"" + value + "\")";
            return false;
        }
        if (inputtext::EqualsIgnoreCase(key, "pressPoint")) {
            // Zero is accepted, and there is no upper limit here.
            if (number < 0.0f) {
                error = "interaction \"Press\": pressPoint must not be negative";
                return false;
            }
            out.pressPoint_ = number;
        } else if (inputtext::EqualsIgnoreCase(key, "behavior")) {
            const int b = static_cast<int>(number);
            if (b < 0 || b > 2 || static_cast<float>(b) != number) {
                error = "interaction \"Press\": behavior must be 0, 1 or 2 (got \"" + value + "\")";
                return false;
            }
            out.behavior_ = static_cast<Behavior>(b);
        } else {
            error = "interaction \"Press\" has no parameter \"" + key + "\"";
            return false;
        }
    }
    return true;
}

} // namespace engine
