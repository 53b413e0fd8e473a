/*
 * Places the player's camera around a target vehicle in one of several views. Update reads input
 * and smooths orbit, zoom and field of view; FixedUpdate samples the vehicle's velocity and tests
 * for obstacles; LateUpdate then poses the rig through the method of the current mode. Switching
 * views only writes cameraMode: LateUpdate compares it with lastCameraMode and lets ResetCamera do
 * the reparenting and clearing. SetTarget must supply a vehicle first, as the per-frame methods
 * return early without one. The chase views carry their rotation from frame to frame in
 * TPSLastRotation.
 */
#include "vehicle/camera/TORVA_Camera.h"

#include "platform/core/Reflect.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/InputAction.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/ui/PointerEventData.h"
#include "vehicle/camera/TORVA_CinematicCamera.h"
#include "vehicle/camera/TORVA_FixedCamera.h"
#include "vehicle/camera/TORVA_HoodCamera.h"
#include "vehicle/camera/TORVA_WheelCamera.h"
#include "vehicle/core/TORVA_CarController.h"
#include "vehicle/core/TORVA_Events.h"
#include "vehicle/core/TORVA_GetBounds.h"
#include "vehicle/input/TORVA_InputActions.h"
#include "vehicle/input/TORVA_InputManager.h"
#include "vehicle/input/TORVA_Inputs.h"

#include <algorithm>
#include <cmath>

namespace {

using engine::Quaternion;
using engine::Vector3;
using engine::Mathf::Clamp;
using engine::Mathf::Clamp01;

constexpr float kAutoChangeSeconds = 10.0f;
// Restarted by every orbit change; recentring also needs orbitReset and enough speed, see ORBIT.
constexpr float kOrbitResetSeconds = 2.0f;

// The vehicle's velocity in its own axes, m/s; zero without a body.
Vector3 LocalVelocity(TORVA_CarController& vehicle) {
    // In these axes x is the sideways slip and z the forward speed, which is how the swing and
    // tilt code reads them.
    engine::Rigidbody* body = vehicle.Rigid();
    return body ? vehicle.transform().InverseTransformDirection(body->velocity()) : Vector3::Zero();
}

} // namespace

// The vehicle is tested before the cache, so after RemoveTarget this gives null even if a camera
// had been found. A found camera is kept; while there is none, each call searches the vehicle
// again.
TORVA_HoodCamera* TORVA_Camera::CameraTarget::HoodCamera() {
    TORVA_CarController* vehicle = playerVehicle.Get();
    if (!vehicle) return nullptr;
    if (!_hoodCamera) _hoodCamera.Reset(vehicle->GetComponentInChildren<TORVA_HoodCamera>());
    return _hoodCamera.Get();
}

TORVA_WheelCamera* TORVA_Camera::CameraTarget::WheelCamera() {
    TORVA_CarController* vehicle = playerVehicle.Get();
    if (!vehicle) return nullptr;
    if (!_wheelCamera) _wheelCamera.Reset(vehicle->GetComponentInChildren<TORVA_WheelCamera>());
    return _wheelCamera.Get();
}

// Only looked up, never made: a scene without the anchor has no such mode.
TORVA_FixedCamera* TORVA_Camera::FixedCamera() {
    // The scene is searched only while the reference is empty, so a found anchor costs nothing on
    // later calls and one that appears later is still picked up.
    if (!_fixedCamera) _fixedCamera.Reset(engine::Scene::Current().FindFirstActive<TORVA_FixedCamera>());
    return _fixedCamera.Get();
}

TORVA_CinematicCamera* TORVA_Camera::CinematicCamera() {
    if (!_cinematicCamera) _cinematicCamera.Reset(engine::Scene::Current().FindFirstActive<TORVA_CinematicCamera>());
    return _cinematicCamera.Get();
}

// Sets up the chain rig, pivot, camera. The view methods move the rig, while shake and the top
// view's distance move only the pivot, so neither overwrites the other. A missing pivot is made
// here, but a missing camera is tolerated and leaves IsCameraActive false.
void TORVA_Camera::Awake() {
    if (!actualCamera) actualCamera = GetComponentInChildren<engine::Camera>(true);
    if (!pivot) {
        if (engine::Transform* found = transform().Find("Pivot")) {
            pivot = &found->sceneObject();
        } else {
            pivot = engine::SceneObject::Create("Pivot");
        }
    }
    pivot->transform().SetParent(&transform(), false);
    pivot->transform().SetLocalPositionAndRotation(Vector3::Zero(), Quaternion::Identity());
    if (actualCamera) actualCamera->transform().SetParent(&pivot->transform(), true);
}

// Each token goes into a fixed slot, and OnDisable must hand it back to the same event. The spawn
// event is raised last, when the input handlers are already in place.
void TORVA_Camera::OnEnable() {
    subscriptions_[0] = TORVA_InputManager::OnChangedCamera.Subscribe([this] { ChangeCamera(); });
    subscriptions_[1] = TORVA_InputManager::OnLookBackCamera.Subscribe([this](bool state) { lookBackNow = state; });
    subscriptions_[2] = TORVA_InputManager::OnHoldOrbitCamera.Subscribe([this](bool state) { orbitHolding = state; });
    TORVA_Events::Event_OnTORVACameraSpawned(this);
}

