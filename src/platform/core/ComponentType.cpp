#include "platform/core/ComponentType.h"

#include <deque>
#include <map>

namespace engine {
namespace {
// deque: registered types never move, so references handed out stay valid.
struct Registry {
    std::deque<ComponentType> types;
    std::map<std::string, ComponentType*, std::less<>> byName;
};
Registry& Types() {
    static Registry r;
    return r;
}
} // namespace

const ComponentType& ComponentTypes::Add(ComponentType type, bool listed) {
    Registry& r = Types();
    r.types.push_back(std::move(type));
    ComponentType& stored = r.types.back();
    if (listed) r.byName[stored.name] = &stored;
    return stored;
}

const ComponentType* ComponentTypes::Find(std::string_view name) {
    Registry& r = Types();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentTypes::Names() {
    std::vector<std::string> out;
    for (const auto& [name, type] : Types().byName) out.push_back(name);
    return out;
}

void ComponentTypes::SetExecutionOrder(std::string_view name, int order) {
    // Classes that inherit the name run where the class named in data runs.
    for (ComponentType& type : Types().types)
        if (type.name == name) type.executionOrder = order;
}

} // namespace engine
