#pragma once
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Reference.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/render/Camera.h"
#include "vehicle/core/TORVA_GenericComponent.h"

#include <array>
#include <memory>

namespace engine {
class Transform;
struct PointerEventData;
} // namespace engine

class TORVA_CarController;
class TORVA_CinematicCamera;
class TORVA_FixedCamera;
class TORVA_HoodCamera;
class TORVA_Inputs;
class TORVA_WheelCamera;

// The player's camera rig. It follows one vehicle in one of six modes: the
// chase camera (two variants), riding on the vehicle's hood or wheel anchor,
// on the scene's fixed or cinematic anchor, or looking down from above. The
// change-camera command cycles the modes whose anchor exists; the chase and
// hood views can be orbited and the chase view looks back on command, leans
// into corners, widens with speed and stays in front of walls.
//
// The rig object carries this component; below it a pivot (which takes the
// collision shake) and below that the rendering camera. The mode logic moves
// the rig in the late step, after every vehicle has moved.
class TORVA_Camera : public TORVA_GenericComponent {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Camera"; }

    enum class CameraMode { TPS = 0, FPS = 1, WHEEL = 2, FIXED = 3, CINEMATIC = 4, TOP = 5 };
    enum class TPSMode { TPS1 = 0, TPS2 = 1 };

    // The followed vehicle, with its hood and wheel anchors found on first use.
    struct CameraTarget {
        engine::Ref<TORVA_CarController> playerVehicle;
        engine::Ref<TORVA_HoodCamera> _hoodCamera;
        engine::Ref<TORVA_WheelCamera> _wheelCamera;

        // Null without a vehicle; otherwise the first anchor under the vehicle.
        TORVA_HoodCamera* HoodCamera();
        TORVA_WheelCamera* WheelCamera();
    };

    CameraTarget cameraTarget;
    bool isRendering = true; // the rendering camera's object is active exactly when set
    engine::ObjectRef<engine::Camera> actualCamera; // found among the rig's children at creation
    engine::ObjectRef<engine::SceneObject> pivot;   // parent of the rendering camera
    std::shared_ptr<TORVA_Inputs> inputs;           // the input manager's record, re-read every frame
    CameraMode cameraMode = CameraMode::TPS;
    CameraMode lastCameraMode = CameraMode::TPS; // the mode of the previous late step
    TPSMode tPSMode = TPSMode::TPS2;
    bool TPSLockX = true;     // follow the vehicle's pitch
    bool TPSLockY = true;     // follow the vehicle's yaw
    bool TPSLockZ = false;    // follow the vehicle's roll
    bool TPSFreeFall = true;  // stop turning with the vehicle while it is airborne
    bool TPSDynamic = false;  // swing the chase view with acceleration
    bool useTopCameraMode = false;
    bool useHoodCameraMode = true;
    bool useOrbitInTPSCameraMode = true;
    bool useOrbitInHoodCameraMode = true;
    // Set: orbit only by pointer drags (OnDrag); clear: by the record's look delta.
    bool useOrbitOnlyHolding = true;
    bool orbitHolding = false; // last state of the hold-orbit command; cleared on reset
    bool useWheelCameraMode = true;
    bool useFixedCameraMode = true;
    bool useCinematicCameraMode = true;
    bool useOrthoForTopCamera = false;
    bool useOcclusion = true; // keep the camera in front of geometry between it and the vehicle
    int occlusionLayerMask = -1; // bit per layer; all by default
    bool occluded = false;       // something stands between the vehicle and the rig
    bool useAutoChangeCamera = false; // change the mode every 10 s
    float autoChangeCameraTimer = 0.0f; // s since the last automatic change
    engine::Vector3 topCameraAngle{45.0f, 45.0f, 0.0f}; // degrees, rig rotation from above
    float topCameraDistance = 100.0f;     // m, pivot behind the rig from above
    float maximumZDistanceOffset = 10.0f; // m, look-ahead from above at full speed
    float topCameraDistanceOffset = 0.0f; // m, current look-ahead
    engine::Vector3 targetPosition;       // the point looked down at
    int direction = 1;                    // 1 looking forward, -1 looking back
    float TPSDistance = 6.5f;             // m behind the vehicle
    float TPSHeight = 1.5f;               // m above the vehicle
    float TPSRotationDamping = 0.5f;      // how fast the chase view turns with the vehicle
    float TPSTiltMaximum = 15.0f;         // degrees, lean scale
    float TPSTiltMultiplier = 1.0f;
    float TPSYaw = 0.0f;                  // degrees of roll added to the chase view
    float TPSPitch = 7.5f;                // degrees of downward pitch added to the chase view
    bool TPSAutoFocus = true;             // fit distance and height to the vehicle's size
    bool TPSAutoReverse = true;           // look along the vehicle's driving direction
    engine::Vector3 TPSOffset{0.0f, 0.0f, 0.2f}; // m from the vehicle's origin, in its axes
    engine::Vector3 TPSStartRotation;            // degrees, one-shot initial orbit (x pitch, y yaw)
    engine::Quaternion TPSLastRotation;          // chase rotation of the last frame, before lean and pitch
    float TPSTiltAngle = 0.0f;                   // degrees, current lean
    float targetFieldOfView = 60.0f; // degrees (half-height in m from above, orthographic)
    float TPSMinimumFOV = 40.0f;     // at rest
    float TPSMaximumFOV = 60.0f;     // at 150 km/h and faster
    float hoodCameraFOV = 60.0f;
    float wheelCameraFOV = 60.0f;
    float minimumOrtSize = 10.0f;    // from above, at rest
    float maximumOrtSize = 20.0f;    // from above, at 100 km/h and faster
    int cameraSwitchCount = 0;       // position in the mode cycle, 0..5
    float xVelocity = 0.0f, yVelocity = 0.0f, zVelocity = 0.0f; // smoothing state of the first chase variant
    engine::Vector3 accelerationVelocity;  // smoothing state of the acceleration swing
    engine::Vector3 acceleration;          // sampled every physics step
    engine::Vector3 lastVelocity;          // m/s, the vehicle's, in its axes
    engine::Vector3 acceleration_Smoothed;
    engine::Vector3 collisionPos;          // m, pivot shake offset
    engine::Quaternion collisionRot;       // pivot shake rotation
    float orbitX = 0.0f, orbitY = 0.0f;    // degrees asked for by the user (yaw, pitch)
    float orbitX_Smoothed = 0.0f, orbitY_Smoothed = 0.0f;
    float minOrbitY = -15.0f, maxOrbitY = 70.0f; // degrees
    float orbitXSpeed = 100.0f, orbitYSpeed = 100.0f; // drag speeds
    float orbitSmooth = 40.0f;  // easing rate of the orbit
    bool orbitReset = true;     // drop the orbit once driving fast without orbit input for 2 s
    float orbitResetTimer = 0.0f; // s left before the orbit is dropped
    float oldOrbitX = 0.0f, oldOrbitY = 0.0f;
    bool lookBackNow = false;
    // The mouse wheel (the Zoom action) brings the chase view closer or
    // farther: zoom multiplies TPSDistance and TPSHeight. Off unless a rig
    // asks for it, as the chase view is otherwise fitted to the vehicle.
    bool useZoom = false;
    float zoom = 1.0f;
    float minimumZoom = 0.5f, maximumZoom = 2.0f;
    engine::Ref<engine::SceneObject> TPSAccelerationPoint; // trails the vehicle against its acceleration

