#pragma once
#include <string>
#include <string_view>

// Small text helpers shared by the input parsers. Names in bindings and layouts
// compare without regard to ASCII case, as they are typed by hand in data files.
namespace engine::inputtext {

inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// True when `list` (items separated by `separator`) holds `item`, ignoring case.
inline bool ListContains(std::string_view list, std::string_view item, char separator = ';') {
    while (!list.empty()) {
        const std::size_t end = list.find(separator);
        const std::string_view part = Trim(list.substr(0, end));
        if (!part.empty() && EqualsIgnoreCase(part, item)) return true;
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return false;
}

inline std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

} // namespace engine::inputtext
