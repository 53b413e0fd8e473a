/*
 * Binds the commands of a timeline to what they name, then plays inputs and commands frame by
 * frame. BindSimCommands resolves names and checks arguments before the run, so Update only has to
 * compare times and call. Drive hands the shared record_ to the input manager; from then on each
 * Update advances the clock, writes the inputs in force into that same record and calls the
 * commands that have come due. The commands must be in ascending order of time, because Update
 * walks them with a single cursor.
 */
#include "SimDriver.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/input/TORVA_InputManager.h"
#include "vehicle/input/TORVA_Inputs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <typeinfo>

namespace {

// A key or command at t is due in the frame whose clock reaches t; a float
// frame time may land the clock a hair short of it.
constexpr double kTimeTolerance = 1e-6;

// Starts the error messages, for example: inputs file run.json: commands[2] "SetEngine".
std::string Where(const std::string& source, const SimCommand& c) {
    return "inputs file " + source + ": commands[" + std::to_string(c.index) + "] \"" + c.name + "\"";
}

bool NeedsNoArg(const SimCommand& c, const std::string& source, std::string& error) {
    if (c.arg == SimCommand::Arg::None) return true;
    error = Where(source, c) + " takes no \"arg\"";
    return false;
}

bool NeedsBool(const SimCommand& c, const std::string& source, std::string& error) {
    if (c.arg == SimCommand::Arg::Bool) return true;
    error = Where(source, c) + " needs \"arg\": true or false";
    return false;
}

// The limit of 1e9 keeps the later cast to int in range and turns infinity away; NaN fails the
// comparison with its floor. So 3.0 passes and 3.5 does not.
bool IsWhole(const SimCommand& c) {
    return c.arg == SimCommand::Arg::Number && c.number == std::floor(c.number) && std::fabs(c.number) <= 1e9;
}

// The value an input manager command takes, as the text it reads, checked up
// front so that a bad file stops the run before it starts.
bool InputCommandValue(const SimCommand& c, const std::string& source, std::string& value, std::string& error) {
    struct Named {
        const char* command;
        std::vector<const char*> names; // accepted by name, or by index
    };
    // The position of a name is the index a file may give instead, so reordering a list changes
    // what existing files mean.
    static const Named kNamed[] = {{"ToggleGear", {"Manual", "Automatic", "Automatic_DNRP"}},
                                   {"AutomaticGear", {"D", "N", "R", "P"}}};
    if (c.name == "LookBackCamera" || c.name == "HoldOrbitCamera") {
        if (!NeedsBool(c, source, error)) return false;
        value = c.flag ? "true" : "false";
        return true;
    }
    for (const Named& n : kNamed) {
        if (c.name != n.command) continue;
        std::string list;
        for (const char* name : n.names) list += std::string(list.empty() ? "" : ", ") + name;
        if (c.arg == SimCommand::Arg::Text &&
            std::find(n.names.begin(), n.names.end(), c.text) != n.names.end()) {
            value = c.text;
            return true;
        }
        // A number picks the name at its index: AutomaticGear with 2 becomes "R", while 4 or 1.5
        // falls through to the error. The text "2" is refused as well, since only a JSON number
        // counts as an index.
        if (IsWhole(c) && c.number >= 0 && c.number < static_cast<double>(n.names.size())) {
            value = n.names[static_cast<std::size_t>(c.number)];
            return true;
        }
        error = Where(source, c) + " needs \"arg\": one of " + list + " (or its index)";
        return false;
    }
    // The other input manager commands take no argument; value is left as the caller passed it,
    // empty for a new SimBoundCommand.
    return NeedsNoArg(c, source, error);
}

// The operation `name` of the root's parts, in order: the root's own
// components, then each direct child's.
bool FindPartOperation(TORVA_CarController& vehicle, const std::string& name, engine::OperationBinding& op,
                       engine::Component*& target) {
    // Stops at the first component that has the operation, so when two parts share a name the
    // earlier one gets the command. Children of children are not searched.
    auto search = [&](engine::SceneObject& o) {
        for (const auto& c : o.components())
            if (engine::FindOperation(*c, name, op)) {
                target = c.get();
                return true;
            }
        return false;
    };
    if (search(vehicle.sceneObject())) return true;
    for (engine::Transform* child : vehicle.transform().children())
        if (search(child->sceneObject())) return true;
    return false;
}

bool BindOperation(const SimCommand& c, TORVA_CarController& vehicle, const std::string& source, SimBoundCommand& b,
                   std::string& error) {
    engine::Component* target = nullptr;
    if (!FindPartOperation(vehicle, c.name, b.op, target)) {
        error = Where(source, c) + ": neither the input manager nor the vehicle " + vehicle.sceneObject().name() +
                " has an operation of that name";
        return false;
    }
    b.kind = SimBoundCommand::Kind::Operation;
    // Held as a Ref beside the operation so that Call can tell, at the moment of the call, whether
    // the part still exists.
    b.target.Reset(target);
    // The operation's declared argument type decides which field of b is filled. Call picks the
    // field by the same three types, so a type added here must be added there.
    const std::type_info* type = b.op.argType;
    if (!type) return NeedsNoArg(c, source, error);
    if (*type == typeid(bool)) {
        if (!NeedsBool(c, source, error)) return false;
        b.boolArg = c.flag;
        return true;
    }
    if (*type == typeid(int)) {
        if (!IsWhole(c)) {
            error = Where(source, c) + " needs \"arg\": a whole number";
            return false;
        }
        b.intArg = static_cast<int>(c.number);
        return true;
    }
    if (*type == typeid(float)) {
        if (c.arg != SimCommand::Arg::Number) {
            error = Where(source, c) + " needs \"arg\": a number";
            return false;
        }
        b.floatArg = static_cast<float>(c.number);
        return true;
    }
    error = Where(source, c) + " takes an argument an inputs file cannot give";
    return false;
}

} // namespace