void TORVA_Camera::OnDisable() {
    TORVA_InputManager::OnChangedCamera.Unsubscribe(subscriptions_[0]);
    TORVA_InputManager::OnLookBackCamera.Unsubscribe(subscriptions_[1]);
    TORVA_InputManager::OnHoldOrbitCamera.Unsubscribe(subscriptions_[2]);
    subscriptions_.fill(0);
}

void TORVA_Camera::OnDestroy() {
    // This helper is created in Update without a parent, so it would not go away together with the
    // rig.
    if (TPSAccelerationPoint) engine::Destroy(TPSAccelerationPoint.Get());
}

bool TORVA_Camera::IsCameraActive() const {
    const engine::Camera* camera = actualCamera.Get();
    return camera && camera->sceneObject().activeSelf() && camera->IsActiveAndEnabled();
}

// Assigning a fresh CameraTarget drops the hood and wheel cameras cached from the previous
// vehicle. The target must be set before AutoFocus and ResetCamera, since both read it. Null is
// accepted: no focus routine starts and the per-frame methods then do nothing.
void TORVA_Camera::SetTarget(TORVA_CarController* player) {
    cameraTarget = CameraTarget{};
    cameraTarget.playerVehicle.Reset(player);
    if (TPSAutoFocus) AutoFocus();
    ResetCamera();
    // The chase views start from this rotation, so the view begins lined up with the new vehicle
    // instead of swinging over from the old one.
    if (player) TPSLastRotation = player->transform().rotation();
}

void TORVA_Camera::RemoveTarget() {
    // In the hood and wheel views the rig hangs under the vehicle, so it is detached before the
    // vehicle is let go.
    transform().SetParent(nullptr);
    cameraTarget.playerVehicle.Reset();
}

// Steps to the next view that is enabled and, where it needs an anchor, has one. The rig itself is
// not touched here; it moves when LateUpdate notices the new mode.
void TORVA_Camera::ChangeCamera() {
    // The chase view is always available, so the search ends within one round.
    for (;;) {
        cameraSwitchCount = (cameraSwitchCount + 1) % 6;
        bool accepted = false;
        switch (static_cast<CameraMode>(cameraSwitchCount)) {
        case CameraMode::TPS: accepted = true; break;
        case CameraMode::FPS: accepted = useHoodCameraMode && cameraTarget.HoodCamera(); break;
        case CameraMode::WHEEL: accepted = useWheelCameraMode && cameraTarget.WheelCamera(); break;
        case CameraMode::FIXED: accepted = useFixedCameraMode && FixedCamera(); break;
        case CameraMode::CINEMATIC: accepted = useCinematicCameraMode && CinematicCamera(); break;
        case CameraMode::TOP: accepted = useTopCameraMode; break;
        }
        if (accepted) break;
    }
    cameraMode = static_cast<CameraMode>(cameraSwitchCount);
}

// Leaves cameraSwitchCount alone, so after a direct choice or a fallback to the chase view the
// next cycling step goes on from the last cycled view.
void TORVA_Camera::ChangeCamera(CameraMode mode) { cameraMode = mode; }

void TORVA_Camera::AttachTo(engine::Transform* anchor) {
    if (!anchor) return;
    transform().SetParent(anchor, false);
    transform().SetLocalPositionAndRotation(Vector3::Zero(), Quaternion::Identity());
}

// Clears what the previous view left behind (tilt, shake, orbit, orthographic projection,
// occlusion flag) and then attaches or frees the rig for the current mode. It runs from SetTarget
// and from LateUpdate after a mode change.
void TORVA_Camera::ResetCamera() {
    // Tracking is switched off whatever the mode and comes back on only in the FIXED case below,
    // so the anchor does not go on tracking behind another view.
    if (TORVA_FixedCamera* fixed = FixedCamera()) fixed->canTrackNow = false;

    TPSTiltAngle = 0.0f;
    collisionPos = Vector3::Zero();
    collisionRot = Quaternion::Identity();
    engine::Camera* camera = actualCamera.Get();
    if (camera) camera->transform().SetLocalPositionAndRotation(Vector3::Zero(), Quaternion::Identity());
    if (pivot) pivot->transform().SetLocalPositionAndRotation(collisionPos, collisionRot);

    orbitHolding = false;
    // The start rotation is used up by one reset: its y becomes the yaw and its x the pitch, and
    // the following resets begin at zero unless it is set again.
    orbitX = TPSStartRotation.y;
    orbitY = TPSStartRotation.x;
    TPSStartRotation = Vector3::Zero();

    if (camera) camera->orthographic = false;
    occluded = false;

    TORVA_CarController* vehicle = cameraTarget.playerVehicle.Get();
    switch (cameraMode) {
    case CameraMode::TPS:
        // The chase view writes world poses every frame, so the rig must not stay under a hood,
        // wheel or other anchor.
        transform().SetParent(nullptr);
        targetFieldOfView = TPSMinimumFOV;
        break;
    case CameraMode::FPS:
        if (TORVA_HoodCamera* hood = cameraTarget.HoodCamera()) {
            AttachTo(&hood->transform());
            hood->FixShake();
        }
        targetFieldOfView = hoodCameraFOV;
        break;
    case CameraMode::WHEEL:
        if (TORVA_WheelCamera* wheel = cameraTarget.WheelCamera()) {
            AttachTo(&wheel->transform());
            wheel->FixShake();
        }
        targetFieldOfView = wheelCameraFOV;
        break;
    case CameraMode::FIXED:
        targetFieldOfView = 60.0f;
        if (TORVA_FixedCamera* fixed = FixedCamera()) {
            AttachTo(&fixed->transform());
            fixed->canTrackNow = true;
        }
        break;
    case CameraMode::CINEMATIC:
        // A cinematic camera without a pivot passes null, which AttachTo ignores, so the rig keeps
        // its present parent.
        if (TORVA_CinematicCamera* cinematic = CinematicCamera())
            AttachTo(cinematic->pivot ? &cinematic->pivot->transform() : nullptr);
        targetFieldOfView = 30.0f;
        break;
    case CameraMode::TOP:
        transform().SetParent(nullptr);
        targetFieldOfView = minimumOrtSize;
        if (pivot) pivot->transform().SetLocalPositionAndRotation(Vector3::Zero(), Quaternion::Identity());
        if (vehicle) {
            const engine::Transform& v = vehicle->transform();
            // Uses the look-ahead from the last TOP call; TOP recomputes both values on the next
            // frame.
            targetPosition = v.position() + v.rotation() * Vector3::Forward() * topCameraDistanceOffset;
            transform().SetPosition(v.position());
        }
        break;
    }
    // The lens jumps straight to the new view's value; the easing in Update handles only changes
    // within a view.
    if (camera) camera->fieldOfView = targetFieldOfView;
}

