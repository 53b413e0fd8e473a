/*
 * Keeps the table of quality presets and a working copy of the chosen one. Choosing a level copies
 * its preset over `current`, so edits made through Mutable leave the table alone and are lost at
 * the next choice, even of the same level. The state is built on first use and starts at index 3,
 * "High".
 */
#include "platform/render/QualitySettings.h"

#include "platform/core/Log.h"

namespace engine {

namespace {
struct State {
    std::vector<QualitySettings::Level> levels;
    int index = 3;
    QualitySettings::Level current;
};

State& Get() {
    static State s = [] {
        State st;
        //            name         shadows res   dist  msaa particles lights
        st.levels = {{"Very Low", false, 512, 20.0f, 0, 500, 2},
                     {"Low", true, 1024, 30.0f, 0, 1000, 4},
                     {"Medium", true, 1024, 50.0f, 2, 2000, 6},
                     {"High", true, 2048, 60.0f, 4, 4000, 8},
                     {"Very High", true, 2048, 90.0f, 4, 8000, 12},
                     {"Ultra", true, 4096, 120.0f, 8, 16000, 16}};
        st.current = st.levels[static_cast<std::size_t>(st.index)];
        return st;
    }();
    return s;
}
} // namespace

const std::vector<QualitySettings::Level>& QualitySettings::Levels() { return Get().levels; }

std::vector<std::string> QualitySettings::Names() {
    std::vector<std::string> out;
    for (const Level& l : Get().levels) out.push_back(l.name);
    return out;
}

int QualitySettings::GetQualityLevel() { return Get().index; }

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    (void)applyExpensiveChanges;
    State& s = Get();
    // With six levels `last` is 5, so -2 becomes 0 and 9 becomes 5.
    const int last = static_cast<int>(s.levels.size()) - 1;
    if (index < 0 || index > last) {
        Log::Error("QualitySettings: level " + std::to_string(index) + " does not exist (0.." + std::to_string(last) +
                   "); clamped");
        index = index < 0 ? 0 : last;
    }
    s.index = index;
    // Assigns into the same object, so references handed out by Current and Mutable stay valid and
    // see the new values.
    s.current = s.levels[static_cast<std::size_t>(index)];
}

const QualitySettings::Level& QualitySettings::Current() { return Get().current; }
QualitySettings::Level& QualitySettings::Mutable() { return Get().current; }
// Must match the starting index in State.
void QualitySettings::Reset() { SetQualityLevel(3); }

} // namespace engine
