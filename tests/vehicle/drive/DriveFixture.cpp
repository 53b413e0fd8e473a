/*
 * Keeps a text log of the input manager's events in the order they are raised. The constructor
 * subscribes a handler to each event it names, the handlers append entries through Add, and each
 * subscription leaves behind a closure that the destructor runs to undo it. Take hands over the
 * entries and empties the log, while Count only reads, so a Count after a Take sees just the newer
 * raises.
 */
#include "DriveFixture.h"

#include <algorithm>

namespace {

using M = TORVA_InputManager;

// The returned closure keeps a reference to the event and a copy of the id, so the event must
// still exist when it runs.
template <class... Args, class F>
std::function<void()> Listen(engine::Event<Args...>& event, F&& handler) {
    const engine::SubscriptionId id = event.Subscribe(std::forward<F>(handler));
    return [&event, id] { event.Unsubscribe(id); };
}

const char* FlagText(bool b) { return b ? "(true)" : "(false)"; }

} // namespace

CommandLog::CommandLog() {
    auto plain = [this](engine::Event<>& event, const char* name) {
        unsubscribe_.push_back(Listen(event, [this, name] { Add(name); }));
    };
    plain(M::OnGearShiftedUp, "OnGearShiftedUp");
    plain(M::OnGearShiftedDown, "OnGearShiftedDown");
    unsubscribe_.push_back(Listen(M::OnGearToggle, [this](M::TransmissionType t) {
        Add("OnGearToggle(" + std::to_string(static_cast<int>(t)) + ")");
    }));
    unsubscribe_.push_back(Listen(M::OnAutomaticGear, [this](M::SemiAutomaticDNRPGear g) {
        Add("OnAutomaticGear(" + std::to_string(static_cast<int>(g)) + ")");
    }));
    plain(M::OnChangedCamera, "OnChangedCamera");
    unsubscribe_.push_back(
        Listen(M::OnLookBackCamera, [this](bool s) { Add(std::string("OnLookBackCamera") + FlagText(s)); }));
    unsubscribe_.push_back(
        Listen(M::OnHoldOrbitCamera, [this](bool s) { Add(std::string("OnHoldOrbitCamera") + FlagText(s)); }));
    plain(M::OnPressedLowBeamLights, "OnPressedLowBeamLights");
    plain(M::OnPressedHighBeamLights, "OnPressedHighBeamLights");
    plain(M::OnPressedLeftIndicatorLights, "OnPressedLeftIndicatorLights");
    plain(M::OnPressedRightIndicatorLights, "OnPressedRightIndicatorLights");
    plain(M::OnPressedIndicatorLights, "OnPressedIndicatorLights");
    plain(M::OnStartEngine, "OnStartEngine");
    plain(M::OnStopEngine, "OnStopEngine");
    plain(M::OnSteeringHelper, "OnSteeringHelper");
    plain(M::OnTractionHelper, "OnTractionHelper");
    plain(M::OnAngularDragHelper, "OnAngularDragHelper");
    plain(M::OnTurnHelper, "OnTurnHelper");
    plain(M::OnABS, "OnABS");
    plain(M::OnESP, "OnESP");
    plain(M::OnTCS, "OnTCS");
    plain(M::OnRecord, "OnRecord");
    plain(M::OnReplay, "OnReplay");
    plain(M::OnTrailerDetach, "OnTrailerDetach");
}

CommandLog::~CommandLog() {
    // The handlers hold this log's address, and the events outlive it: one left subscribed would
    // write into a destroyed object at the next raise.
    for (auto& u : unsubscribe_) u();
}

std::string CommandLog::Take() {
    std::string s;
    for (const std::string& e : entries_) s += (s.empty() ? "" : " ") + e;
    entries_.clear();
    return s;
}

int CommandLog::Count(const std::string& entry) const {
    // Compares whole entries, so an event with an argument is counted with it, as in
    // "OnLookBackCamera(true)".
    return static_cast<int>(std::count(entries_.begin(), entries_.end(), entry));
}