// Drag feeds the orbit only while useOrbitOnlyHolding is set, and Update reads the mouse only
// while it is not, so one movement is never counted twice. With a speed of 1000, a drag of 10
// units turns the orbit by 10 degrees.
void TORVA_Camera::OnDrag(const engine::PointerEventData& pointerData) {
    if (!useOrbitOnlyHolding) return;
    orbitX += pointerData.delta.x * orbitXSpeed / 1000.0f;
    orbitY -= pointerData.delta.y * orbitYSpeed / 1000.0f;
    orbitResetTimer = 0.0f;
}

void TORVA_Camera::Update() {
    engine::Camera* camera = actualCamera.Get();
    // Done before the activity test below, which would otherwise return early and leave a camera
    // that was switched off unable to come back.
    if (camera && camera->sceneObject().activeSelf() != isRendering) camera->sceneObject().SetActive(isRendering);
    TORVA_CarController* vehicle = cameraTarget.playerVehicle.Get();
    if (!IsCameraActive() || !vehicle) return;

    const float dt = engine::Time::deltaTime();
    if (TORVA_InputManager* manager = TORVA_InputManager::Instance()) inputs = manager->GetInputs();
    if (!useOrbitOnlyHolding && inputs) {
        orbitX += inputs->mouseInput.x;
        orbitY -= inputs->mouseInput.y;
    }
    // Only pitch is limited; yaw may run on past a full turn.
    orbitY = Clamp(orbitY, minOrbitY, maxOrbitY);
    if (useZoom && TORVA_InputManager::newInputSystemActions) {
        // A notch of the wheel away from the player reads -0.12: closer.
        if (const engine::InputAction* action = TORVA_InputManager::newInputSystemActions->Camera().Zoom())
            zoom = Clamp(zoom + action->ReadValue<engine::Vector2>().y, minimumZoom, maximumZoom);
    }
    // Closes a share of the remaining gap each frame. The clamp matters in long frames: at an
    // orbitSmooth of 10, a 0.02 s frame closes 20 percent, while a 0.3 s frame would give 3 and
    // overshoot without it.
    orbitX_Smoothed += (orbitX - orbitX_Smoothed) * Clamp01(dt * orbitSmooth);
    orbitY_Smoothed += (orbitY - orbitY_Smoothed) * Clamp01(dt * orbitSmooth);

    camera->fieldOfView += (targetFieldOfView - camera->fieldOfView) * Clamp01(dt * 5.0f);

    if (!TPSDynamic) {
        // Without this, switching the swing back on would start from an old value.
        acceleration_Smoothed = Vector3::Zero();
        return;
    }
    if (!TPSAccelerationPoint) TPSAccelerationPoint.Reset(engine::SceneObject::Create("TPSAccelerationPoint"));
    acceleration_Smoothed = Vector3::SmoothDamp(acceleration_Smoothed, acceleration, accelerationVelocity, 0.3f,
                                                engine::Mathf::Infinity, dt);
    engine::Transform& point = TPSAccelerationPoint->transform();
    const engine::Transform& v = vehicle->transform();
    point.SetPositionAndRotation(v.position(), v.rotation());
    // The point trails the vehicle by twice the smoothed value in the vehicle's own axes: 0.1
    // forwards puts it 0.2 m behind. The chase views read the swing from the gap between the two.
    point.SetPosition(point.position() - v.rotation() * (acceleration_Smoothed * 2.0f));
}

