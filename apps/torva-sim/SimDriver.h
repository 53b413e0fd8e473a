#pragma once
#include "SimTimeline.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SerializedEvent.h"

#include <memory>
#include <string>
#include <vector>

class TORVA_CarController;
class TORVA_Inputs;

// A command of the inputs file bound to what it names, ready to call without
// looking anything up.
struct SimBoundCommand {
    enum class Kind { InputCommand, KillEngine, SetEngine, SetCanControl, Operation };
    double t = 0.0;
    Kind kind = Kind::Operation;
    std::string name;  // Kind::InputCommand: the input manager's command
    std::string value; // its value as text, empty for none
    engine::OperationBinding op;           // Kind::Operation: a part's operation
    engine::Ref<engine::Component> target; // that part, so a part that is gone is skipped
    int intArg = 0;
    float floatArg = 0.0f;
    bool boolArg = false;
};

// Binds every command of `timeline`. A name is, in this order: one of the
// input manager's commands (StartEngine, StopEngine, GearShiftUp, GearShiftDown,
// ChangeCamera, LowBeamHeadlights, ABS, ToggleGear, ...), raised as the player's
// keys would, so it reaches every vehicle the player controls; one of the car
// controller's own operations (KillEngine, SetEngine, SetCanControl); or an
// operation of one of `vehicle`'s parts (the root and its direct children, in
// order: ShiftReverse, ShiftToN, ShiftToGear, OverrideRPM, ...). False with a
// message naming the command when a name is unknown or its "arg" does not fit.
bool BindSimCommands(const SimTimeline& timeline, TORVA_CarController& vehicle, const std::string& source,
                     std::vector<SimBoundCommand>& out, std::string& error);

// Plays an inputs timeline as the player: the key in force at a frame's time
// fills the driving record that the scene's input manager hands out in place
// of the one it reads from the devices, and the commands due by then are
// called in time order, once each. The vehicle's input stage then shapes that
// record as it shapes the player's keys. Running before the vehicle's parts,
// what it writes in a frame is shaped in that frame and acted on by the car
// from the next.
class SimDriver : public engine::Component {
public:
    static constexpr const char* TypeNameStatic() { return "SimDriver"; }
    static constexpr int kExecutionOrder = -20;

    SimDriver();
    ~SimDriver() override;

    // Takes the input manager's place as the source of the player's inputs.
    // Not owned: `timeline` outlives the run.
    void Drive(TORVA_CarController* vehicle, const SimTimeline* timeline, std::vector<SimBoundCommand> commands);
    // The inputs handed over in the last frame.
    const SimInputs& current() const { return current_; }
    // The record the input manager hands out while the driver plays.
    const std::shared_ptr<TORVA_Inputs>& record() const { return record_; }
    // Game time the driver has seen, seconds.
    double clock() const { return clock_; }

    void Update() override;

private:
    void Apply(const SimInputs& inputs);
    static void Call(const SimBoundCommand& command, TORVA_CarController& vehicle);

    engine::Ref<TORVA_CarController> vehicle_;
    const SimTimeline* timeline_ = nullptr;
    std::vector<SimBoundCommand> commands_;
    std::shared_ptr<TORVA_Inputs> record_;
    std::size_t keyCursor_ = 0;
    std::size_t nextCommand_ = 0;
    double clock_ = 0.0;
    SimInputs current_;
};
