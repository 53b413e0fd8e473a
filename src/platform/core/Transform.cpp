#include "platform/core/Transform.h"

#include "platform/core/SceneObject.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace engine {

void Transform::MarkDirty() {
    // The subtree's world poses derive from ours; they see the new stamp when read.
    stamp_ = ++clock_;
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation_ = q.Normalized();
    MarkDirty();
}
void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    MarkDirty();
}
void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    localPosition_ = p;
    localRotation_ = q.Normalized();
    MarkDirty();
}

namespace {

// A local pose that leaves the parent's frame as it is, to the bit: TRS makes
// it the exact identity. (-0 or a w of -1 turn the same but are not taken.)
bool IsIdentityPose(const Vector3& p, const Quaternion& q, const Vector3& s) {
    auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    constexpr std::uint32_t zero = 0x00000000u, one = 0x3f800000u;
    return bits(p.x) == zero && bits(p.y) == zero && bits(p.z) == zero && bits(q.x) == zero && bits(q.y) == zero &&
           bits(q.z) == zero && bits(q.w) == one && bits(s.x) == one && bits(s.y) == one && bits(s.z) == one;
}

// parent * identity as the product sums it, without its 64 multiplications:
// each entry is 0 plus the entry itself plus zeros, which is the entry, except
// that -0 comes out as 0. Only finite parents: there an infinity times 0 would
// spread NaN through its row, so they take the product.
bool TimesIdentity(const Matrix4x4& parent, Matrix4x4& out) {
#if defined(__SSE2__) || defined(_M_X64)
    // A column at a time: the same IEEE additions, four to an instruction,
    // and one test of all sixteen entries. x - x is 0 for a finite x and NaN
    // for an infinity or a NaN, and a NaN stays NaN through the sums.
    const __m128 c0 = _mm_loadu_ps(parent.m[0]), c1 = _mm_loadu_ps(parent.m[1]);
    const __m128 c2 = _mm_loadu_ps(parent.m[2]), c3 = _mm_loadu_ps(parent.m[3]);
    const __m128 probe = _mm_add_ps(_mm_add_ps(_mm_sub_ps(c0, c0), _mm_sub_ps(c1, c1)),
                                    _mm_add_ps(_mm_sub_ps(c2, c2), _mm_sub_ps(c3, c3)));
    if (_mm_movemask_ps(_mm_cmpunord_ps(probe, probe)) != 0) return false;
    const __m128 zero = _mm_setzero_ps();
    _mm_storeu_ps(out.m[0], _mm_add_ps(c0, zero));
    _mm_storeu_ps(out.m[1], _mm_add_ps(c1, zero));
    _mm_storeu_ps(out.m[2], _mm_add_ps(c2, zero));
    _mm_storeu_ps(out.m[3], _mm_add_ps(c3, zero));
#else
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(parent.m[c][r])) return false;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out.m[c][r] = parent.m[c][r] + 0.0f;
#endif
    return true;
}

} // namespace

void Transform::DeriveMatrix(std::uint64_t stamp) const {
    if (!parent_) {
        world_ = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    } else {
        const Matrix4x4& p = stamp_ < stamp ? parent_->MatrixAt(stamp) : parent_->localToWorldMatrix();
        // Grouping objects (a vehicle's axles, a folder of wheels) usually sit
        // at their parent's pose; their matrix is the parent's.
        if (!IsIdentityPose(localPosition_, localRotation_, localScale_) || !TimesIdentity(p, world_))
            world_ = p * Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    }
    matrixStamp_ = stamp;
}

Vector3 Transform::position() const {
    const std::uint64_t parentStamp = ParentStamp();
    return PositionAt(stamp_ > parentStamp ? stamp_ : parentStamp, parentStamp);
}

Vector3 Transform::PositionAt(std::uint64_t stamp, std::uint64_t parentStamp) const {
    if (matrixStamp_ == stamp) return {world_.m[3][0], world_.m[3][1], world_.m[3][2]};
    if (!parent_) return localPosition_;
    // The translation column of parent * TRS(local), summed exactly as the
    // matrix product sums it; the rotation and scale do not enter it.
    // Written out, as the compiler keeps the loop form as loops; the terms are
    // added from 0 in the same order, so the bits are the product's.
    const Matrix4x4& p = parent_->MatrixAt(parentStamp);
    const float x = localPosition_.x, y = localPosition_.y, z = localPosition_.z;
    auto row = [&](int r) { return 0.0f + p.m[0][r] * x + p.m[1][r] * y + p.m[2][r] * z + p.m[3][r] * 1.0f; };
    return {row(0), row(1), row(2)};
}

