#pragma once
#include <string_view>

namespace engine {

class Component;

// One error line per problem of a widget: the first report writes
// "<widget>: <what>", repeats stay silent until the widget is fine again.
class UiProblem {
public:
    void Report(const Component& widget, std::string_view what);
    void Clear() { reported_ = false; }
    bool reported() const { return reported_; }

private:
    bool reported_ = false;
};

// True when `widget` sits under an enabled canvas; otherwise reports it once.
bool CheckUnderCanvas(const Component& widget, UiProblem& problem);

} // namespace engine
