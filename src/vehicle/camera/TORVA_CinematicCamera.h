#pragma once
#include "platform/core/Reference.h"
#include "platform/core/SceneObject.h"
#include "vehicle/core/TORVA_Singleton.h"

// The scene's cinematic anchor: the camera rig sits on its pivot in the
// cinematic view. So far only what the rig reads; it does not circle yet.
class TORVA_CinematicCamera : public TORVA_Singleton<TORVA_CinematicCamera> {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_CinematicCamera"; }

    engine::ObjectRef<engine::SceneObject> pivot; // the rig's parent in the cinematic view
    float targetFOV = 60.0f;                      // degrees, the view the rig eases to

    void Describe(engine::FieldVisitor& v) override {
        engine::Visit(v, "pivot", pivot);
        engine::Visit(v, "targetFOV", targetFOV);
    }
};
