#pragma once
#include "platform/core/Event.h"
#include "platform/core/Routine.h"
#include "vehicle/core/TORVA_MainComponent.h"

namespace engine {
struct Collision;
}

// The vehicle root: the one place where the rest of the system reads a
// vehicle's state. Once per frame, before every other vehicle component, it
// copies the player's inputs, averages what the axles apply and takes a
// snapshot of the drivetrain that the stages read back in their physics steps.
class TORVA_CarController : public TORVA_MainComponent {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_CarController"; }
    static constexpr int kExecutionOrder = -10;

    bool canControl = true;       // false: player inputs read as released
    bool externalControl = false; // driven by something other than the player (the AI)
    bool ineffectiveBehavior = false; // behaviour presets are never applied
    // What the drivetrain stages read back in every physics step, together on
    // one line (they sit right after the flags, past the root's part handles).
    float engineRPM = 0.0f;       // rev/min, copy
    float speed = 0.0f;           // km/h along the root's forward axis, negative backwards
    float wheelRPM2Speed = 0.0f;  // km/h the powered wheels' mean rotation corresponds to
    float maximumSpeed = 0.0f;    // km/h at maxEngineRPM in the last gear
    // rev/min the powered wheels impose on the engine, scaled by gear and clutch.
    float tractionWheelRPM2EngineRPM = 0.0f;
    float clutchInput_V = 0.0f;   // what the vehicle applies (below): 1 = fully disengaged
    float gearInput_V = 1.0f;     // what the vehicle applies (below): 0 in neutral or park
    float minEngineRPM = 800.0f;  // rev/min, copy
    float maxEngineRPM = 8000.0f; // rev/min, copy
    int currentGear = 0;          // copy, 0-based
    float currentGearRatio = 1.0f;
    float lastGearRatio = 1.0f;   // ratio of the highest gear
    float differentialRatio = 1.0f; // copy of the final drive
    float targetWheelSpeedForCurrentGear = 0.0f; // km/h at the current engine speed
    float producedEngineTorque = 0.0f;       // N*m, copy
    float producedGearboxTorque = 0.0f;      // N*m, copy
    float producedDifferentialTorque = 0.0f; // N*m, copy
    int direction = 1;            // -1 while reverse is engaged
    bool engineStarting = false;
    bool engineRunning = false;
    bool shiftingNow = false;
    bool reversingNow = false;
    float steerAngle = 0.0f;      // degrees, the front axle's
    // What the vehicle applies, after aids, automatic clutch and gearbox.
    float fuelInput_V = 0.0f;
    float throttleInput_V = 0.0f;
    float brakeInput_V = 0.0f;
    float steerInput_V = 0.0f;
    float handbrakeInput_V = 0.0f;
    // clutchInput_V and gearInput_V are with the drivetrain's state above.
    float nosInput_V = 0.0f;
    // What the player asks for.
    float throttleInput_P = 0.0f;
    float brakeInput_P = 0.0f;
    float steerInput_P = 0.0f;    // -1 left .. 1 right
    float handbrakeInput_P = 0.0f;
    float clutchInput_P = 0.0f;
    float nosInput_P = 0.0f;
    bool lowBeamLights = false;
    bool highBeamLights = false;
    bool indicatorsLeftLights = false;
    bool indicatorsRightLights = false;
    bool indicatorsAllLights = false;

    float physicalSpeed() const { return speed; }
    float absoluteSpeed() const { return speed < 0.0f ? -speed : speed; }
    bool IsGrounded();

    // Notes in `slot` and `slot + 1` of a part's fetch list the root's lines the
    // parts' physics steps read: the part handles they read and the drivetrain state.
    template <class List>
    void NoteLinesForPartSteps(List& list, std::size_t slot) const {
        list.Note(slot, &_rigid, Span(&_rigid, &_gearbox + 1));
        list.Note(slot + 1, &engineRPM, Span(&engineRPM, &gearInput_V + 1));
    }

    void SetCanControl(bool state) { canControl = state; }
    // Switches the engine at once, without cranking.
    void StartEngine();
    void KillEngine();
    void SetEngine(bool state);
    // Applies the selected behaviour preset after the next physics step.
    void CheckBehavior();
    void OnWheelDeflated();
    void OnWheelInflated();

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    // Asks for the root's own lines past the walk's reach and the parts' lines
    // its frame step gathers: every car's root steps before any of its parts,
    // so each of them is a cold line behind a handle.
    void FetchForUpdate() const;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionStay(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;
    void Describe(engine::FieldVisitor& v) override;

private:
    static std::size_t Span(const void* first, const void* end) {
        return static_cast<std::size_t>(static_cast<const char*>(end) - static_cast<const char*>(first));
    }
    void NoteLinesForUpdate();
    void PlayerInputs();
    void VehicleInputs();
    void DrivetrainSnapshot();
    bool IsAIDriven();
    engine::Routine ApplyBehavior();

    engine::SubscriptionId behaviorChanged_ = 0;
};
