#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// One entry of a processor, interaction or composite list: "ScaleVector2(x=0.25,y=0.25)".
struct InputNameAndParameters {
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters; // in written order

    // Splits a comma-separated list ("Scale(factor=2),Invert"); an empty or blank
    // text gives an empty list. On malformed text returns false with `error` set.
    static bool ParseList(std::string_view text, std::vector<InputNameAndParameters>& out, std::string& error);
    static bool Parse(std::string_view text, InputNameAndParameters& out, std::string& error);

    // The value of a parameter as a number ("true"/"false" read as 1/0).
    // Returns false when the text is not a number; leaves `value` as it was.
    static bool ToNumber(std::string_view text, float& value);

    // "Name(a=1,b=2)" again, for error lines.
    std::string ToString() const;
};

} // namespace engine
