/*
 * Gathers driving input and turns discrete commands into static events. Each Update refreshes the
 * shared inputs object from one source: the on-screen controls, the action maps or the classic
 * axes, chosen by the settings, unless an override has taken the object over. Commands arrive by
 * three routes, namely action callbacks, classic key polling and RaiseCommand by name, and all end
 * in the same small static methods that invoke the events. The action callbacks are subscribed
 * once, when the action maps are first needed, and each checks the settings before raising
 * anything.
 */
#include "vehicle/input/TORVA_InputManager.h"

#include "platform/input/Input.h"
#include "platform/input/InputAction.h"
#include "platform/math/Mathf.h"
#include "vehicle/core/TORVA_Settings.h"
#include "vehicle/input/TORVA_InputActions.h"
#include "vehicle/input/TORVA_MobileInputs.h"

#include <array>
#include <charconv>

// Shared by every manager and null until EnsureActions builds it. That null test is also what
// keeps the handlers from being subscribed twice.
TORVA_InputActions* TORVA_InputManager::newInputSystemActions = nullptr;

// The events are static, so a subscription belongs to no particular manager, and a subscriber that
// goes away has to remove its own handler.
engine::Event<> TORVA_InputManager::OnGearShiftedUp;
engine::Event<> TORVA_InputManager::OnGearShiftedDown;
engine::Event<TORVA_InputManager::TransmissionType> TORVA_InputManager::OnGearToggle;
engine::Event<TORVA_InputManager::SemiAutomaticDNRPGear> TORVA_InputManager::OnAutomaticGear;
engine::Event<> TORVA_InputManager::OnChangedCamera;
engine::Event<bool> TORVA_InputManager::OnLookBackCamera;
engine::Event<bool> TORVA_InputManager::OnHoldOrbitCamera;
engine::Event<> TORVA_InputManager::OnPressedLowBeamLights;
engine::Event<> TORVA_InputManager::OnPressedHighBeamLights;
engine::Event<> TORVA_InputManager::OnPressedLeftIndicatorLights;
engine::Event<> TORVA_InputManager::OnPressedRightIndicatorLights;
engine::Event<> TORVA_InputManager::OnPressedIndicatorLights;
engine::Event<> TORVA_InputManager::OnStartEngine;
engine::Event<> TORVA_InputManager::OnStopEngine;
engine::Event<> TORVA_InputManager::OnSteeringHelper;
engine::Event<> TORVA_InputManager::OnTractionHelper;
engine::Event<> TORVA_InputManager::OnAngularDragHelper;
engine::Event<> TORVA_InputManager::OnTurnHelper;
engine::Event<> TORVA_InputManager::OnABS;
engine::Event<> TORVA_InputManager::OnESP;
engine::Event<> TORVA_InputManager::OnTCS;
engine::Event<> TORVA_InputManager::OnRecord;
engine::Event<> TORVA_InputManager::OnReplay;
engine::Event<> TORVA_InputManager::OnTrailerDetach;

namespace {

using Context = TORVA_InputManager::CallbackContext;

// The action maps stay enabled once made; switched to the classic axes at run
// time, their handlers must not raise every command a second time.
bool ActionMapsInUse() {
    // Missing settings count as "in use", the same default KeyboardInputs takes. The two tests
    // must agree, or a command could be raised by both routes or by neither.
    const TORVA_Settings* settings = TORVA_Settings::Instance();
    return !settings || settings->useNewInputSystem;
}

// An action that was not found reads as 0, so its control rests at neutral.
float ReadFloat(const engine::InputAction* action) { return action ? action->ReadValue<float>() : 0.0f; }

// Subscribes a handler that outlives every manager; a missing action (a
// definition that failed to load it) simply never fires.
void On(engine::InputAction* action, engine::Event<const Context&> engine::InputAction::*notification,
        void (*handler)(const Context&)) {
    // The subscription result is not kept, so these handlers cannot be removed one by one later.
    // The handler's parameter type also selects the CallbackContext overload where a command has a
    // plain one of the same name.
    if (action) (action->*notification).Subscribe(handler);
}

// Whole numbers written as text, as a timeline or a command line gives them.
bool ParseInt(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    // from_chars takes no leading spaces or plus sign and fails on empty or out-of-range text.
    // Requiring p to reach the end rejects trailing characters: "12a" returns false, although out
    // already holds 12, so callers must ignore out on failure.
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

bool ParseBool(std::string_view text, bool& out) {
    // The comma operator stores the value and then returns true for "parsed", so the second line
    // stores false yet still returns true. Other spellings, such as "TRUE", fail and leave out
    // untouched.
    if (text == "true" || text == "True" || text == "1") return out = true, true;
    if (text == "false" || text == "False" || text == "0") return out = false, true;
    return false;
}

// A name out of `names`, or its position written as a number.
template <std::size_t N>
bool ParseNamed(std::string_view text, const std::array<std::string_view, N>& names, int& out) {
    // Names are tried first and must match exactly, including case. With the transmission names,
    // "Automatic" gives 1.
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i]) return out = static_cast<int>(i), true;
    // With three names, "2" is accepted as position 2, while "3" and "-1" parse as numbers but
    // fail the range test.
    return ParseInt(text, out) && out >= 0 && out < static_cast<int>(N);
}

