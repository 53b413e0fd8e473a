#pragma once
#include "platform/core/Asset.h"
#include "platform/core/Reference.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

#include <nlohmann/json.hpp>

namespace engine {

class SceneObject;
class Transform;

// A stored object tree that can be copied into the scene (a car, a prop, a
// camera rig). Its prototype is a dormant copy outside the scene: readable
// (fields, its own active flag, bounds) without running any life step.
class Template : public Asset {
public:
    static constexpr const char* TypeNameStatic() { return "Template"; }
    const char* TypeName() const override { return "Template"; }

    explicit Template(nlohmann::ordered_json tree, std::string sourceName);
    ~Template() override;

    // The dormant prototype, built on first use; null when the tree is unusable.
    SceneObject* Prototype();
    // A copy in the current scene; its creation and enable steps have run.
    SceneObject* Instantiate(Transform* parent = nullptr);
    SceneObject* Instantiate(const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr);
    const nlohmann::ordered_json& tree() const { return tree_; }
    // Destroys every prototype (shutdown and tests).
    static void DestroyPrototypeScene();

private:
    nlohmann::ordered_json tree_;
    std::string sourceName_;
    SceneObject* prototype_ = nullptr;
    bool prototypeFailed_ = false;
};

// A typed template reference: copying it returns the copy's T (on its root).
template <class T>
class TemplateRef : public ReferenceField {
public:
    Object* GetObject() const override { return ref_.Get(); }
    bool Assign(Object* o) override { return ref_.Assign(o); }
    void Clear() override { ref_.Clear(); }
    Template* Get() const { return ref_.Get(); }
    explicit operator bool() const { return static_cast<bool>(ref_); }
    TemplateRef& operator=(Template* t) {
        ref_ = t;
        return *this;
    }

    // The prototype's T, for reading authored values without copying.
    T* Prototype() const;
    T* Instantiate(const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr) const;
    T* Instantiate(Transform* parent = nullptr) const;

private:
    ObjectRef<Template> ref_;
};

template <class T>
void Visit(FieldVisitor& v, const char* name, TemplateRef<T>& ref) { v.Reference(name, ref); }

} // namespace engine

#include "platform/core/SceneObject.h"

namespace engine {

template <class T>
T* TemplateRef<T>::Prototype() const {
    Template* t = ref_.Get();
    SceneObject* p = t ? t->Prototype() : nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
        return p;
    } else {
        return p ? p->GetComponent<T>() : nullptr;
    }
}

template <class T>
T* TemplateRef<T>::Instantiate(const Vector3& position, const Quaternion& rotation, Transform* parent) const {
    Template* t = ref_.Get();
    SceneObject* copy = t ? t->Instantiate(position, rotation, parent) : nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
        return copy;
    } else {
        return copy ? copy->GetComponent<T>() : nullptr;
    }
}

template <class T>
T* TemplateRef<T>::Instantiate(Transform* parent) const {
    Template* t = ref_.Get();
    SceneObject* copy = t ? t->Instantiate(parent) : nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
        return copy;
    } else {
        return copy ? copy->GetComponent<T>() : nullptr;
    }
}

} // namespace engine
