/*
 * Keeps a camera on an orbit around its target. Pointer drags and the automatic turn only change
 * the two angles; LateUpdate then limits the pitch, builds the orbit pose from the angles and the
 * distance, and jumps or eases to it.
 */
#include "vehicle/camera/TORVA_ShowroomCamera.h"

#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/SerializedEvent.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/ui/PointerEventData.h"
#include "vehicle/input/TORVA_InputManager.h"

void TORVA_ShowroomCamera::OnDrag(const engine::PointerEventData& pointerData) {
    // With the default dragSpeed of 10, each pixel is worth 0.2 degrees, so a 50 pixel drag turns
    // the orbit by 10.
    orbitX += pointerData.delta.x * dragSpeed * 0.02f;
    orbitY -= pointerData.delta.y * dragSpeed * 0.02f;
}

// A showroom has no vehicle camera rig and no driven vehicle, the usual makers
// of the input manager, yet its menus raise the manager's commands.
void TORVA_ShowroomCamera::Update() { TORVA_InputManager::Instance(); }

void TORVA_ShowroomCamera::LateUpdate() {
    engine::SceneObject* orbited = target.Get();
    if (!orbited) {
        engine::Log::Warning("Camera target not found!");
        // Switching off keeps the warning from repeating every frame; nothing here switches the
        // camera on again.
        SetEnabled(false);
        return;
    }
    if (orbitingNow) orbitX += engine::Time::deltaTime() * orbitSpeed;
    // Wrapping comes before the clamp: a pitch of 365 becomes 5 and stays there, while 40 is cut
    // to the default maximum of 35.
    if (orbitY < -360.0f) orbitY += 360.0f;
    if (orbitY > 360.0f) orbitY -= 360.0f;
    orbitY = engine::Mathf::Clamp(orbitY, minY, maxY);

    const engine::Quaternion rotation = engine::Quaternion::Euler(orbitY, orbitX, 0.0f);
    // Stepping back along the rotated forward axis keeps the target centred: at distance 8 and
    // pitch 35 the camera sits about 4.6 above it and 6.6 behind.
    const engine::Vector3 position = rotation * engine::Vector3{0.0f, 0.0f, -distance} + orbited->transform().position();
    engine::Transform& pose = transform();
    if (!smooth) {
        pose.SetPositionAndRotation(position, rotation);
        return;
    }
    // Unscaled, so the menu keeps easing while the game is paused.
    const float t = engine::Time::unscaledDeltaTime() * 10.0f;
    // At 60 frames per second t is about 0.17, a sixth of the remaining way; from 0.1 s per frame
    // the position arrives in one step.
    pose.SetPositionAndRotation(engine::Vector3::Lerp(pose.position(), position, engine::Mathf::Clamp01(t)),
                                engine::Quaternion::Slerp(pose.rotation(), rotation, t));
}

void TORVA_ShowroomCamera::Describe(engine::FieldVisitor& v) {
    engine::Visit(v, "target", target);
    engine::Visit(v, "distance", distance);
    engine::Visit(v, "orbitingNow", orbitingNow);
    engine::Visit(v, "orbitSpeed", orbitSpeed);
    engine::Visit(v, "smooth", smooth);
    engine::Visit(v, "smoothingFactor", smoothingFactor);
    engine::Visit(v, "minY", minY);
    engine::Visit(v, "maxY", maxY);
    engine::Visit(v, "draggingNow", draggingNow);
    engine::Visit(v, "dragSpeed", dragSpeed);
    engine::Visit(v, "orbitX", orbitX);
    engine::Visit(v, "orbitY", orbitY);
    engine::VisitOperation(v, "SetDrag", this, &TORVA_ShowroomCamera::SetDrag);
    engine::VisitOperation(v, "ToggleAutoRotation", this, &TORVA_ShowroomCamera::ToggleAutoRotation);
}