// RaiseCommand casts the position in this list straight to TransmissionType, so the order here
// must follow the enumerator values.
constexpr std::array<std::string_view, 3> kTransmissionNames = {"Manual", "Automatic", "Automatic_DNRP"};
// Positions are cast to SemiAutomaticDNRPGear in the same way: "R" becomes 2.
constexpr std::array<std::string_view, 4> kLeverNames = {"D", "N", "R", "P"};

// Tells RaiseCommand how to parse the value text and which call to make with it.
enum class Argument { None, Bool, Transmission, Lever };

// One command the name lookup knows: its operation, its event, and how it is raised.
struct Command {
    std::string_view operation;
    std::string_view event;
    Argument argument;
    // Must be set when argument is None, just as withBool must be for Bool, because RaiseCommand
    // calls them without a null test. Transmission and Lever rows leave both null, since
    // RaiseCommand calls ToggleGear and AutomaticGear itself.
    void (*plain)();
    void (*withBool)(bool);
};

// The size must equal the number of rows. An extra row fails to compile, but a missing one leaves
// a blank entry whose empty name would match an empty command and call a null pointer.
const std::array<Command, 24>& Commands() {
    using M = TORVA_InputManager;
    // Built on the first call and shared afterwards. The lambdas pick the overload without a
    // context, so a command raised by name skips the ActionMapsInUse check.
    static const std::array<Command, 24> commands = {{
        {"StartEngine", "OnStartEngine", Argument::None, [] { M::StartEngine(); }, nullptr},
        {"StopEngine", "OnStopEngine", Argument::None, [] { M::StopEngine(); }, nullptr},
        {"GearShiftUp", "OnGearShiftedUp", Argument::None, [] { M::GearShiftUp(); }, nullptr},
        {"GearShiftDown", "OnGearShiftedDown", Argument::None, [] { M::GearShiftDown(); }, nullptr},
        {"ToggleGear", "OnGearToggle", Argument::Transmission, nullptr, nullptr},
        {"AutomaticGear", "OnAutomaticGear", Argument::Lever, nullptr, nullptr},
        {"LowBeamHeadlights", "OnPressedLowBeamLights", Argument::None, [] { M::LowBeamHeadlights(); }, nullptr},
        {"HighBeamHeadlights", "OnPressedHighBeamLights", Argument::None, [] { M::HighBeamHeadlights(); }, nullptr},
        {"IndicatorLeftlights", "OnPressedLeftIndicatorLights", Argument::None, [] { M::IndicatorLeftlights(); },
         nullptr},
        {"IndicatorRightlights", "OnPressedRightIndicatorLights", Argument::None, [] { M::IndicatorRightlights(); },
         nullptr},
        {"Indicatorlights", "OnPressedIndicatorLights", Argument::None, [] { M::Indicatorlights(); }, nullptr},
        {"SteeringHelper", "OnSteeringHelper", Argument::None, [] { M::SteeringHelper(); }, nullptr},
        {"TractionHelper", "OnTractionHelper", Argument::None, [] { M::TractionHelper(); }, nullptr},
        {"AngularDragHelper", "OnAngularDragHelper", Argument::None, [] { M::AngularDragHelper(); }, nullptr},
        {"TurnHelper", "OnTurnHelper", Argument::None, [] { M::TurnHelper(); }, nullptr},
        {"ABS", "OnABS", Argument::None, [] { M::ABS(); }, nullptr},
        {"ESP", "OnESP", Argument::None, [] { M::ESP(); }, nullptr},
        {"TCS", "OnTCS", Argument::None, [] { M::TCS(); }, nullptr},
        {"ChangeCamera", "OnChangedCamera", Argument::None, [] { M::ChangeCamera(); }, nullptr},
        {"LookBackCamera", "OnLookBackCamera", Argument::Bool, nullptr, [](bool s) { M::LookBackCamera(s); }},
        {"HoldOrbitCamera", "OnHoldOrbitCamera", Argument::Bool, nullptr, [](bool s) { M::HoldOrbitCamera(s); }},
        {"Record", "OnRecord", Argument::None, [] { M::Record(); }, nullptr},
        {"Replay", "OnReplay", Argument::None, [] { M::Replay(); }, nullptr},
        {"TrailDetach", "OnTrailerDetach", Argument::None, [] { M::TrailDetach(); }, nullptr},
    }};
    return commands;
}

} // namespace

