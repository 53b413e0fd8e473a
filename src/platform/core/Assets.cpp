/*
 * Turns asset names into shared objects that live in one cache. A load looks in the cache first,
 * then checks the name, searches the roots for a file, builds the object from JSON or through the
 * loader for the file's extension, and stores it under its name. References inside a JSON asset go
 * back through the same load, so nested assets are cached and shared too. Factories and loaders
 * must be registered before a file that needs them is loaded. All functions share one state object
 * and take no lock on it, so calls must not overlap between threads.
 */
#include "platform/core/Assets.h"

#include "platform/core/Log.h"
#include "platform/core/Reference.h"
#include "platform/core/Scene.h"
#include "platform/core/Template.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/core/JsonReader.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// `cache` owns the assets; `names` is the reverse index, keyed by the raw pointers. The two must
// change together, or NameOf would answer for an object that is gone.
struct AssetState {
    std::vector<fs::path> roots;
    bool rootsSet = false;
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> cache;
    std::map<const Object*, std::string> names;
    std::map<std::string, Assets::Loader, std::less<>> loaders;
    std::set<std::string, std::less<>> reportedMissing;
    std::map<std::string, AssetTypes::Factory, std::less<>> types;
};

// Built on the first call, so types and loaders can be registered from other static initialisers,
// whatever order those run in.
AssetState& State() {
    static AssetState s;
    return s;
}

// A non-empty environment variable replaces the built-in roots instead of adding to them. Empty
// parts are skipped: "a::b" gives two roots, and ":" alone gives none.
std::vector<fs::path> DefaultRoots() {
    std::vector<fs::path> roots;
    if (const char* env = std::getenv("TORVA_ASSETS_PATH"); env && *env) {
        std::stringstream ss(env);
        std::string part;
        while (std::getline(ss, part, ':'))
            if (!part.empty()) roots.emplace_back(part);
        return roots;
    }
#ifdef TORVA_SOURCE_ASSETS
    roots.emplace_back(TORVA_SOURCE_ASSETS);
#endif
#ifdef TORVA_GENERATED_ASSETS
    roots.emplace_back(TORVA_GENERATED_ASSETS);
#endif
    return roots;
}

// NameOf returns a reference, so its "not found" answer needs a string that outlives the call.
const std::string kNoName;

// The file stays inside the root even through symbolic links.
bool InsideRoot(const fs::path& root, const fs::path& file) {
    std::error_code ec;
    const fs::path r = fs::weakly_canonical(root, ec);
    if (ec) return false;
    const fs::path f = fs::weakly_canonical(file, ec);
    if (ec) return false;
    // Compares whole path components, not characters: /x/assets2/f shares a text prefix with
    // /x/assets but differs at the second component, so it is outside.
    auto ri = r.begin(), fi = f.begin();
    for (; ri != r.end(); ++ri, ++fi)
        if (fi == f.end() || *ri != *fi) return false;
    return true;
}

// Data assets may name other assets ({"asset": "audio/EngineIdleOn"}); paths
// into object trees mean nothing here and are reported.
class AssetFieldReader : public JsonReader {
public:
    AssetFieldReader(const nlohmann::ordered_json& node, std::string name) : JsonReader(node), name_(std::move(name)) {}
    // A field absent from the JSON keeps its current value, while an explicit null clears it.
    // Problems are collected as reader errors, and the rest of the asset is still read.
    void Reference(const char* field, ReferenceField& ref) override {
        const nlohmann::ordered_json* n = Next(field);
        if (!n) return;
        if (n->is_null()) {
            ref.Clear();
            return;
        }
        const auto asset = n->is_object() ? n->find("asset") : n->end();
        if (!n->is_object() || asset == n->end() || !asset->is_string()) {
            AddError("expected {\"asset\": NAME} or null");
            return;
        }
        const std::string target = asset->get<std::string>();
        // The asset enters the cache only after Describe returns, so loading its own name here
        // would miss the cache and read the same file again without end.
        if (target == name_) {
            AddError("an asset cannot refer to itself");
            return;
        }
        Asset* a = Assets::Load(target);
        if (!a) {
            AddError("asset \"" + target + "\" could not be loaded");
        } else if (!ref.Assign(a)) {
            AddError(std::string("asset \"") + target + "\" is a " + a->TypeName() + ", which does not fit");
        }
    }

private:
    std::string name_;
};

