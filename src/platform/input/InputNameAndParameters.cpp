/*
 * Parses the text form of processor and interaction lists into names with key and value strings,
 * and writes an entry back as text. ParseList cuts the text at its top-level commas and hands each
 * piece to Parse, which splits the name from the parameters. Values stay text until a caller asks
 * ToNumber for a number, so a bad number is not noticed while parsing. The first error stops the
 * work and is described in the error string.
 */
#include "platform/input/InputNameAndParameters.h"

#include "platform/input/InputText.h"

#include <cmath>
#include <cstdlib>

namespace engine {

// On failure, the entries before the faulty one stay in the output, so callers should rely on it
// only after true.
bool InputNameAndParameters::ParseList(std::string_view text, std::vector<InputNameAndParameters>& out,
                                       std::string& error) {
    out.clear();
    std::string_view s = inputtext::Trim(text);
    while (!s.empty()) {
        // The entry runs to the first comma outside parentheses.
        int depth = 0;
        // For "Scale(factor=2),Invert" the scan stops at index 15, the comma after the closing
        // parenthesis, and the next round starts at "Invert".
        std::size_t end = 0;
        for (; end < s.size(); ++end) {
            if (s[end] == '(') ++depth;
            else if (s[end] == ')') --depth;
            else if (s[end] == ',' && depth == 0) break;
            // A stray ')' leaves the depth at -1 and an unclosed '(' leaves it above 0; the test
            // below reports both.
            if (depth < 0) break;
        }
        if (depth != 0) {
            error = "unbalanced parentheses in \"" + std::string(text) + "\"";
            return false;
        }
        InputNameAndParameters entry;
        if (!Parse(s.substr(0, end), entry, error)) return false;
        out.push_back(std::move(entry));
        if (end >= s.size()) break;
        s = inputtext::Trim(s.substr(end + 1));
        // Without this check the loop would simply end here and a trailing comma would be
        // accepted.
        if (s.empty()) {
            error = "trailing ',' in \"" + std::string(text) + "\"";
            return false;
        }
    }
    return true;
}

bool InputNameAndParameters::Parse(std::string_view text, InputNameAndParameters& out, std::string& error) {
    out = {};
    std::string_view s = inputtext::Trim(text);
    const std::size_t open = s.find('(');
    out.name = std::string(inputtext::Trim(s.substr(0, open)));
    if (out.name.empty()) {
        error = "missing name in \"" + std::string(text) + "\"";
        return false;
    }
    for (char c : out.name)
        if (c == ')' || c == '=' || c == ',' || c == ' ') {
            error = "malformed name in \"" + std::string(text) + "\"";
            return false;
        }
    // A bare name such as "Invert" is complete without parentheses.
    if (open == std::string_view::npos) return true;
    if (s.back() != ')') {
        error = "missing ')' in \"" + std::string(text) + "\"";
        return false;
    }
    // Drops the '(' and the final ')': "Scale(factor=2)" has 15 characters with '(' at 5, which
    // leaves 8 characters from index 6, "factor=2". For "Scale()" nothing is left and the loop
    // does not run.
    std::string_view params = s.substr(open + 1, s.size() - open - 2);
    while (!inputtext::Trim(params).empty()) {
        const std::size_t comma = params.find(',');
        const std::string_view item = inputtext::Trim(params.substr(0, comma));
        // Splits at the first '=', so any later one belongs to the value.
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            error = "parameter \"" + std::string(item) + "\" of " + out.name + " has no value";
            return false;
        }
        std::string key(inputtext::Trim(item.substr(0, eq)));
        std::string value(inputtext::Trim(item.substr(eq + 1)));
        if (key.empty() || value.empty()) {
            error = "malformed parameter \"" + std::string(item) + "\" of " + out.name;
            return false;
        }
        out.parameters.emplace_back(std::move(key), std::move(value));
        if (comma == std::string_view::npos) break;
        params.remove_prefix(comma + 1);
    }
    return true;
}

bool InputNameAndParameters::ToNumber(std::string_view text, float& value) {
    text = inputtext::Trim(text);
    if (inputtext::EqualsIgnoreCase(text, "true")) {
        value = 1.0f;
        return true;
    }
    if (inputtext::EqualsIgnoreCase(text, "false")) {
        value = 0.0f;
        return true;
    }
    if (text.empty()) return false;
    // strtof is locale-dependent only for the decimal point; data always uses '.'.
    std::string copy(text);
    char* end = nullptr;
    const float v = std::strtof(copy.c_str(), &end);
    // The whole text must be used, so "2x" fails, and an overflow such as "1e999" fails as
    // infinite. The result is assigned only after this test, which keeps the caller's value intact
    // on failure.
    if (end != copy.c_str() + copy.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string InputNameAndParameters::ToString() const {
    std::string s = name;
    if (parameters.empty()) return s;
    s += '(';
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (i) s += ',';
        s += parameters[i].first + "=" + parameters[i].second;
    }
    return s + ')';
}

} // namespace engine
