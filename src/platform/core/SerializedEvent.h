#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reference.h"
#include "platform/core/Reflect.h"

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

// A constant argument a receiver passes instead of the event's own argument.
struct EventConstant {
    enum class Kind { None, Bool, Int, Float, String } kind = Kind::None;
    bool b = false;
    int i = 0;
    float f = 0.0f;
    std::string s;
};

// An operation of a component, callable by name from data. Components list
// theirs in Describe next to their fields:
//
//     VisitOperation(v, "ReceiveOutput", this, &TORVA_Clutch::ReceiveOutput);
//
// `argType` is null for operations without an argument.
struct OperationBinding {
    Object* self = nullptr;
    const std::type_info* argType = nullptr;
    void (*thunk)(Object* self, const void* fn, const void* arg) = nullptr;
    alignas(16) unsigned char fn[2 * sizeof(void*)] = {};
};

template <class C, class A>
void VisitOperation(FieldVisitor& v, const char* name, C* self, void (C::*method)(A)) {
    using Arg = std::remove_cvref_t<A>;
    OperationBinding b;
    b.self = self;
    b.argType = &typeid(Arg);
    static_assert(sizeof(method) <= sizeof(b.fn));
    std::memcpy(b.fn, &method, sizeof(method));
    b.thunk = [](Object* o, const void* fn, const void* arg) {
        void (C::*m)(A);
        std::memcpy(&m, fn, sizeof(m));
        (static_cast<C*>(o)->*m)(*const_cast<Arg*>(static_cast<const Arg*>(arg)));
    };
    v.Operation(name, b);
}

template <class C>
void VisitOperation(FieldVisitor& v, const char* name, C* self, void (C::*method)()) {
    OperationBinding b;
    b.self = self;
    b.argType = nullptr;
    static_assert(sizeof(method) <= sizeof(b.fn));
    std::memcpy(b.fn, &method, sizeof(method));
    b.thunk = [](Object* o, const void* fn, const void*) {
        void (C::*m)();
        std::memcpy(&m, fn, sizeof(m));
        (static_cast<C*>(o)->*m)();
    };
    v.Operation(name, b);
}

// Finds an operation by name on a component (one Describe walk, done at load).
bool FindOperation(Component& target, const std::string& name, OperationBinding& out);

// Type-erased part of a serialized event, which loaders and copiers work on.
class EventField {
public:
    struct Receiver {
        ObjectRef<Component> target;
        std::string call;
        EventConstant constant;
        OperationBinding bound; // filled by Bind; thunk null while unbound
    };
    virtual ~EventField() = default;

    // Whoever may change the receivers takes them through here; the next
    // Bind takes the change in.
    std::vector<Receiver>& receivers() {
        direct_.Clear();
        return receivers_;
    }
    const std::vector<Receiver>& receivers() const { return receivers_; }
    // Authored receivers, bound or not.
    int GetPersistentEventCount() const { return static_cast<int>(receivers_.size()); }
    // Looks up every receiver's operation; unknown names or argument types get one
    // error line naming `owner` and are skipped when invoked.
    void Bind(const std::string& owner, bool report = true);
    // True when invoking reads nothing of the receiver records (see DirectCall).
    bool CallsDirectly() const { return direct_.thunk != nullptr; }

protected:
    // The usual event has one bound receiver and is invoked every physics
    // step (a drivetrain stage handing its torque on). What that call needs
    // is copied here by Bind, inside the object that owns the event, so the
    // call does not read the receiver records, which sit apart and span
    // three lines. It holds for as long as the receivers stay as bound: any
    // mutable access to them clears it, and a copied event starts without.
    struct DirectCall {
        const ObjectLife* life = nullptr; // the target's, held by the receiver
        void (*thunk)(Object* self, const void* fn, const void* arg) = nullptr;
        Object* self = nullptr;
        const void* constant = nullptr; // the receiver's constant, if it passes one
        bool takesArg = false;          // passes the event's argument (no constant)
        alignas(16) unsigned char fn[2 * sizeof(void*)] = {};