std::unique_ptr<Asset> LoadJsonAsset(const fs::path& file, const std::string& name) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Error("asset \"" + name + "\": cannot read " + file.string());
        return nullptr;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(buffer.str(), nullptr, false);
    if (json.is_discarded()) {
        Log::Error("asset \"" + name + "\": " + file.string() + " is not valid JSON");
        return nullptr;
    }
    if (!json.is_object()) {
        Log::Error("asset \"" + name + "\": " + file.string() + " does not hold a JSON object");
        return nullptr;
    }
    // A file with no "type", or one that is not a string, counts as a template and so must have a
    // "root" object.
    std::string type = "Template";
    if (auto it = json.find("type"); it != json.end() && it->is_string()) type = it->get<std::string>();
    if (type == "Template") {
        auto root = json.find("root");
        if (root == json.end() || !root->is_object()) {
            Log::Error("asset \"" + name + "\": " + file.string() + " is a template without a \"root\" object");
            return nullptr;
        }
        return std::make_unique<Template>(*root, name);
    }
    const AssetTypes::Factory* factory = AssetTypes::Find(type);
    if (!factory) {
        Log::Error("asset \"" + name + "\": " + file.string() + " has unknown type \"" + type + "\"");
        return nullptr;
    }
    std::unique_ptr<Asset> asset = (*factory)();
    AssetFieldReader reader(json, name);
    asset->Describe(reader);
    // Field errors are logged but do not fail the load: the asset is returned with the fields that
    // could be read.
    for (const std::string& e : reader.Errors()) Log::Error("asset \"" + name + "\" (" + file.string() + "): " + e);
    return asset;
}

} // namespace

// Registering a type name again replaces its earlier factory.
void AssetTypes::Register(std::string typeName, Factory factory) { State().types[std::move(typeName)] = std::move(factory); }

const AssetTypes::Factory* AssetTypes::Find(std::string_view typeName) {
    auto& t = State().types;
    auto it = t.find(typeName);
    return it == t.end() ? nullptr : &it->second;
}