// On failure out holds the commands bound before the bad one, so it is of use only after true. The
// order of the timeline is kept, not sorted.
bool BindSimCommands(const SimTimeline& timeline, TORVA_CarController& vehicle, const std::string& source,
                     std::vector<SimBoundCommand>& out, std::string& error) {
    using Kind = SimBoundCommand::Kind;
    const auto& inputCommands = TORVA_InputManager::CommandNames();
    out.clear();
    out.reserve(timeline.commands.size());
    for (const SimCommand& c : timeline.commands) {
        SimBoundCommand b;
        b.t = c.t;
        // Tried first, so a name the input manager knows hides an operation of the same name on
        // the vehicle.
        if (std::find(inputCommands.begin(), inputCommands.end(), c.name) != inputCommands.end()) {
            b.kind = Kind::InputCommand;
            b.name = c.name;
            if (!InputCommandValue(c, source, b.value, error)) return false;
        } else if (c.name == "KillEngine") {
            if (!NeedsNoArg(c, source, error)) return false;
            b.kind = Kind::KillEngine;
        } else if (c.name == "SetEngine" || c.name == "SetCanControl") {
            if (!NeedsBool(c, source, error)) return false;
            b.kind = c.name == "SetEngine" ? Kind::SetEngine : Kind::SetCanControl;
            b.boolArg = c.flag;
        } else if (!BindOperation(c, vehicle, source, b, error)) {
            return false;
        }
        out.push_back(std::move(b));
    }
    return true;
}

// The record exists from construction on, so Apply writes to it without a null check.
SimDriver::SimDriver() : record_(std::make_shared<TORVA_Inputs>()) {}

SimDriver::~SimDriver() = default;

void SimDriver::Drive(TORVA_CarController* vehicle, const SimTimeline* timeline, std::vector<SimBoundCommand> commands) {
    vehicle_.Reset(vehicle);
    timeline_ = timeline;
    commands_ = std::move(commands);
    keyCursor_ = 0;
    nextCommand_ = 0;
    // The devices stay unread from now on: the timeline is the player.
    if (TORVA_InputManager* manager = TORVA_InputManager::Instance()) manager->OverrideInputs(record_);
}

void SimDriver::Update() {
    // The clock moves before anything is looked up, so the first Update already plays at one frame
    // time, and a command at 0 is called in it.
    clock_ += engine::Time::deltaTime();
    TORVA_CarController* vehicle = vehicle_.Get();
    if (!vehicle || !timeline_) return;
    current_ = timeline_->At(clock_, keyCursor_);
    // The inputs go in ahead of the commands, so a command called in this frame finds the record
    // already up to date.
    Apply(current_);
    // Several commands can fall due in one frame. With the clock at 0.9999995 a command at 1.0 is
    // still called, since the tolerance lifts the limit to 1.0000005. The cursor moves on before
    // the call, so none is called twice.
    while (nextCommand_ < commands_.size() && commands_[nextCommand_].t <= clock_ + kTimeTolerance)
        Call(commands_[nextCommand_++], *vehicle);
}

void SimDriver::Apply(const SimInputs& in) {
    // Written in place, because the input manager was given this very object; a new record would
    // need another OverrideInputs. Values are not clamped here.
    record_->throttleInput = in.throttle;
    record_->brakeInput = in.brake;
    record_->steerInput = in.steer;
    record_->handbrakeInput = in.handbrake;
    record_->clutchInput = in.clutch;
    record_->nosInput = in.nos;
}

void SimDriver::Call(const SimBoundCommand& c, TORVA_CarController& vehicle) {
    using Kind = SimBoundCommand::Kind;
    switch (c.kind) {
    case Kind::InputCommand:
        // A refusal is logged and the run goes on.
        if (!TORVA_InputManager::RaiseCommand(c.name, c.value))
            engine::Log::Error("torva-sim: the input manager refused the command " + c.name);
        return;
    case Kind::KillEngine: vehicle.KillEngine(); return;
    case Kind::SetEngine: vehicle.SetEngine(c.boolArg); return;
    case Kind::SetCanControl: vehicle.SetCanControl(c.boolArg); return;
    case Kind::Operation: break;
    }
    if (!c.target) return; // the part is gone
    const std::type_info* type = c.op.argType;
    // Stays null for an operation without an argument; otherwise it points into c, which outlives
    // the call.
    const void* arg = nullptr;
    if (type && *type == typeid(bool)) arg = &c.boolArg;
    if (type && *type == typeid(int)) arg = &c.intArg;
    if (type && *type == typeid(float)) arg = &c.floatArg;
    c.op.thunk(c.op.self, c.op.fn, arg);
}