void TORVA_Camera::FixedUpdate() {
    TORVA_CarController* vehicle = cameraTarget.playerVehicle.Get();
    if (!IsCameraActive() || !vehicle || !vehicle->sceneObject().activeInHierarchy()) return;

    Vector3 point, normal;
    // The flag is only ever raised here. It stays up until ResetCamera or FIXED lowers it, so a
    // block seen in a physics step is not lost before LateUpdate runs.
    if (Occluder(point, normal)) occluded = true;

    const Vector3 v = LocalVelocity(*vehicle);
    // This is the velocity change per physics step, not per second. At a step of 0.02 s the limit
    // of 0.1 corresponds to 5 m/s², so the jolt of a crash swings the view no more than hard
    // acceleration does.
    acceleration = Vector3::ClampMagnitude(v - lastVelocity, 0.1f);
    lastVelocity = v;
    // Signed on purpose: backing up reads as standing still, and the swing keeps its full size.
    const float s = 1.0f - Clamp01(vehicle->speed / 200.0f);
    // The sideways part follows the slip speed itself and replaces the clamped change: 5 m/s of
    // slip at a speed of 100 gives s = 0.5 and 5 * 0.04 * 0.5 = 0.1.
    acceleration.x = v.x * 0.04f * s;
    acceleration.y = 0.0f;
    // With the limit of 0.1 above, this reaches at most 0.175 at standstill and fades to nothing
    // at a speed of 200.
    acceleration.z = acceleration.z * s * 1.75f;
}

void TORVA_Camera::LateUpdate() {
    TORVA_CarController* vehicle = cameraTarget.playerVehicle.Get();
    if (!IsCameraActive() || !vehicle || !vehicle->sceneObject().activeInHierarchy()) return;
    // While time stands still the rig keeps its pose, and a view chosen meanwhile takes effect
    // once time runs again.
    if (engine::Time::timeScale() <= 0.0f) return;

    switch (cameraMode) {
    case CameraMode::TPS:
        if (useOrbitInTPSCameraMode) ORBIT();
        if (tPSMode == TPSMode::TPS1) {
            TPS();
        } else {
            TPS2();
        }
        break;
    case CameraMode::FPS:
        if (useOrbitInHoodCameraMode) ORBIT();
        FPS();
        break;
    case CameraMode::WHEEL:
        // The rig is fixed to the wheel anchor and cannot be moved clear of an obstacle, so a
        // blocked view gives way to the chase view.
        if (useOcclusion && occluded) ChangeCamera(CameraMode::TPS);
        break;
    case CameraMode::FIXED: FIXED(); break;
    case CameraMode::CINEMATIC: CINEMATIC(); break;
    case CameraMode::TOP: TOP(); break;
    }

    // Compared after the view methods have run, so a fallback they choose is reset in the same
    // frame. An automatic change further down is picked up on the next frame.
    if (cameraMode != lastCameraMode) ResetCamera();
    lastCameraMode = cameraMode;

    if (useAutoChangeCamera) {
        autoChangeCameraTimer += engine::Time::deltaTime();
        if (autoChangeCameraTimer >= kAutoChangeSeconds) {
            autoChangeCameraTimer = 0.0f;
            ChangeCamera();
        }
    } else {
        autoChangeCameraTimer = 0.0f;
    }
}

// Watches for orbit changes, restarts the recentring countdown on each, and returns the orbit to
// zero once it has been left alone long enough at speed. It must run before the chase and hood
// methods, which use the values it adjusts. Exactly zero means "not orbiting" to the chase views.
void TORVA_Camera::ORBIT() {
    TORVA_CarController& vehicle = *cameraTarget.playerVehicle.Get();
    const float dt = engine::Time::deltaTime();
    if (orbitX != oldOrbitX) {
        // The default chase view reads the orbit yaw as a world yaw: the first
        // orbit starts from where the view already looks (behind the vehicle)
        // and keeps what was asked for. The first chase variant and the hood
        // view add the orbit to the vehicle's own yaw, so theirs stays as is.
        if (oldOrbitX == 0.0f && orbitX != 0.0f && cameraMode == CameraMode::TPS && tPSMode == TPSMode::TPS2) {
            const float yaw = vehicle.transform().eulerAngles().y;
            // With the vehicle at a yaw of 90 and a first input of 5, the target becomes 95 and
            // the smoothed value starts at 90, so the view eases through 5 degrees instead of
            // sweeping round from zero.
            orbitX += yaw;
            orbitX_Smoothed = yaw;
        }
        oldOrbitX = orbitX;
        orbitResetTimer = kOrbitResetSeconds;
    }
    if (orbitY != oldOrbitY) {
        oldOrbitY = orbitY;
        orbitResetTimer = kOrbitResetSeconds;
        // One frame is taken off here because the branch below is skipped; after a change of yaw
        // alone that branch does it.
        orbitResetTimer -= dt;
    } else if (orbitResetTimer > 0.0f) {
        orbitResetTimer -= dt;
    }
    // Below a speed of 25 the chosen angle is kept, so a parked vehicle can be looked at for as
    // long as wanted.
    if (orbitReset && orbitResetTimer <= 0.0f && vehicle.absoluteSpeed() >= 25.0f) {
        orbitX = 0.0f;
        orbitY = 0.0f;
    }
}