bool Assets::IsValidName(std::string_view name) {
    if (name.empty() || name.size() > 200) return false;
    if (name.front() == '/' || name.back() == '/') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == ' ' || c == '.' || c == '/';
        if (!ok) return false;
    }
    // No "." or ".." segment anywhere, and no empty segment.
    std::size_t start = 0;
    // Walks the segments between slashes. "a/../b" yields "a" at 0, then ".." at 2, and is
    // refused.
    while (start <= name.size()) {
        const std::size_t slash = name.find('/', start);
        const std::string_view seg = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

void Assets::SetRoots(std::vector<fs::path> roots) {
    State().roots = std::move(roots);
    State().rootsSet = true;
}

void Assets::AddRoot(fs::path root) {
    // Called for its side effect: it fills in the default roots first. Without it, the next
    // Roots() call would overwrite the root added here.
    Roots();
    State().roots.push_back(std::move(root));
}

const std::vector<fs::path>& Assets::Roots() {
    AssetState& s = State();
    if (!s.rootsSet) {
        s.roots = DefaultRoots();
        s.rootsSet = true;
    }
    return s.roots;
}

// The extension needs its leading dot, and only that one: Resolve appends it to the name, and
// LoadInternal looks up what path::extension() returns.
void Assets::RegisterLoader(std::string extension, Loader loader) {
    State().loaders[std::move(extension)] = std::move(loader);
}

// Earlier roots win over later ones, whatever the extension. Within one root, .json comes first,
// then the loaders' extensions in sorted order.
fs::path Assets::Resolve(const std::string& name) {
    if (!IsValidName(name)) return {};
    AssetState& s = State();
    for (const fs::path& root : Roots()) {
        std::vector<fs::path> candidates{root / (name + ".json")};
        for (const auto& [ext, loader] : s.loaders) candidates.push_back(root / (name + ext));
        for (const fs::path& c : candidates) {
            std::error_code ec;
            if (fs::is_regular_file(c, ec) && InsideRoot(root, c)) return c;
        }
    }
    return {};
}

Asset* Assets::Find(const std::string& name) {
    auto& cache = State().cache;
    auto it = cache.find(name);
    return it == cache.end() ? nullptr : it->second.get();
}

// The pointer is only compared as a key, never dereferenced.
const std::string& Assets::NameOf(const Object* asset) {
    auto& names = State().names;
    auto it = names.find(asset);
    return it == names.end() ? kNoName : it->second;
}

// Takes ownership even on failure: when the name is invalid or taken, the asset passed in is
// destroyed on return.
bool Assets::Add(const std::string& name, std::unique_ptr<Asset> asset) {
    if (!asset || !IsValidName(name)) return false;
    AssetState& s = State();
    if (s.cache.count(name)) return false;
    if (asset->name().empty()) asset->SetName(name);
    // Must come before the move below, which leaves `asset` null.
    s.names[asset.get()] = name;
    s.cache.emplace(name, std::move(asset));
    return true;
}

Asset* Assets::Load(const std::string& name) { return LoadInternal(name, false); }
Asset* Assets::TryLoad(const std::string& name) { return LoadInternal(name, true); }

// `quiet` silences only refused and missing names; a file that exists but is malformed is still
// logged.
Asset* Assets::LoadInternal(const std::string& name, bool quiet) {
    if (Asset* cached = Find(name)) return cached;
    AssetState& s = State();
    if (!IsValidName(name)) {
        if (!quiet) Log::Error("asset name \"" + name + "\" is refused: names are relative paths inside the assets folder");
        return nullptr;
    }
    const fs::path file = Resolve(name);
    if (file.empty()) {
        // Reported once per name, but looked for again on every call.
        if (!quiet && s.reportedMissing.insert(name).second) Log::Error("asset \"" + name + "\" not found in the assets folder");
        return nullptr;
    }
    std::unique_ptr<Asset> asset;
    const std::string ext = file.extension().string();
    if (ext == ".json") {
        asset = LoadJsonAsset(file, name);
    } else if (auto it = s.loaders.find(ext); it != s.loaders.end()) {
        asset = it->second(file, name);
    }
    // Failures are not cached, so the next call reads the file again and can succeed once it is
    // corrected.
    if (!asset) return nullptr;
    Asset* raw = asset.get();
    Add(name, std::move(asset));
    return raw;
}

void Assets::ReportWrongType(const std::string& name, const Asset& got, const char* wanted) {
    Log::Error("asset \"" + name + "\" is a " + got.TypeName() + ", not a " + wanted);
}

// Pointers returned by earlier loads dangle after this. Roots, loaders and registered types are
// kept, so assets can be loaded again.
void Assets::UnloadAll() {
    AssetState& s = State();
    // Templates first: their prototypes live in the prototype scene.
    for (auto it = s.cache.begin(); it != s.cache.end();) {
        if (dynamic_cast<Template*>(it->second.get())) {
            // The index entry goes first, because its key is read from the asset that the next
            // line destroys.
            s.names.erase(it->second.get());
            it = s.cache.erase(it);
        } else {
            ++it;
        }
    }
    s.cache.clear();
    s.names.clear();
    // Lets a name that is still missing be logged once more.
    s.reportedMissing.clear();
    Template::DestroyPrototypeScene();
}

} // namespace engine
