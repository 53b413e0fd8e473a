#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reference.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

#include <vector>

namespace engine {

class PhysicsSystem;
class SceneObject;

// One object a parent constraint follows, with its share.
struct ConstraintSource {
    ObjectRef<SceneObject> sourceTransform;
    float weight = 1.0f;
    void Describe(FieldVisitor& v);
};

// Makes its object follow its sources as if it were their child: each frame,
// after the per-frame step, its world pose becomes the weighted blend of each
// source's pose times that source's offsets, blended with the rest pose by
// `weight`. Not a physics joint: it moves the transform (a body on the object
// is teleported along).
class ParentConstraint : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "ParentConstraint"; }

    ~ParentConstraint() override;

    bool constraintActive() const { return active_; }
    // Switching on while not locked keeps the object where it is: the offsets to
    // each source are captured, and the constraint locks (the usual "Activate").
    // While locked, switching on applies the stored offsets.
    void SetConstraintActive(bool active);
    bool locked = false;
    float weight = 1.0f; // 0 rest pose .. 1 sources
    Vector3 translationAtRest; // local pose without sources
    Vector3 rotationAtRest;    // local Euler degrees
    std::uint32_t translationAxis = 7; // bits x, y, z that follow
    std::uint32_t rotationAxis = 7;

    int sourceCount() const { return static_cast<int>(sources_.size()); }
    int AddSource(const ConstraintSource& source); // returns its index
    void RemoveSource(int index);
    ConstraintSource GetSource(int index) const;
    void SetSource(int index, const ConstraintSource& source);
    Vector3 GetTranslationOffset(int index) const;
    void SetTranslationOffset(int index, const Vector3& offset); // in the source's frame
    Vector3 GetRotationOffset(int index) const;                  // Euler degrees
    void SetRotationOffset(int index, const Vector3& offset);

    void Awake() override;
    void OnDestroy() override;
    void Describe(FieldVisitor& v) override;

    // Applies the constraint now (the system does it each frame).
    void Evaluate();

private:
    friend class PhysicsSystem;
    void CaptureOffsets();

    PhysicsSystem* system_ = nullptr; // not owned; cleared when the system goes first
    bool active_ = false;
    std::vector<ConstraintSource> sources_;
    std::vector<Vector3> translationOffsets_;
    std::vector<Vector3> rotationOffsets_;
};

} // namespace engine