void Transform::DeriveRotation(std::uint64_t stamp) const {
    if (parent_) {
        const Quaternion& pr = stamp_ < stamp ? parent_->RotationAt(stamp) : parent_->RotationAt(parent_->Stamp());
        worldRotation_ = (pr * localRotation_).Normalized();
    } else {
        worldRotation_ = localRotation_;
    }
    rotationStamp_ = stamp;
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
    return s;
}

void Transform::GetWorldPose(Vector3& position, Quaternion& rotation, Vector3& lossyScale) const {
    // The scale is multiplied up the chain in lossyScale()'s order while the
    // walk takes the stamps.
    std::uint64_t parentStamp = 0;
    Vector3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) {
        parentStamp = p->stamp_ > parentStamp ? p->stamp_ : parentStamp;
        s = Vector3::Scale(s, p->localScale_);
    }
    const std::uint64_t stamp = stamp_ > parentStamp ? stamp_ : parentStamp;
    lossyScale = s;
    rotation = RotationAt(stamp);
    position = PositionAt(stamp, parentStamp);
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    if (parent_) {
        SetLocalPositionAndRotation(parent_->InverseTransformPoint(p), Quaternion::Inverse(parent_->rotation()) * q);
    } else {
        SetLocalPositionAndRotation(p, q);
    }
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    // Undo translation, rotation and scale in turn, which stays exact for the
    // usual non-skewed hierarchies and avoids a full matrix inverse.
    Vector3 local = p;
    if (parent_) local = parent_->InverseTransformPoint(p);
    local = Quaternion::Inverse(localRotation_) * (local - localPosition_);
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safeDiv(local.x, localScale_.x), safeDiv(local.y, localScale_.y), safeDiv(local.z, localScale_.z)};
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    return worldToLocalMatrix().MultiplyVector(v);
}

void Transform::Translate(const Vector3& delta, bool worldSpace) {
    if (worldSpace) {
        SetPosition(position() + delta);
    } else {
        SetPosition(position() + TransformDirection(delta));
    }
}

void Transform::Rotate(const Vector3& eulerDeg, bool worldSpace) {
    const Quaternion r = Quaternion::Euler(eulerDeg);
    if (worldSpace) {
        SetRotation(r * rotation());
    } else {
        SetLocalRotation(localRotation_ * r);
    }
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angleDeg) {
    const Quaternion q = Quaternion::AngleAxis(angleDeg, axis);
    const Vector3 p = point + q * (position() - point);
    SetPositionAndRotation(p, q * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    const Vector3 dir = target - position();
    if (dir.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

// A new parent or none is a change of the world pose: both take a stamp, so
// nothing derived under the old parent reads as current, not even in the
// enable and disable steps that run before SetParent has finished.
void Transform::AttachTo(Transform& parent) {
    parent_ = &parent;
    parent.children_.push_back(this);
    MarkDirty();
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    SceneObject::StructureChanged();
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
    MarkDirty();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this)) return; // would make a cycle
    const Vector3 wp = position();
    const Quaternion wr = rotation();
    const Vector3 ws = lossyScale();
    owner_->ChangeParent(newParent ? &newParent->sceneObject() : nullptr);
    if (worldPositionStays) {
        localPosition_ = parent_ ? parent_->InverseTransformPoint(wp) : wp;
        localRotation_ = parent_ ? (Quaternion::Inverse(parent_->rotation()) * wr).Normalized() : wr;
        if (parent_) {
            const Vector3 ps = parent_->lossyScale();
            auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
            localScale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
        } else {
            localScale_ = ws;
        }
    }
    MarkDirty();
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return owner_->RootIndex();
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    SceneObject::StructureChanged();
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

Transform* Transform::Find(const std::string& path) const {
    const Transform* current = this;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        Transform* next = nullptr;
        for (Transform* c : current->children_)
            if (c->sceneObject().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(current);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

} // namespace engine