// Chase view that turns the rig towards the vehicle's heading by a slerp, lays the orbit over it
// as world angles, and only then derives the position from the finished rotation. Swing, occlusion
// and tilt follow in that order.
void TORVA_Camera::TPS2() {
    TORVA_CarController& vehicle = *cameraTarget.playerVehicle.Get();
    const engine::Transform& v = vehicle.transform();
    engine::Transform& rig = transform();
    const float dt = engine::Time::deltaTime();

    // Starts from the rotation saved before last frame's pitch and tilt were added; continuing
    // from the rig's own rotation would add them again every frame.
    rig.SetRotation(TPSLastRotation);
    direction = TPSAutoReverse ? vehicle.direction : 1;
    if (lookBackNow) direction = -direction;

    const Vector3 current = rig.eulerAngles();
    Vector3 goal = Quaternion::LookRotation(v.forward() * static_cast<float>(direction), Vector3::Up()).EulerAngles();
    // An unlocked axis takes its present angle as its goal, so the slerp has nothing to correct
    // there. Roll is different: unlocked, it levels out to zero.
    if (!TPSLockX) goal.x = current.x;
    if (!TPSLockY) goal.y = current.y;
    goal.z = TPSLockZ ? v.eulerAngles().z : 0.0f;

    float rate = TPSRotationDamping;
    // In the air the rate is 0 and the view stops following the tumbling vehicle. The first second
    // is exempt, so a vehicle still dropping onto its wheels at the start is followed as usual.
    if (TPSFreeFall && engine::Time::time() >= 1.0f && !vehicle.IsGrounded()) rate = 0.0f;
    // The factor is the share of the turn made this frame: a damping of 0.5 at 0.02 s gives 0.5 *
    // 10 * 0.02 = 0.1.
    rig.SetRotation(Quaternion::Slerp(rig.rotation(), Quaternion::Euler(goal), rate * 10.0f * dt));

    if (useOrbitInTPSCameraMode) {
        Vector3 e = rig.eulerAngles();
        // The orbit replaces the followed angle rather than adding to it, and the roll is levelled
        // so that the orbit stays upright.
        if (orbitY != 0.0f) {
            e.x = orbitY_Smoothed;
            e.z = 0.0f;
        }
        if (orbitX != 0.0f) {
            e.y = orbitX_Smoothed;
            e.z = 0.0f;
        }
        rig.SetRotation(Quaternion::Euler(e));
    }

    // The offset turns with the vehicle, the distance runs back along the view, and the height is
    // measured along the world's up axis. Zoom scales distance and height but not the offset: at
    // 0.5, a distance of 6 becomes 3.
    rig.SetPosition(v.position() + v.rotation() * TPSOffset - rig.forward() * (TPSDistance * zoom) +
                    Vector3::Up() * (TPSHeight * zoom));

    float p = 0.0f;
    if (TPSDynamic && TPSAccelerationPoint) {
        const float physicsTime = engine::Time::fixedDeltaTime();
        const Vector3 pointPosition = TPSAccelerationPoint->transform().position();
        // At a fixed step of 0.02 s the factor is 1, so the rig shifts by the whole gap: a
        // smoothed forward value of 0.1 moves it 0.2 m back.
        rig.SetPosition(rig.position() - (v.position() - pointPosition) * (physicsTime * 50.0f));
        // For the same 0.1 the point lies at z = -0.2, which gives -0.2 * 0.02 * 300 = -1.2
        // degrees of extra pitch.
        p = v.InverseTransformDirection(pointPosition - v.position()).z * physicsTime * 300.0f;
    }

    // Needs the final position of the frame, since it tests the line to where the rig stands now.
    if (useOcclusion) OcclusionRay();
    DecayShake();
    // Saved before the pitch and tilt below, which belong to this frame only.
    TPSLastRotation = rig.rotation();

    const float sideways = LocalVelocity(vehicle).x;
    // The slip counts up to 10 m/s either way, so the product of multiplier and maximum is scaled
    // by at most 10 * 0.04 = 0.4.
    TPSTiltAngle = TPSTiltMultiplier * TPSTiltMaximum * Clamp(sideways, -10.0f, 10.0f) * 0.04f;
    rig.SetRotation(rig.rotation() * Quaternion::Euler(TPSPitch + p, 0.0f, TPSYaw + TPSTiltAngle));

    // Widens in step with speed: half the span at 75, all of it from 150 upwards. Update eases the
    // lens towards it.
    targetFieldOfView = TPSMinimumFOV + (TPSMaximumFOV - TPSMinimumFOV) * std::min(vehicle.absoluteSpeed() / 150.0f, 1.0f);
}

