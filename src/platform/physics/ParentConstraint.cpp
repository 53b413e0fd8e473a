/*
 * Keeps an object at a weighted blend of its sources' poses, each shifted by a stored offset.
 * Awake registers the component with the PhysicsSystem, which calls Evaluate after the bodies'
 * render poses are written; OnDestroy and the destructor take it off that list. Activating an
 * unlocked constraint records the offsets that Evaluate later applies. The sources and their two
 * offset lists are parallel vectors, so an index means the same source in all three.
 */
#include "platform/physics/ParentConstraint.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsSystem.h"

namespace engine {

void ConstraintSource::Describe(FieldVisitor& v) {
    Visit(v, "sourceTransform", sourceTransform);
    Visit(v, "weight", weight);
}

ParentConstraint::~ParentConstraint() {
    // Covers a component destroyed without OnDestroy. system_ is null after OnDestroy and once the
    // system itself has gone, so the list is not touched in either case.
    if (system_) system_->Unregister(this);
}

void ParentConstraint::Awake() {
    system_ = &PhysicsSystem::Instance();
    system_->Register(this);
}

void ParentConstraint::OnDestroy() {
    if (system_) system_->Unregister(this);
    system_ = nullptr;
}

int ParentConstraint::AddSource(const ConstraintSource& s) {
    sources_.push_back(s);
    // Both offset lists grow with sources_, because Evaluate indexes them by source without a
    // range check.
    translationOffsets_.push_back(Vector3::Zero());
    rotationOffsets_.push_back(Vector3::Zero());
    return static_cast<int>(sources_.size()) - 1;
}
void ParentConstraint::RemoveSource(int i) {
    if (i < 0 || i >= sourceCount()) return;
    sources_.erase(sources_.begin() + i);
    translationOffsets_.erase(translationOffsets_.begin() + i);
    rotationOffsets_.erase(rotationOffsets_.begin() + i);
}
ConstraintSource ParentConstraint::GetSource(int i) const { return i >= 0 && i < sourceCount() ? sources_[static_cast<std::size_t>(i)] : ConstraintSource{}; }
void ParentConstraint::SetSource(int i, const ConstraintSource& s) {
    if (i >= 0 && i < sourceCount()) sources_[static_cast<std::size_t>(i)] = s;
}
Vector3 ParentConstraint::GetTranslationOffset(int i) const {
    return i >= 0 && i < sourceCount() ? translationOffsets_[static_cast<std::size_t>(i)] : Vector3::Zero();
}
void ParentConstraint::SetTranslationOffset(int i, const Vector3& o) {
    if (i >= 0 && i < sourceCount()) translationOffsets_[static_cast<std::size_t>(i)] = o;
}
Vector3 ParentConstraint::GetRotationOffset(int i) const {
    return i >= 0 && i < sourceCount() ? rotationOffsets_[static_cast<std::size_t>(i)] : Vector3::Zero();
}
void ParentConstraint::SetRotationOffset(int i, const Vector3& o) {
    if (i >= 0 && i < sourceCount()) rotationOffsets_[static_cast<std::size_t>(i)] = o;
}

void ParentConstraint::CaptureOffsets() {
    const Vector3 p = transform().position();
    const Quaternion q = transform().rotation();
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        SceneObject* s = sources_[i].sourceTransform.Get();
        // A source that no longer resolves keeps the offsets it had.
        if (!s) continue;
        const Quaternion inv = Quaternion::Inverse(s->transform().rotation());
        // The offset is taken into the source's frame so that it turns with the source. An
        // unrotated source at x = 10 and this object at x = 12 give 2; when the source is later at
        // x = 20, the object's target is 22.
        translationOffsets_[i] = inv * (p - s->transform().position());
        rotationOffsets_[i] = (inv * q).EulerAngles();
    }
    translationAtRest = transform().localPosition();
    rotationAtRest = transform().localEulerAngles();
}

void ParentConstraint::SetConstraintActive(bool on) {
    // Switching off leaves locked set, so the next activation reuses the offsets unless locked is
    // cleared first.
    if (on && !active_ && !locked) {
        CaptureOffsets();
        locked = true;
    }
    active_ = on;
}

