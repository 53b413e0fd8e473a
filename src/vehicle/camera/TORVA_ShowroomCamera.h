#pragma once
#include "platform/core/Reference.h"
#include "platform/core/SceneObject.h"
#include "vehicle/core/TORVA_GenericComponent.h"

namespace engine {
struct PointerEventData;
}

// A menu camera that orbits a displayed vehicle: it turns slowly on its own
// and follows pointer drags (a drag area of the UI hands them over), keeping
// its pitch within a band above the ground.
class TORVA_ShowroomCamera : public TORVA_GenericComponent {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_ShowroomCamera"; }

    engine::ObjectRef<engine::SceneObject> target; // orbited; without one the camera switches itself off
    float distance = 8.0f;       // m from the target
    bool orbitingNow = true;     // turn on its own
    float orbitSpeed = 5.0f;     // degrees of yaw per second when turning on its own
    bool smooth = true;          // ease to the orbit pose instead of jumping to it
    float smoothingFactor = 5.0f; // kept for scene data; the easing rate is fixed
    float minY = 5.0f;           // degrees, lowest pitch
    float maxY = 35.0f;          // degrees, highest pitch
    bool draggingNow = false;    // a drag is in progress, as the UI last said
    float dragSpeed = 10.0f;     // orbit degrees per 50 pixels of drag
    float orbitX = 0.0f;         // degrees, yaw around the target
    float orbitY = 0.0f;         // degrees, pitch; wrapped and clamped every late step

    void SetDrag(bool state) { draggingNow = state; }
    void ToggleAutoRotation(bool state) { orbitingNow = state; }
    // Turns the orbit by a pointer's movement: right turns right, down tilts up.
    void OnDrag(const engine::PointerEventData& pointerData);

    void Update() override;
    void LateUpdate() override;
    void Describe(engine::FieldVisitor& v) override;
};