// Chase view that damps pitch, yaw and roll separately, each with its own velocity kept between
// frames. Unlike TPS2 it adds the orbit yaw to the vehicle's yaw, and the swing only tilts the
// view without shifting the rig.
void TORVA_Camera::TPS() {
    TORVA_CarController& vehicle = *cameraTarget.playerVehicle.Get();
    const engine::Transform& v = vehicle.transform();
    engine::Transform& rig = transform();
    const float dt = engine::Time::deltaTime();

    rig.SetRotation(TPSLastRotation);
    direction = vehicle.direction;
    const bool facingForward = !lookBackNow && (vehicle.direction == 1 || !TPSAutoReverse);
    const float yawOffset = facingForward ? 0.0f : 180.0f;
    // The value becomes a smoothing time of 1 - f: a damping of 0.7 gives 0.3 s, and looking back
    // gives 0, so the view flips practically at once. Free fall overrides both with 11 s, which
    // all but holds the view still.
    float f = lookBackNow ? 1.0f : TPSRotationDamping;
    if (TPSFreeFall && engine::Time::time() >= 1.0f && !vehicle.IsGrounded()) f = -10.0f;
    const float smoothTime = 1.0f - f;

    const Vector3 current = rig.eulerAngles();
    const Vector3 ve = v.eulerAngles();
    const bool orbiting = useOrbitInTPSCameraMode;
    // Seen from the front, the vehicle's nose-up is the view's nose-down, hence the changed sign.
    const float pitchGoal = TPSLockX ? (facingForward ? ve.x : -ve.x) : 0.0f;
    float yawGoal = TPSLockY ? ve.y + yawOffset : 0.0f;
    float yawSmoothTime = smoothTime;
    if (orbiting && orbitX != 0.0f) {
        // While orbiting, the half turn for reversing or looking back is left out, and the short
        // time of 0.025 s suffices because orbitX_Smoothed is already smoothed.
        yawGoal = TPSLockY ? ve.y + orbitX_Smoothed : orbitX_Smoothed;
        yawSmoothTime = 0.025f;
    }
    const float rollGoal = TPSLockZ ? ve.z : 0.0f;
    const float inf = engine::Mathf::Infinity;
    float x = engine::Mathf::SmoothDampAngle(current.x, pitchGoal, xVelocity, smoothTime, inf, dt);
    const float y = engine::Mathf::SmoothDampAngle(current.y, yawGoal, yVelocity, yawSmoothTime, inf, dt);
    const float z = engine::Mathf::SmoothDampAngle(current.z, rollGoal, zVelocity, smoothTime, inf, dt);
    if (orbiting && orbitY != 0.0f) x = orbitY_Smoothed;
    // A NaN angle would spoil the rig's pose and, through TPSLastRotation, the frames after it, so
    // the rest of this frame is skipped.
    if (std::isnan(x) || std::isnan(y) || std::isnan(z)) return;

    const Quaternion r = Quaternion::Euler(x, y, z);
    rig.SetPositionAndRotation(v.position() + r * (-Vector3::Forward() * (TPSDistance * zoom)) +
                                   v.rotation() * TPSOffset + Vector3::Up() * (TPSHeight * zoom),
                               r);

    float p = 0.0f;
    if (TPSDynamic && TPSAccelerationPoint) {
        const Vector3 pointPosition = TPSAccelerationPoint->transform().position();
        // At a fixed step of 0.02 s, a smoothed forward value of 0.1 gives -0.2 * 0.02 * 500 = -2
        // degrees.
        p = v.InverseTransformDirection(pointPosition - v.position()).z * engine::Time::fixedDeltaTime() * 500.0f;
    }

    DecayShake();
    targetFieldOfView = TPSMinimumFOV + (TPSMaximumFOV - TPSMinimumFOV) * std::min(vehicle.absoluteSpeed() / 150.0f, 1.0f);

    const engine::Rigidbody* body = vehicle.Rigid();
    const float vx = body ? body->velocity().x : 0.0f;
    TPSTiltAngle = TPSTiltMultiplier * TPSTiltMaximum * Clamp(vx, -1.0f, 1.0f) * std::fabs(vx) / 250.0f;

    if (useOcclusion) OcclusionRay();
    // As in TPS2, the rotation is kept without this frame's pitch and tilt.
    TPSLastRotation = rig.rotation();
    rig.SetRotation(rig.rotation() * Quaternion::Euler(TPSPitch + p, 0.0f, TPSYaw + TPSTiltAngle));
}

// Sets the rotation only; the position comes from the parenting to the hood anchor done in
// ResetCamera. The orbit is applied in the vehicle's axes, so the view leans and turns with the
// body.
void TORVA_Camera::FPS() {
    const engine::Transform& v = cameraTarget.playerVehicle->transform();
    Quaternion r = v.rotation();
    if (useOrbitInHoodCameraMode) r = r * Quaternion::Euler(orbitY_Smoothed, orbitX_Smoothed, 0.0f);
    transform().SetRotation(r);
}

void TORVA_Camera::FIXED() {
    TORVA_FixedCamera* fixed = FixedCamera();
    if (!fixed) return;
    // The anchor has to stand still in the world, so it is freed from anything that would carry it
    // along.
    if (fixed->transform().parent()) fixed->transform().SetParent(nullptr);
    if (useOcclusion && occluded) {
        fixed->ChangePosition();
        // No mode change follows here to clear the flag, so it is lowered by hand; the next
        // physics step raises it again if the new place is blocked too.
        occluded = false;
    }
}

void TORVA_Camera::CINEMATIC() {
    TORVA_CinematicCamera* cinematic = CinematicCamera();
    if (!cinematic) return;
    if (cinematic->transform().parent()) cinematic->transform().SetParent(nullptr);
    // Takes over from the starting value of 30 set in ResetCamera.
    targetFieldOfView = cinematic->targetFOV;
    if (useOcclusion && occluded) ChangeCamera(CameraMode::TPS);
}

// Looks down at a fixed world angle, so the picture does not turn with the vehicle. The aim point
// runs ahead along the vehicle's heading as speed grows: half of maximumZDistanceOffset at a speed
// of 50, all of it from 100.
void TORVA_Camera::TOP() {
    TORVA_CarController& vehicle = *cameraTarget.playerVehicle.Get();
    const engine::Transform& v = vehicle.transform();
    const float t = std::min(vehicle.absoluteSpeed() / 100.0f, 1.0f);
    targetFieldOfView = minimumOrtSize + (maximumOrtSize - minimumOrtSize) * t;
    if (engine::Camera* camera = actualCamera.Get()) {
        // Written each frame because ResetCamera, which runs after the first TOP call of a switch,
        // turns it off.
        camera->orthographic = useOrthoForTopCamera;
        // The same number serves as orthographic size here and as field of view in Update,
        // depending on the projection in use.
        camera->orthographicSize = targetFieldOfView;
    }
    topCameraDistanceOffset = maximumZDistanceOffset * t;
    targetPosition = v.position() + v.rotation() * Vector3::Forward() * topCameraDistanceOffset;
    transform().SetPositionAndRotation(targetPosition, Quaternion::Euler(topCameraAngle));
    // The rig sits on the aim point and the pivot backs away along the view axis, so the point
    // stays in the centre of the picture.
    if (pivot) pivot->transform().SetLocalPosition(Vector3{0.0f, 0.0f, -topCameraDistance});
}