// The object is shared with the caller, so later changes made through the caller's pointer show up
// here without another call. Once the flag is set, Update no longer writes to the object. Passing
// null is tolerated: the next Update puts a default object in its place and leaves it alone.
void TORVA_InputManager::OverrideInputs(std::shared_ptr<TORVA_Inputs> newInputs) {
    inputs = std::move(newInputs);
    overrideInputs = true;
}

// These methods are the single point where each event is raised, whichever route the command took.
// They check no settings; the callers decide whether a command may go through.
void TORVA_InputManager::GearShiftUp() { OnGearShiftedUp.Invoke(); }
void TORVA_InputManager::GearShiftDown() { OnGearShiftedDown.Invoke(); }
void TORVA_InputManager::ToggleGear(TransmissionType type) { OnGearToggle.Invoke(type); }
void TORVA_InputManager::AutomaticGear(SemiAutomaticDNRPGear lever) { OnAutomaticGear.Invoke(lever); }
void TORVA_InputManager::ChangeCamera() { OnChangedCamera.Invoke(); }
void TORVA_InputManager::LowBeamHeadlights() { OnPressedLowBeamLights.Invoke(); }
void TORVA_InputManager::HighBeamHeadlights() { OnPressedHighBeamLights.Invoke(); }
void TORVA_InputManager::IndicatorLeftlights() { OnPressedLeftIndicatorLights.Invoke(); }
void TORVA_InputManager::IndicatorRightlights() { OnPressedRightIndicatorLights.Invoke(); }
void TORVA_InputManager::Indicatorlights() { OnPressedIndicatorLights.Invoke(); }
void TORVA_InputManager::LookBackCamera(bool state) { OnLookBackCamera.Invoke(state); }
void TORVA_InputManager::HoldOrbitCamera(bool state) { OnHoldOrbitCamera.Invoke(state); }
void TORVA_InputManager::StartEngine() { OnStartEngine.Invoke(); }
void TORVA_InputManager::StopEngine() { OnStopEngine.Invoke(); }
void TORVA_InputManager::SteeringHelper() { OnSteeringHelper.Invoke(); }
void TORVA_InputManager::TractionHelper() { OnTractionHelper.Invoke(); }
void TORVA_InputManager::AngularDragHelper() { OnAngularDragHelper.Invoke(); }
void TORVA_InputManager::TurnHelper() { OnTurnHelper.Invoke(); }
void TORVA_InputManager::ABS() { OnABS.Invoke(); }
void TORVA_InputManager::ESP() { OnESP.Invoke(); }
void TORVA_InputManager::TCS() { OnTCS.Invoke(); }
void TORVA_InputManager::Record() { OnRecord.Invoke(); }
void TORVA_InputManager::Replay() { OnReplay.Invoke(); }
void TORVA_InputManager::TrailDetach() { OnTrailerDetach.Invoke(); }

