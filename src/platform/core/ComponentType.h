#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;

// Which life steps a component type overrides, so the scene lists it only
// where it has work to do.
enum StepMask : std::uint32_t {
    StepUpdate = 1u << 0,
    StepFixedUpdate = 1u << 1,
    StepLateUpdate = 1u << 2,
};

// What the engine knows about one component type: its name in data, how to
// make one, where it runs in the frame.
struct ComponentType {
    using StepCall = void (*)(Component&);
    using FetchCall = void (*)(const Component&);

    std::string name;
    int executionOrder = 0; // lower runs first; equal orders run in creation order
    std::uint32_t steps = 0;
    std::function<std::unique_ptr<Component>()> create;
    bool allowMultiple = true; // false: AddComponent returns the existing one
    // The registered class and its steps called directly. The step loops use
    // them for components of exactly this class: a virtual call reads the
    // object's first cache line only for its vtable, and with many cars every
    // component is a cold line. Null where the class keeps its step private.
    const std::type_info* exactClass = nullptr;
    StepCall update = nullptr;
    StepCall fixedUpdate = nullptr;
    StepCall lateUpdate = nullptr;
    // sizeof the registered class: how much of a component the step loops fetch ahead.
    std::uint32_t objectBytes = 0;
    // Asks for the lines the class's physics step reads outside the component
    // itself (the parts it points at), a few entries before its turn, so that
    // with many cars they arrive while earlier components run. Null where the
    // class names none.
    FetchCall fixedUpdateFetch = nullptr;
    // The same for the class's Update.
    FetchCall updateFetch = nullptr;
};

// Name -> type table used when loading scenes and templates. Types are
// registered explicitly at start-up by each library (static libraries drop
// self-registering translation units), and lazily on first AddComponent<T>.
class ComponentTypes {
public:
    template <class T>
    static const ComponentType& Register(std::string name, int executionOrder = 0);

    // Registers T under T::TypeNameStatic() with T::kExecutionOrder when it has one.
    template <class T>
    static const ComponentType& Of();

    static const ComponentType* Find(std::string_view name);
    static std::vector<std::string> Names();
    static void SetExecutionOrder(std::string_view name, int order);

private:
    // Unlisted records are not found by name: a class that inherits another
    // class's name gets one, so its own steps run while the name in data keeps
    // meaning the class that registered it first.
    static const ComponentType& Add(ComponentType type, bool listed = true);
};

} // namespace engine
