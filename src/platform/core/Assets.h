#pragma once
#include "platform/core/Asset.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The resources folder: named assets loaded on first use from the asset roots
// (the source tree's assets/ and the build's generated assets), cached and
// shared by name. A name is a relative path without extension ("TORVA_Settings",
// "audio/EngineIdleOn"); a name that would leave the folder is refused.
class Assets {
public:
    // Loads (or returns the cached) asset; null with one error line when it is
    // missing, malformed, or not a T. A missing asset is looked for again on the
    // next call, so it can appear later.
    template <class T> static T* Load(const std::string& name);
    static Asset* Load(const std::string& name);
    // Loads and returns null without any log line when the asset does not exist.
    static Asset* TryLoad(const std::string& name);

    // Registers an asset made in code under `name` (replacing nothing: false
    // when the name is taken).
    static bool Add(const std::string& name, std::unique_ptr<Asset> asset);
    static Asset* Find(const std::string& name); // cached only, no loading
    // The name an asset was loaded or added under; empty for others.
    static const std::string& NameOf(const Object* asset);

    // Loader for a file extension (".wav", ".png", ...); JSON assets are built in.
    using Loader = std::function<std::unique_ptr<Asset>(const std::filesystem::path& file, const std::string& name)>;
    static void RegisterLoader(std::string extension, Loader loader);

    static void SetRoots(std::vector<std::filesystem::path> roots);
    static void AddRoot(std::filesystem::path root);
    static const std::vector<std::filesystem::path>& Roots();
    // The file a name resolves to, or empty.
    static std::filesystem::path Resolve(const std::string& name);
    static bool IsValidName(std::string_view name);

    // Drops every cached asset (tests, and a clean shutdown). Handles read none after.
    static void UnloadAll();

private:
    static Asset* LoadInternal(const std::string& name, bool quiet);
    static void ReportWrongType(const std::string& name, const Asset& got, const char* wanted);
};

template <class T>
T* Assets::Load(const std::string& name) {
    if constexpr (requires { T::TypeNameStatic(); } && std::is_default_constructible_v<T>) {
        if (!AssetTypes::Find(T::TypeNameStatic())) AssetTypes::Register<T>();
    }
    Asset* a = Load(name);
    if (!a) return nullptr;
    T* t = dynamic_cast<T*>(a);
    if (!t) {
        if constexpr (requires { T::TypeNameStatic(); }) {
            ReportWrongType(name, *a, T::TypeNameStatic());
        } else {
            ReportWrongType(name, *a, "the requested type");
        }
    }
    return t;
}

} // namespace engine
