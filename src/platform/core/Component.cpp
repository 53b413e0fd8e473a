/*
 * Answers a component's questions by asking the SceneObject it sits on, and passes enabling and
 * routine calls to that object's scene, so owner_ must be set before they are used.
 */
#include "platform/core/Component.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
const std::string& Component::name() const { return owner_->name(); }
const std::string& Component::tag() const { return owner_->tag(); }

std::string Component::ToString() const { return owner_->name() + " (" + TypeName() + ")"; }

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyPending_ && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled || destroyPending_) return;
    // Stored before the scene is told, so a step run from there already sees the new state; on an
    // inactive object only this flag changes.
    enabled_ = enabled;
    if (!owner_->activeInHierarchy()) return;
    if (enabled) {
        owner_->scene().AwakeAndEnable(*this);
    } else {
        owner_->scene().ComponentDisabled(*this);
    }
}

RoutineId Component::StartRoutine(Routine routine) { return owner_->scene().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { owner_->scene().StopRoutine(id); }
void Component::StopAllRoutines() { owner_->scene().StopRoutinesOf(*this); }

} // namespace engine
