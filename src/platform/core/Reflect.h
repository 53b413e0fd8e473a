#pragma once
#include "platform/math/AnimationCurve.h"
#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class ReferenceField;
class EventField;
struct OperationBinding;

// Walks the serialized fields of a record or component, once, in declaration
// order. The same walk drives JSON reading and writing, scene loading, copying
// and the inspector, so a type lists its fields in exactly one place:
//
//     void Describe(engine::FieldVisitor& v) { Visit(v, "mass", mass); Visit(v, "curve", curve); }
//
// Inside an array, elements are visited with a null name.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Field(const char* name, bool& value) = 0;
    virtual void Field(const char* name, int& value) = 0;
    virtual void Field(const char* name, float& value) = 0;
    virtual void Field(const char* name, double& value) = 0;
    virtual void Field(const char* name, std::string& value) = 0;

    // Nested record. Returns false when the member is absent (readers) and the
    // record must be left as it is.
    virtual bool BeginObject(const char* name) = 0;
    virtual void EndObject() = 0;
    // Array: writers receive the current size; readers set it, the caller resizes.
    virtual bool BeginArray(const char* name, std::size_t& size) = 0;
    virtual void EndArray() = 0;

    // A reference to an object, component or asset; only scene and template
    // visitors resolve these, plain-record visitors skip them.
    virtual void Reference(const char* name, ReferenceField& ref) { (void)name; (void)ref; }
    // A serialized event with its receivers.
    virtual void Event(const char* name, EventField& event) { (void)name; (void)event; }
    // An operation that serialized events can call by name (see SerializedEvent.h).
    virtual void Operation(const char* name, const OperationBinding& op) { (void)name; (void)op; }

    // True while reading data into the fields (loading), false while reading them out.
    virtual bool IsReading() const = 0;
};

inline void Visit(FieldVisitor& v, const char* name, bool& x) { v.Field(name, x); }
inline void Visit(FieldVisitor& v, const char* name, int& x) { v.Field(name, x); }
inline void Visit(FieldVisitor& v, const char* name, float& x) { v.Field(name, x); }
inline void Visit(FieldVisitor& v, const char* name, double& x) { v.Field(name, x); }
inline void Visit(FieldVisitor& v, const char* name, std::string& x) { v.Field(name, x); }

template <class E>
    requires std::is_enum_v<E>
void Visit(FieldVisitor& v, const char* name, E& e) {
    int i = static_cast<int>(e);
    v.Field(name, i);
    e = static_cast<E>(i);
}

inline void Visit(FieldVisitor& v, const char* name, Vector2& x) {
    if (!v.BeginObject(name)) return;
    v.Field("x", x.x);
    v.Field("y", x.y);
    v.EndObject();
}
inline void Visit(FieldVisitor& v, const char* name, Vector3& x) {
    if (!v.BeginObject(name)) return;
    v.Field("x", x.x);
    v.Field("y", x.y);
    v.Field("z", x.z);
    v.EndObject();
}
inline void Visit(FieldVisitor& v, const char* name, Quaternion& x) {
    if (!v.BeginObject(name)) return;
    v.Field("x", x.x);
    v.Field("y", x.y);
    v.Field("z", x.z);
    v.Field("w", x.w);
    v.EndObject();
}
inline void Visit(FieldVisitor& v, const char* name, Color& x) {
    if (!v.BeginObject(name)) return;
    v.Field("r", x.r);
    v.Field("g", x.g);
    v.Field("b", x.b);
    v.Field("a", x.a);
    v.EndObject();
}
inline void Visit(FieldVisitor& v, const char* name, Keyframe& k) {
    if (!v.BeginObject(name)) return;
    v.Field("time", k.time);
    v.Field("value", k.value);
    v.Field("inTangent", k.inTangent);
    v.Field("outTangent", k.outTangent);
    v.EndObject();
}

// Any record with a Describe(FieldVisitor&) member.
template <class R>
concept Describable = requires(R& r, FieldVisitor& v) { r.Describe(v); };

template <Describable R>
void Visit(FieldVisitor& v, const char* name, R& record) {
    if (!v.BeginObject(name)) return;
    record.Describe(v);
    v.EndObject();
}

template <class T>
void Visit(FieldVisitor& v, const char* name, std::vector<T>& items) {
    std::size_t n = items.size();
    if (!v.BeginArray(name, n)) return;
    if (v.IsReading()) items.resize(n);
    for (std::size_t i = 0; i < items.size() && i < n; ++i) {
        if constexpr (std::is_same_v<T, bool>) {
            bool b = items[i];
            Visit(v, nullptr, b);
            items[i] = b;
        } else {
            Visit(v, nullptr, items[i]);
        }
    }
    v.EndArray();
}

// A curve is stored as its array of keys.
inline void Visit(FieldVisitor& v, const char* name, AnimationCurve& curve) {
    std::vector<Keyframe> keys = curve.Keys();
    Visit(v, name, keys);
    if (v.IsReading()) curve.SetKeys(std::move(keys));
}

} // namespace engine
