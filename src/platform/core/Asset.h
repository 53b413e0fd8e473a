#pragma once
#include "platform/core/Object.h"
#include "platform/core/Reflect.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// Base of named, shared data: settings, catalogs, templates, materials, clips.
// One instance per name is loaded and shared by everything that refers to it;
// run-time changes live in memory and are never written back to the file.
class Asset : public Object {
public:
    // Serialized fields of the asset, once, in declaration order.
    virtual void Describe(FieldVisitor& v) { (void)v; }
    const char* TypeName() const override { return "Asset"; }
};

// Name -> factory table of data asset types, used when a JSON asset names its
// "type". Registered explicitly at start-up, or lazily by Assets::Load<T>.
class AssetTypes {
public:
    using Factory = std::function<std::unique_ptr<Asset>()>;
    static void Register(std::string typeName, Factory factory);
    template <class T> static void Register() {
        Register(T::TypeNameStatic(), [] { return std::unique_ptr<Asset>(new T()); });
    }
    static const Factory* Find(std::string_view typeName);
};

} // namespace engine
