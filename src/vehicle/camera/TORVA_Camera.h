#pragma once
#include "platform/core/Object.h"
#include "vehicle/core/TORVA_GenericComponent.h"

class TORVA_CarController;

// The player's camera rig for the vehicle. So far only what the scene registry
// reaches: the followed vehicle, the mode cycle and the announcement of the
// rig when it is enabled. Following the target, orbiting, looking back, the
// anchors the other modes attach to and collision shake are still to come, so
// the cycle only knows the chase camera (and the top camera when it is used).
class TORVA_Camera : public TORVA_GenericComponent {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Camera"; }

    enum class CameraMode { TPS = 0, FPS = 1, WHEEL = 2, FIXED = 3, CINEMATIC = 4, TOP = 5 };

    // The followed vehicle.
    struct CameraTarget {
        engine::Ref<TORVA_CarController> playerVehicle;
    };

    CameraTarget cameraTarget;
    CameraMode cameraMode = CameraMode::TPS;
    bool useTopCameraMode = false; // TOP is in the cycle
    int cameraSwitchCount = 0;     // position in the cycle, 0..5

    // Follows `player` from now on.
    void SetTarget(TORVA_CarController* player);
    // Detaches the rig from any parent and follows nothing.
    void RemoveTarget();
    // The next mode of the cycle whose camera is available.
    void ChangeCamera();
    // That mode, whether or not its camera is available.
    void ChangeCamera(CameraMode mode);

    void OnEnable() override;
    void Describe(engine::FieldVisitor& v) override;
};