// The overloads taking a context are the action-map handlers. They ignore the context and forward
// to the plain method only while the maps are in use, because the maps keep notifying after a
// switch to the classic keys.
void TORVA_InputManager::GearShiftUp(const CallbackContext&) {
    if (ActionMapsInUse()) GearShiftUp();
}
void TORVA_InputManager::GearShiftDown(const CallbackContext&) {
    if (ActionMapsInUse()) GearShiftDown();
}
void TORVA_InputManager::ChangeCamera(const CallbackContext&) {
    if (ActionMapsInUse()) ChangeCamera();
}
void TORVA_InputManager::LowBeamHeadlights(const CallbackContext&) {
    if (ActionMapsInUse()) LowBeamHeadlights();
}
void TORVA_InputManager::HighBeamHeadlights(const CallbackContext&) {
    if (ActionMapsInUse()) HighBeamHeadlights();
}
void TORVA_InputManager::IndicatorLeftlights(const CallbackContext&) {
    if (ActionMapsInUse()) IndicatorLeftlights();
}
void TORVA_InputManager::IndicatorRightlights(const CallbackContext&) {
    if (ActionMapsInUse()) IndicatorRightlights();
}
void TORVA_InputManager::Indicatorlights(const CallbackContext&) {
    if (ActionMapsInUse()) Indicatorlights();
}
void TORVA_InputManager::StartEngine(const CallbackContext&) {
    if (ActionMapsInUse()) StartEngine();
}
void TORVA_InputManager::StopEngine(const CallbackContext&) {
    if (ActionMapsInUse()) StopEngine();
}
void TORVA_InputManager::SteeringHelper(const CallbackContext&) {
    if (ActionMapsInUse()) SteeringHelper();
}
void TORVA_InputManager::TractionHelper(const CallbackContext&) {
    if (ActionMapsInUse()) TractionHelper();
}
void TORVA_InputManager::AngularDragHelper(const CallbackContext&) {
    if (ActionMapsInUse()) AngularDragHelper();
}
void TORVA_InputManager::TurnHelper(const CallbackContext&) {
    if (ActionMapsInUse()) TurnHelper();
}
void TORVA_InputManager::ABS(const CallbackContext&) {
    if (ActionMapsInUse()) ABS();
}
void TORVA_InputManager::ESP(const CallbackContext&) {
    if (ActionMapsInUse()) ESP();
}
void TORVA_InputManager::TCS(const CallbackContext&) {
    if (ActionMapsInUse()) TCS();
}
void TORVA_InputManager::Record(const CallbackContext&) {
    if (ActionMapsInUse()) Record();
}
void TORVA_InputManager::Replay(const CallbackContext&) {
    if (ActionMapsInUse()) Replay();
}
void TORVA_InputManager::TrailDetach(const CallbackContext&) {
    if (ActionMapsInUse()) TrailDetach();
}
// Held controls need two handlers: performed reports true and canceled reports false, which
// together give subscribers the start and end of the hold.
void TORVA_InputManager::LookBackCameraPerformed(const CallbackContext&) {
    if (ActionMapsInUse()) LookBackCamera(true);
}
void TORVA_InputManager::LookBackCameraCanceled(const CallbackContext&) {
    if (ActionMapsInUse()) LookBackCamera(false);
}
void TORVA_InputManager::HoldOrbitCameraPerformed(const CallbackContext&) {
    if (ActionMapsInUse()) HoldOrbitCamera(true);
}
void TORVA_InputManager::HoldOrbitCameraCanceled(const CallbackContext&) {
    if (ActionMapsInUse()) HoldOrbitCamera(false);
}

// Accepts either the operation or the event name, matched exactly, and returns true only if an
// event was raised. For example, "ToggleGear" or "OnGearToggle" with value "Automatic" parses to 1
// and raises OnGearToggle with that type. An unknown name or a value that does not parse returns
// false and raises nothing.
bool TORVA_InputManager::RaiseCommand(std::string_view name, std::string_view value) {
    for (const Command& c : Commands()) {
        if (name != c.operation && name != c.event) continue;
        switch (c.argument) {
        // The value is ignored here, so a stray one does not make the command fail.
        case Argument::None: c.plain(); return true;
        case Argument::Bool: {
            bool state = false;
            if (!ParseBool(value, state)) return false;
            c.withBool(state);
            return true;
        }
        case Argument::Transmission: {
            int index = 0;
            if (!ParseNamed(value, kTransmissionNames, index)) return false;
            ToggleGear(static_cast<TransmissionType>(index));
            return true;
        }
        case Argument::Lever: {
            int index = 0;
            if (!ParseNamed(value, kLeverNames, index)) return false;
            AutomaticGear(static_cast<SemiAutomaticDNRPGear>(index));
            return true;
        }
        }
    }
    return false;
}