// Two stages smooth the shake: the offset itself fades to zero, and the pivot chases that offset
// twice as fast. At 0.02 s the offset loses 10 percent and the pivot closes 20 percent of its gap.
void TORVA_Camera::DecayShake() {
    const float dt = engine::Time::deltaTime();
    if (dt == 0.0f) return;
    collisionPos = Vector3::Lerp(collisionPos, Vector3::Zero(), Clamp01(dt * 5.0f));
    collisionRot = Quaternion::Slerp(collisionRot, Quaternion::Identity(), dt * 5.0f);
    if (!pivot) return;
    engine::Transform& p = pivot->transform();
    p.SetLocalPositionAndRotation(Vector3::Lerp(p.localPosition(), collisionPos, Clamp01(dt * 10.0f)),
                                  Quaternion::Slerp(p.localRotation(), collisionRot, dt * 10.0f));
}

// Casts from the vehicle to the rig and reports the first hit that is not part of the vehicle.
// Trigger colliders are ignored. If all eight casts meet the vehicle itself, the view counts as
// free.
bool TORVA_Camera::Occluder(Vector3& point, Vector3& normal) const {
    const TORVA_CarController* vehicle = cameraTarget.playerVehicle.Get();
    if (!vehicle) return false;
    const engine::Transform& own = vehicle->transform();
    Vector3 from = own.position();
    const Vector3 to = transform().position();
    const Vector3 along = (to - from).Normalized();
    // A cast that meets the vehicle's own body looks on past it, a few times at most.
    for (int i = 0; i < 8; ++i) {
        engine::RaycastHit hit;
        if (!engine::Physics::Linecast(from, to, hit, static_cast<std::uint32_t>(occlusionLayerMask),
                                       engine::QueryTriggerInteraction::Ignore))
            return false;
        if (!hit.transform || !hit.transform->IsChildOf(own)) {
            point = hit.point;
            normal = hit.normal;
            return true;
        }
        // Restarts 1 cm beyond the hit so that the same surface is not met again.
        from = hit.point + along * 0.01f;
        // The new start has reached or passed the rig, so nothing is left to test.
        if (Vector3::Dot(to - from, along) <= 0.0f) return false;
    }
    return false;
}

void TORVA_Camera::OcclusionRay() {
    Vector3 point, normal;
    // Standing 0.2 m off the surface along its normal keeps the rig from ending up in the wall.
    if (Occluder(point, normal)) transform().SetPosition(point + normal * 0.2f);
}

// Returns 0, with no routine started, when there is no vehicle to measure.
engine::RoutineId TORVA_Camera::AutoFocus() {
    TORVA_CarController* vehicle = cameraTarget.playerVehicle.Get();
    if (!vehicle) return 0;
    return StartRoutine(AutoFocusRoutine(2.0f, TORVA_GetBounds::MaxBoundsExtent(vehicle->transform())));
}

engine::RoutineId TORVA_Camera::AutoFocus(engine::Transform& bounds) {
    return StartRoutine(AutoFocusRoutine(2.0f, TORVA_GetBounds::MaxBoundsExtent(bounds)));
}

// Extents are added up, so the distance fits both objects together, and the move gets 3 s instead
// of 2.
engine::RoutineId TORVA_Camera::AutoFocus(engine::Transform& bounds1, engine::Transform& bounds2) {
    return StartRoutine(AutoFocusRoutine(
        3.0f, TORVA_GetBounds::MaxBoundsExtent(bounds1) + TORVA_GetBounds::MaxBoundsExtent(bounds2)));
}

engine::RoutineId TORVA_Camera::AutoFocus(engine::Transform& bounds1, engine::Transform& bounds2,
                                          engine::Transform& bounds3) {
    return StartRoutine(AutoFocusRoutine(3.0f, TORVA_GetBounds::MaxBoundsExtent(bounds1) +
                                                   TORVA_GetBounds::MaxBoundsExtent(bounds2) +
                                                   TORVA_GetBounds::MaxBoundsExtent(bounds3)));
}

engine::Routine TORVA_Camera::AutoFocusRoutine(float duration, float size) {
    // Nothing drawn has no size to fit: the authored distance and height stay.
    if (size <= 0.0f) co_return;
    // An extent of 2 asks for a distance of 5.8 and a height of 1.3.
    const float distance = size * 2.9f;
    const float height = size * 0.65f;
    for (float elapsed = 0.0f; elapsed < duration; elapsed += engine::Time::deltaTime()) {
        // Four units per second, so a 2 s run covers at most about 8: from a distance of 15 down
        // to 5.8, the last 1.2 or so is made up by the assignments after the loop.
        const float step = engine::Time::deltaTime() * 4.0f;
        TPSDistance = engine::Mathf::MoveTowards(TPSDistance, distance, step);
        TPSHeight = engine::Mathf::MoveTowards(TPSHeight, height, step);
        co_await engine::WaitForNextFrame{};
    }
    TPSDistance = distance;
    TPSHeight = height;
}

