#pragma once
#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class SceneObject;

// Pose of a SceneObject relative to its parent, with the world pose derived and
// cached. Every SceneObject has exactly one; it is not a separate component.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}

    SceneObject& sceneObject() const { return *owner_; }

    // --- local pose (relative to the parent) ---
    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& deg) { SetLocalRotation(Quaternion::Euler(deg)); }
    void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q);

    // --- world pose ---
    Vector3 position() const;
    Quaternion rotation() const { return RotationAt(Stamp()); }
    Vector3 lossyScale() const;
    // position(), rotation() and lossyScale() from one walk up the chain, the
    // same values to the bit, for callers that need more than one of them.
    void GetWorldPose(Vector3& position, Quaternion& rotation, Vector3& lossyScale) const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(const Vector3& deg) { SetRotation(Quaternion::Euler(deg)); }

    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }

    const Matrix4x4& localToWorldMatrix() const { return MatrixAt(Stamp()); }
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(const Vector3& v) const;

    void Translate(const Vector3& delta, bool worldSpace = false);
    void Rotate(const Vector3& eulerDeg, bool worldSpace = false);
    void RotateAround(const Vector3& point, const Vector3& axis, float angleDeg);
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::Up());

    // --- hierarchy ---
    Transform* parent() const { return parent_; }
    // Re-parents; keeps the world pose when worldPositionStays, else the local pose.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    Transform* Find(const std::string& path) const; // "Child/Grandchild"
    Transform* root() const;
    bool IsChildOf(const Transform& other) const; // true for itself too

    // Changes (and never returns to an earlier value) whenever this pose or an
    // ancestor's changes; physics uses it to notice teleports written by game code.
    std::uint32_t version() const { return static_cast<std::uint32_t>(Stamp()); }

private:
    friend class SceneObject;
    friend class Scene;
    void MarkDirty();
    void AttachTo(Transform& parent);
    void DetachFromParent();
    // The latest change stamp of this transform and its ancestors.
    std::uint64_t Stamp() const {
        std::uint64_t s = stamp_;
        for (const Transform* p = parent_; p; p = p->parent_) s = p->stamp_ > s ? p->stamp_ : s;
        return s;
    }
    // The parent's Stamp(), 0 without one; this one's is the later of it and stamp_.
    std::uint64_t ParentStamp() const { return parent_ ? parent_->Stamp() : 0; }
    // The world matrix and rotation for a Stamp() the caller has already
    // taken: a read walks the chain once, not once more for the parent.
    // Every stamp is a tick of its own, so when stamp_ is earlier than the
    // Stamp() the parent's Stamp() is that same value, and is not walked for.
    // The current case is inline; deriving anew is out of line.
    const Matrix4x4& MatrixAt(std::uint64_t stamp) const {
        if (matrixStamp_ != stamp) DeriveMatrix(stamp);
        return world_;
    }
    const Quaternion& RotationAt(std::uint64_t stamp) const {
        if (rotationStamp_ != stamp) DeriveRotation(stamp);
        return worldRotation_;
    }
    void DeriveMatrix(std::uint64_t stamp) const;
    Vector3 PositionAt(std::uint64_t stamp, std::uint64_t parentStamp) const;
    void DeriveRotation(std::uint64_t stamp) const;

    SceneObject* owner_;
    Transform* parent_ = nullptr;
    // Every change of a local pose or a parent takes the next tick of one clock.
    // The world matrix and rotation are derived on demand, each when first read
    // after a change, and remember the stamp they were derived at: they are out
    // of date once this transform or an ancestor has a later one. So a change
    // touches only the transform changed, not its subtree. position() reads the
    // matrix's translation without building it. Reads walk parent_ and
    // stamp_ up the chain, then compare the cached stamps, so these come
    // first: one cache line per ancestor rather than two, which counts when
    // many cars make every ancestor a cold line. The world rotation follows its
    // stamp in that line; the local pose and the children fill the next, and
    // the world matrix, last, has a line of its own where the owning object
    // puts the transform (8 bytes into a line, see SceneObject).
    static inline std::uint64_t clock_ = 0;
    std::uint64_t stamp_ = ++clock_;
    mutable std::uint64_t matrixStamp_ = 0;
    mutable std::uint64_t rotationStamp_ = 0;
    mutable Quaternion worldRotation_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::One();
    std::vector<Transform*> children_;
    mutable Matrix4x4 world_;
};

} // namespace engine