void ParentConstraint::Evaluate() {
    // With no sources at all the pose stays untouched; the rest pose below is for sources that are
    // all gone or weightless.
    if (!active_ || !enabled() || !sceneObject().activeInHierarchy() || sources_.empty()) return;
    float total = 0.0f;
    Vector3 pos;
    Quaternion rot(0, 0, 0, 0);
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        SceneObject* s = sources_[i].sourceTransform.Get();
        const float w = sources_[i].weight;
        // The negated test skips a NaN weight as well as zero and negative ones.
        if (!s || !(w > 0.0f)) continue;
        const Transform& st = s->transform();
        const Vector3 p = st.position() + st.rotation() * translationOffsets_[i];
        Quaternion q = st.rotation() * Quaternion::Euler(rotationOffsets_[i]);
        // q and -q are the same turn, but summed with opposite signs they would cancel, so q is
        // flipped to the side of the running sum.
        if (total > 0.0f && Quaternion::Dot(rot, q) < 0.0f) q = Quaternion(-q.x, -q.y, -q.z, -q.w);
        pos += p * w;
        rot = Quaternion(rot.x + q.x * w, rot.y + q.y * w, rot.z + q.z * w, rot.w + q.w * w);
        total += w;
    }
    Transform& t = transform();
    const Vector3 current = t.position();
    const Quaternion currentRot = t.rotation();
    Vector3 targetPos;
    Quaternion targetRot;
    if (total > 0.0f) {
        // Weights need not add up to 1: targets at x = 0 and x = 4 with weights 1 and 3 give 12 /
        // 4 = 3.
        targetPos = pos / total;
        targetRot = rot.Normalized();
    } else {
        // No live source: the rest pose, in the parent's frame.
        const Transform* parent = t.parent();
        targetPos = parent ? parent->TransformPoint(translationAtRest) : translationAtRest;
        targetRot = parent ? parent->rotation() * Quaternion::Euler(rotationAtRest) : Quaternion::Euler(rotationAtRest);
    }
    const float k = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
    Vector3 p = Vector3::LerpUnclamped(current, targetPos, k);
    // A cleared bit keeps that axis at its current value: a mask of 5 follows x and z and holds y.
    if (!(translationAxis & 1u)) p.x = current.x;
    if (!(translationAxis & 2u)) p.y = current.y;
    if (!(translationAxis & 4u)) p.z = current.z;
    Quaternion q = Quaternion::Slerp(currentRot, targetRot, k);
    if (rotationAxis != 7u) {
        Vector3 e = q.EulerAngles();
        const Vector3 c = currentRot.EulerAngles();
        if (!(rotationAxis & 1u)) e.x = c.x;
        if (!(rotationAxis & 2u)) e.y = c.y;
        if (!(rotationAxis & 4u)) e.z = c.z;
        q = Quaternion::Euler(e);
    }
    t.SetPositionAndRotation(p, q);
}

void ParentConstraint::Describe(FieldVisitor& v) {
    Visit(v, "constraintActive", active_);
    Visit(v, "locked", locked);
    Visit(v, "weight", weight);
    Visit(v, "translationAtRest", translationAtRest);
    Visit(v, "rotationAtRest", rotationAtRest);
    int ta = static_cast<int>(translationAxis), ra = static_cast<int>(rotationAxis);
    Visit(v, "translationAxis", ta);
    Visit(v, "rotationAxis", ra);
    Visit(v, "sources", sources_);
    Visit(v, "translationOffsets", translationOffsets_);
    Visit(v, "rotationOffsets", rotationOffsets_);
    if (v.IsReading()) {
        translationAxis = static_cast<std::uint32_t>(ta) & 7u;
        rotationAxis = static_cast<std::uint32_t>(ra) & 7u;
        // The lists are read separately and may differ in length, so the offsets are brought back
        // to one entry per source before Evaluate indexes them.
        translationOffsets_.resize(sources_.size());
        rotationOffsets_.resize(sources_.size());
    }
}

} // namespace engine