const std::vector<std::string_view>& TORVA_InputManager::CommandNames() {
    // Filled once from the command table, in table order, with operation names only. The views
    // point at string literals, so they stay valid for the whole run.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        for (const Command& c : Commands()) out.push_back(c.operation);
        return out;
    }();
    return names;
}

void TORVA_InputManager::Awake() {
    // An object already supplied through OverrideInputs is kept rather than replaced.
    if (!inputs) inputs = std::make_shared<TORVA_Inputs>();
}

void TORVA_InputManager::Update() {
    // Repeated from Awake because OverrideInputs may have stored null since, and the readers below
    // dereference inputs without checking.
    if (!inputs) inputs = std::make_shared<TORVA_Inputs>();
    // Leaving here also skips the classic key polling, so those keys raise no commands during an
    // override. Action-map callbacks do not pass through Update and can still raise theirs.
    if (overrideInputs) return;
    const TORVA_Settings* settings = TORVASettings();
    // The mobile setting wins over the choice between action maps and classic axes. Without
    // settings, the keyboard path is taken.
    if (settings && settings->mobileControllerEnabled) {
        MobileInputs();
    } else {
        KeyboardInputs();
    }
}

void TORVA_InputManager::MobileInputs() {
    const TORVA_MobileInputs* mobile = TORVA_MobileInputs::Instance();
    // With no on-screen controls present, the inputs keep their last values instead of dropping to
    // zero.
    if (!mobile) return;
    // The on-screen controls have no clutch and no look delta: those keep their values.
    inputs->throttleInput = mobile->throttleInput;
    inputs->brakeInput = mobile->brakeInput;
    inputs->steerInput = mobile->steerInput;
    inputs->handbrakeInput = mobile->ebrakeInput;
    inputs->nosInput = mobile->nosInput;
}

void TORVA_InputManager::KeyboardInputs() {
    const TORVA_Settings* settings = TORVASettings();
    // Without the settings asset the action maps are the default.
    if (!settings || settings->useNewInputSystem) {
        ActionMapInputs();
    } else {
        ClassicInputs();
    }
}

void TORVA_InputManager::EnsureActions() {
    // Called on every action-map update, so all calls after the first end here.
    if (newInputSystemActions) return;
    newInputSystemActions = new TORVA_InputActions();
    TORVA_InputActions& a = *newInputSystemActions;
    a.Enable();

    using A = engine::InputAction;
    TORVA_InputActions::VehicleActions vehicle = a.Vehicle();
    TORVA_InputActions::CameraActions camera = a.Camera();
    TORVA_InputActions::OptionalActions optional = a.Optional();
    On(vehicle.StartStopEngine(), &A::performed, &TORVA_InputManager::StartEngine);
    On(vehicle.LowBeamLights(), &A::performed, &TORVA_InputManager::LowBeamHeadlights);
    On(vehicle.HighBeamLights(), &A::performed, &TORVA_InputManager::HighBeamHeadlights);
    On(camera.ChangeCamera(), &A::performed, &TORVA_InputManager::ChangeCamera);
    On(vehicle.IndicatorLeft(), &A::performed, &TORVA_InputManager::IndicatorLeftlights);
    On(vehicle.IndicatorRight(), &A::performed, &TORVA_InputManager::IndicatorRightlights);
    On(vehicle.IndicatorHazard(), &A::performed, &TORVA_InputManager::Indicatorlights);
    On(vehicle.GearShiftUp(), &A::performed, &TORVA_InputManager::GearShiftUp);
    On(vehicle.GearShiftDown(), &A::performed, &TORVA_InputManager::GearShiftDown);
    On(optional.Record(), &A::performed, &TORVA_InputManager::Record);
    On(optional.Replay(), &A::performed, &TORVA_InputManager::Replay);
    // Both notifications are needed: without canceled, the look-back state would stay true after
    // the control is released. Hold is wired the same way below.
    On(camera.LookBack(), &A::performed, &TORVA_InputManager::LookBackCameraPerformed);
    On(camera.LookBack(), &A::canceled, &TORVA_InputManager::LookBackCameraCanceled);
    On(camera.Hold(), &A::performed, &TORVA_InputManager::HoldOrbitCameraPerformed);
    On(camera.Hold(), &A::canceled, &TORVA_InputManager::HoldOrbitCameraCanceled);
    On(vehicle.TrailerDetach(), &A::performed, &TORVA_InputManager::TrailDetach);
}

