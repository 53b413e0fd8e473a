#pragma once
#include "platform/core/Object.h"
#include "platform/core/Reflect.h"

#include <type_traits>

namespace engine {

// A serialized reference field: to a SceneObject, a component or a named asset.
// In data it is {"path": "Engine", "type": "TORVA_Engine"} (relative to the
// file's root object), {"asset": "Asphalt"}, or null; scene and template
// loading resolves it after the whole tree is built.
class ReferenceField {
public:
    virtual ~ReferenceField() = default;
    virtual Object* GetObject() const = 0;
    // Stores `o` when it has the field's type; false (and unchanged) otherwise.
    virtual bool Assign(Object* o) = 0;
    virtual void Clear() = 0;
};

template <class T>
class ObjectRef : public ReferenceField {
public:
    ObjectRef() = default;
    ObjectRef(T* target) : ref_(target) {}

    Object* GetObject() const override {
        if constexpr (std::is_base_of_v<Object, T>) {
            return ref_.Get();
        } else {
            return dynamic_cast<Object*>(ref_.Get());
        }
    }
    bool Assign(Object* o) override {
        if (!o) {
            ref_.Reset();
            return true;
        }
        if (T* t = dynamic_cast<T*>(o)) {
            ref_.Reset(t);
            return true;
        }
        return false;
    }
    void Clear() override { ref_.Reset(); }

    T* Get() const { return ref_.Get(); }
    T* operator->() const { return ref_.Get(); }
    T& operator*() const { return *ref_.Get(); }
    explicit operator bool() const { return static_cast<bool>(ref_); }
    ObjectRef& operator=(T* t) {
        ref_.Reset(t);
        return *this;
    }
    bool operator==(const T* p) const { return ref_.Get() == p; }

private:
    Ref<T> ref_;
};

template <class T>
void Visit(FieldVisitor& v, const char* name, ObjectRef<T>& ref) { v.Reference(name, ref); }

} // namespace engine