// The string identifies a field to the visitor, so it has to stay the same when a member is
// renamed. Running state such as the smoothed orbit and the damping velocities is visited along
// with the settings, whereas cameraTarget is not.
void TORVA_Camera::Describe(engine::FieldVisitor& v) {
    using engine::Visit;
    Visit(v, "isRendering", isRendering);
    Visit(v, "actualCamera", actualCamera);
    Visit(v, "pivot", pivot);
    Visit(v, "cameraMode", cameraMode);
    Visit(v, "lastCameraMode", lastCameraMode);
    Visit(v, "tPSMode", tPSMode);
    Visit(v, "TPSLockX", TPSLockX);
    Visit(v, "TPSLockY", TPSLockY);
    Visit(v, "TPSLockZ", TPSLockZ);
    Visit(v, "TPSFreeFall", TPSFreeFall);
    Visit(v, "TPSDynamic", TPSDynamic);
    Visit(v, "useTopCameraMode", useTopCameraMode);
    Visit(v, "useHoodCameraMode", useHoodCameraMode);
    Visit(v, "useOrbitInTPSCameraMode", useOrbitInTPSCameraMode);
    Visit(v, "useOrbitInHoodCameraMode", useOrbitInHoodCameraMode);
    Visit(v, "useOrbitOnlyHolding", useOrbitOnlyHolding);
    Visit(v, "orbitHolding", orbitHolding);
    Visit(v, "useWheelCameraMode", useWheelCameraMode);
    Visit(v, "useFixedCameraMode", useFixedCameraMode);
    Visit(v, "useCinematicCameraMode", useCinematicCameraMode);
    Visit(v, "useOrthoForTopCamera", useOrthoForTopCamera);
    Visit(v, "useOcclusion", useOcclusion);
    Visit(v, "occlusionLayerMask", occlusionLayerMask);
    Visit(v, "occluded", occluded);
    Visit(v, "useAutoChangeCamera", useAutoChangeCamera);
    Visit(v, "autoChangeCameraTimer", autoChangeCameraTimer);
    Visit(v, "topCameraAngle", topCameraAngle);
    Visit(v, "topCameraDistance", topCameraDistance);
    Visit(v, "maximumZDistanceOffset", maximumZDistanceOffset);
    Visit(v, "topCameraDistanceOffset", topCameraDistanceOffset);
    Visit(v, "targetPosition", targetPosition);
    Visit(v, "direction", direction);
    Visit(v, "TPSDistance", TPSDistance);
    Visit(v, "TPSHeight", TPSHeight);
    Visit(v, "TPSRotationDamping", TPSRotationDamping);
    Visit(v, "TPSTiltMaximum", TPSTiltMaximum);
    Visit(v, "TPSTiltMultiplier", TPSTiltMultiplier);
    Visit(v, "TPSYaw", TPSYaw);
    Visit(v, "TPSPitch", TPSPitch);
    Visit(v, "TPSAutoFocus", TPSAutoFocus);
    Visit(v, "TPSAutoReverse", TPSAutoReverse);
    Visit(v, "TPSOffset", TPSOffset);
    Visit(v, "TPSStartRotation", TPSStartRotation);
    Visit(v, "TPSLastRotation", TPSLastRotation);
    Visit(v, "TPSTiltAngle", TPSTiltAngle);
    Visit(v, "targetFieldOfView", targetFieldOfView);
    Visit(v, "TPSMinimumFOV", TPSMinimumFOV);
    Visit(v, "TPSMaximumFOV", TPSMaximumFOV);
    Visit(v, "hoodCameraFOV", hoodCameraFOV);
    Visit(v, "wheelCameraFOV", wheelCameraFOV);
    Visit(v, "minimumOrtSize", minimumOrtSize);
    Visit(v, "maximumOrtSize", maximumOrtSize);
    Visit(v, "cameraSwitchCount", cameraSwitchCount);
    Visit(v, "xVelocity", xVelocity);
    Visit(v, "yVelocity", yVelocity);
    Visit(v, "zVelocity", zVelocity);
    Visit(v, "accelerationVelocity", accelerationVelocity);
    Visit(v, "acceleration", acceleration);
    Visit(v, "lastVelocity", lastVelocity);
    Visit(v, "acceleration_Smoothed", acceleration_Smoothed);
    Visit(v, "collisionPos", collisionPos);
    Visit(v, "collisionRot", collisionRot);
    Visit(v, "orbitX", orbitX);
    Visit(v, "orbitY", orbitY);
    Visit(v, "orbitX_Smoothed", orbitX_Smoothed);
    Visit(v, "orbitY_Smoothed", orbitY_Smoothed);
    Visit(v, "minOrbitY", minOrbitY);
    Visit(v, "maxOrbitY", maxOrbitY);
    Visit(v, "orbitXSpeed", orbitXSpeed);
    Visit(v, "orbitYSpeed", orbitYSpeed);
    Visit(v, "orbitSmooth", orbitSmooth);
    Visit(v, "orbitReset", orbitReset);
    Visit(v, "orbitResetTimer", orbitResetTimer);
    Visit(v, "oldOrbitX", oldOrbitX);
    Visit(v, "oldOrbitY", oldOrbitY);
    Visit(v, "lookBackNow", lookBackNow);
    Visit(v, "useZoom", useZoom);
    Visit(v, "zoom", zoom);
    Visit(v, "minimumZoom", minimumZoom);
    Visit(v, "maximumZoom", maximumZoom);
}