        DirectCall() = default;
        DirectCall(const DirectCall&) {}
        DirectCall& operator=(const DirectCall&) {
            Clear();
            return *this;
        }
        void Clear() { thunk = nullptr; }
        // The receiver's target is alive (as Receiver::target.Get() tells).
        bool TargetAlive() const { return life && !life->destroyed && life->object; }
    };

    virtual const std::type_info* ArgType() const = 0;
    // Fills direct_ for `r`, a bound receiver with a live target.
    void DirectFrom(const Receiver& r);
    std::vector<Receiver> receivers_;
    DirectCall direct_;
};

// An event whose receivers are authored in data and may also be added at run
// time. Invoking it calls the authored receivers in order, then the listeners.
template <class... Args>
class SerializedEvent : public EventField {
    static_assert(sizeof...(Args) <= 1, "serialized events carry at most one argument");

public:
    void AddListener(std::function<void(Args...)> fn) { listeners_.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners_.clear(); }
    int ListenerCount() const { return static_cast<int>(listeners_.size()); }

    void Invoke(const Args&... args) {
        if (direct_.thunk) {
            InvokeDirect(args...);
        } else {
            InvokeReceivers(args...);
        }
        for (std::size_t i = 0; i < listeners_.size(); ++i) listeners_[i](args...);
    }

    // Adds a receiver in code (what the authoring tool would write in data).
    void AddReceiver(Component* target, std::string call) {
        Receiver r;
        r.target = target;
        r.call = std::move(call);
        receivers_.push_back(std::move(r));
        Bind(target ? target->ToString() : std::string("event"));
    }

protected:
    const std::type_info* ArgType() const override {
        if constexpr (sizeof...(Args) == 0) {
            return nullptr;
        } else {
            return ArgTypeOf<Args...>();
        }
    }

private:
    void InvokeDirect(const Args&... args) {
        const DirectCall& d = direct_;
        if (!d.TargetAlive()) return;
        const void* arg = d.constant;
        if constexpr (sizeof...(Args) == 1) {
            if (d.takesArg) ((arg = static_cast<const void*>(&args)), ...);
        }
        d.thunk(d.self, d.fn, arg);
    }
    void InvokeReceivers(const Args&... args) {
        for (std::size_t i = 0; i < receivers_.size(); ++i) {
            Receiver& r = receivers_[i];
            Component* target = r.target.Get();
            if (!target || !r.bound.thunk) continue;
            CallReceiver(r, args...);
        }
    }

    template <class A>
    static const std::type_info* ArgTypeOf() { return &typeid(std::remove_cvref_t<A>); }
    void CallReceiver(Receiver& r, const Args&... args) {
        const OperationBinding& b = r.bound;
        switch (r.constant.kind) {
        case EventConstant::Kind::Bool: b.thunk(b.self, b.fn, &r.constant.b); return;
        case EventConstant::Kind::Int: b.thunk(b.self, b.fn, &r.constant.i); return;
        case EventConstant::Kind::Float: b.thunk(b.self, b.fn, &r.constant.f); return;
        case EventConstant::Kind::String: b.thunk(b.self, b.fn, &r.constant.s); return;
        case EventConstant::Kind::None: break;
        }
        if (!b.argType) {
            b.thunk(b.self, b.fn, nullptr);
            return;
        }
        if constexpr (sizeof...(Args) == 1) {
            const void* arg = nullptr;
            ((arg = static_cast<const void*>(&args)), ...);
            b.thunk(b.self, b.fn, arg);
        }
    }
    std::vector<std::function<void(Args...)>> listeners_;
};

template <class... Args>
void Visit(FieldVisitor& v, const char* name, SerializedEvent<Args...>& e) { v.Event(name, e); }

} // namespace engine