void TORVA_InputManager::ActionMapInputs() {
    // Must come first, since the pointer is dereferenced on the next line.
    EnsureActions();
    TORVA_InputActions::VehicleActions vehicle = newInputSystemActions->Vehicle();
    // Action values are stored as read, with no clamping here, unlike the classic axes.
    inputs->throttleInput = ReadFloat(vehicle.Throttle());
    inputs->brakeInput = ReadFloat(vehicle.Brake());
    inputs->steerInput = ReadFloat(vehicle.Steering());
    inputs->handbrakeInput = ReadFloat(vehicle.Handbrake());
    inputs->nosInput = ReadFloat(vehicle.NOS());
    inputs->clutchInput = ReadFloat(vehicle.Clutch());
    const engine::InputAction* orbit = newInputSystemActions->Camera().Orbit();
    // A missing orbit action gives a default vector, so an old look delta is not carried on.
    inputs->mouseInput = orbit ? orbit->ReadValue<engine::Vector2>() : engine::Vector2{};
}

void TORVA_InputManager::ClassicInputs() {
    using engine::Input;
    using engine::Key;
    using engine::Mathf::Clamp;
    using engine::Mathf::Clamp01;
    // Pedal-like axes are limited to 0..1: a reading of 1.2 becomes 1 and -0.3 becomes 0. The
    // brake is negated before clamping, so -0.7 gives 0.7 and a positive reading gives 0.
    inputs->throttleInput = Clamp01(Input::GetAxis("TORVA_Throttle"));
    // The brake axis reads negative while braking.
    inputs->brakeInput = Clamp01(-Input::GetAxis("TORVA_Brake"));
    // Steering keeps its sign, so its range is -1..1 and a reading of -1.4 becomes -1.
    inputs->steerInput = Clamp(Input::GetAxis("TORVA_Steering"), -1.0f, 1.0f);
    inputs->clutchInput = Clamp01(Input::GetAxis("TORVA_Clutch"));
    inputs->handbrakeInput = Clamp01(Input::GetAxis("TORVA_Handbrake"));
    inputs->nosInput = Clamp01(Input::GetAxis("TORVA_Nos"));
    // The look delta is left unclamped, as it is a movement amount and not a pedal position.
    inputs->mouseInput = engine::Vector2{Input::GetAxisRaw("Mouse X"), Input::GetAxisRaw("Mouse Y")};

    // GetKeyDown reports the press rather than the hold, so holding a key does not repeat the
    // command. The plain methods are called directly because this path runs only when the action
    // maps are not in use, where the context overloads would refuse.
    if (Input::GetKeyDown(Key::I)) StartEngine();
    if (Input::GetKeyDown(Key::O)) StopEngine();
    if (Input::GetKeyDown(Key::LeftShift)) GearShiftUp();
    if (Input::GetKeyDown(Key::LeftCtrl)) GearShiftDown();
    if (Input::GetKeyDown(Key::C)) ChangeCamera();
    if (Input::GetKeyDown(Key::L)) LowBeamHeadlights();
    if (Input::GetKeyDown(Key::K)) HighBeamHeadlights();
    if (Input::GetKeyDown(Key::Q)) IndicatorLeftlights();
    if (Input::GetKeyDown(Key::E)) IndicatorRightlights();
    if (Input::GetKeyDown(Key::Z)) Indicatorlights();
    // Raised on every classic update with the key's current state, not only when it changes, so
    // subscribers must accept repeated values. The action-map route raises it only on performed
    // and canceled.
    LookBackCamera(Input::GetKey(Key::B));
    if (Input::GetKeyDown(Key::R)) Record();
    if (Input::GetKeyDown(Key::P)) Replay();
    if (Input::GetKeyDown(Key::T)) TrailDetach();
}