    // The scene's fixed and cinematic anchors; null when the scene has none.
    TORVA_FixedCamera* FixedCamera();
    TORVA_CinematicCamera* CinematicCamera();

    // Follows `player` from now on, from behind it.
    void SetTarget(TORVA_CarController* player);
    // Detaches the rig from any parent and follows nothing.
    void RemoveTarget();
    // The next mode of the cycle whose anchor exists (the chase view always does).
    void ChangeCamera();
    // That mode, whether or not its anchor exists; the next late step resets the view.
    void ChangeCamera(CameraMode mode);
    // Puts the rig, pivot and camera in the current mode's starting pose.
    void ResetCamera();
    void ToggleCamera(bool state) { isRendering = state; }
    // Orbits by a pointer drag (a drag area of the UI calls it).
    void OnDrag(const engine::PointerEventData& pointerData);
    // Eases distance and height to fit the vehicle (or the given objects) over
    // two or three seconds; returns the routine.
    engine::RoutineId AutoFocus();
    engine::RoutineId AutoFocus(engine::Transform& bounds);
    engine::RoutineId AutoFocus(engine::Transform& bounds1, engine::Transform& bounds2);
    engine::RoutineId AutoFocus(engine::Transform& bounds1, engine::Transform& bounds2, engine::Transform& bounds3);
    // The rendering camera exists and its object is switched on and drawing.
    bool IsCameraActive() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void Describe(engine::FieldVisitor& v) override;

private:
    void ORBIT();
    void TPS();
    void TPS2();
    void FPS();
    void FIXED();
    void CINEMATIC();
    void TOP();
    void DecayShake();
    // From the vehicle to the rig: the first solid hit outside the vehicle.
    bool Occluder(engine::Vector3& point, engine::Vector3& normal) const;
    void OcclusionRay();
    // The rig on `anchor` with a zero local pose; nothing without one.
    void AttachTo(engine::Transform* anchor);
    engine::Routine AutoFocusRoutine(float duration, float size);

    engine::Ref<TORVA_FixedCamera> _fixedCamera;
    engine::Ref<TORVA_CinematicCamera> _cinematicCamera;
    std::array<engine::SubscriptionId, 3> subscriptions_{};
};
