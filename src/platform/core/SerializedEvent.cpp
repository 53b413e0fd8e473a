/*
 * Turns receivers authored as a target plus an operation name into calls that are ready to make.
 * Bind looks up each live target's operation through its Describe, checks the argument type and
 * stores the binding in the receiver. When the event has exactly one receiver and it bound,
 * DirectFrom also copies that call into direct_, which Invoke tries before looping over the
 * receivers. Mutable access to the receivers clears direct_, so Bind has to run again after a
 * change.
 */
#include "platform/core/SerializedEvent.h"

#include "platform/core/Log.h"

#include <cstring>

namespace engine {
namespace {

// Walks a component's Describe and keeps the operation with the wanted name.
class OperationFinder : public FieldVisitor {
public:
    // Keeps a reference to the name, so the finder must not outlive the string it was given.
    explicit OperationFinder(const std::string& name) : name_(name) {}
    void Field(const char*, bool&) override {}
    void Field(const char*, int&) override {}
    void Field(const char*, float&) override {}
    void Field(const char*, double&) override {}
    void Field(const char*, std::string&) override {}
    bool BeginObject(const char*) override { return false; }
    void EndObject() override {}
    bool BeginArray(const char*, std::size_t&) override { return false; }
    void EndArray() override {}
    bool IsReading() const override { return false; }
    void Operation(const char* name, const OperationBinding& op) override {
        // The first operation listed under a name wins; later duplicates are ignored.
        if (!found && name_ == name) {
            result = op;
            found = true;
        }
    }
    OperationBinding result;
    bool found = false;

private:
    const std::string& name_;
};

const std::type_info* ConstantType(const EventConstant& c) {
    switch (c.kind) {
    case EventConstant::Kind::Bool: return &typeid(bool);
    case EventConstant::Kind::Int: return &typeid(int);
    case EventConstant::Kind::Float: return &typeid(float);
    case EventConstant::Kind::String: return &typeid(std::string);
    case EventConstant::Kind::None: return nullptr;
    }
    return nullptr;
}

} // namespace

// Leaves `out` untouched when the name is not found.
bool FindOperation(Component& target, const std::string& name, OperationBinding& out) {
    OperationFinder finder(name);
    target.Describe(finder);
    if (finder.found) out = finder.result;
    return finder.found;
}

void EventField::Bind(const std::string& owner, bool report) {
    direct_.Clear();
    const std::type_info* eventArg = ArgType();
    for (Receiver& r : receivers_) {
        // Resetting first leaves the thunk null on every early continue below, and Invoke skips
        // such receivers.
        r.bound = {};
        Component* target = r.target.Get();
        if (!target) continue; // unresolved targets were reported by the loader
        OperationBinding b;
        if (!FindOperation(*target, r.call, b)) {
            if (report) Log::Error(owner + ": event receiver " + target->ToString() + " has no operation \"" + r.call + "\"");
            continue;
        }
        // A constant stands in for the event's argument here too. Types must match exactly,
        // without conversion: an int event cannot feed a float operation, but a Float constant
        // can. An operation without an argument fits either way.
        const std::type_info* given = r.constant.kind != EventConstant::Kind::None ? ConstantType(r.constant) : eventArg;
        const bool fits = !b.argType || (given && *b.argType == *given);
        if (!fits) {
            if (report) Log::Error(owner + ": event receiver " + target->ToString() + "." + r.call +
                       " takes a different argument than the event passes");
            continue;
        }
        r.bound = b;
    }
    // With two or more receivers direct_ stays clear and Invoke loops over them in order.
    if (receivers_.size() == 1 && receivers_.front().bound.thunk) DirectFrom(receivers_.front());
}

void EventField::DirectFrom(const Receiver& r) {
    // What Invoke would pass for this receiver: its constant, else the
    // event's argument when the operation takes one, else nothing.
    const EventConstant& c = r.constant;
    // Points into the receiver record, so it holds only until receivers_ changes.
    const void* constant = nullptr;
    switch (c.kind) {
    case EventConstant::Kind::Bool: constant = &c.b; break;
    case EventConstant::Kind::Int: constant = &c.i; break;
    case EventConstant::Kind::Float: constant = &c.f; break;
    case EventConstant::Kind::String: constant = &c.s; break;
    case EventConstant::Kind::None: break;
    }
    const OperationBinding& b = r.bound;
    direct_.life = r.target.Get()->Life().get();
    direct_.self = b.self;
    direct_.constant = constant;
    direct_.takesArg = c.kind == EventConstant::Kind::None && b.argType != nullptr;
    std::memcpy(direct_.fn, b.fn, sizeof(direct_.fn));
    direct_.thunk = b.thunk;
}

} // namespace engine
