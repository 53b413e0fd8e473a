/*
 * Gives property names small integer ids and holds the built-in table of shaders with their
 * properties, defaults and aliases. PropertyToID issues an id the first time it sees a name; the
 * accessors and TerrainIds cache theirs in function statics. All builds the table once, Find and
 * Lit look into it, and FindProperty searches one shader by id. Ids follow the order of first use,
 * so they mean something only within one run.
 */
#include "platform/render/Shader.h"

#include <map>
#include <mutex>

namespace engine {

namespace {
// Both containers change together under the mutex: names[id] is the string that ids maps to id.
// std::less<> allows lookup by string_view without building a string.
struct NameTable {
    std::mutex mutex;
    std::map<std::string, int, std::less<>> ids;
    std::vector<std::string> names;
};
// Built on the first call, so static initializers in other source files can already ask for ids.
NameTable& Names() {
    static NameTable t;
    return t;
}
} // namespace

int Shader::PropertyToID(std::string_view name) {
    NameTable& t = Names();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.ids.find(name);
    if (it != t.ids.end()) return it->second;
    // The next id is the current count, so ids run from 0 without gaps: with three names stored, a
    // new one gets 3 and lands at names[3]. Names are never removed, so an id keeps its meaning.
    const int id = static_cast<int>(t.names.size());
    t.names.emplace_back(name);
    t.ids.emplace(std::string(name), id);
    return id;
}

const std::string& Shader::IDToName(int id) {
    static const std::string none;
    NameTable& t = Names();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Negative ids and ids not yet issued get the static empty string, which outlives the call.
    if (id < 0 || id >= static_cast<int>(t.names.size())) return none;
    return t.names[static_cast<std::size_t>(id)];
}

// This and the accessors below take the table's lock only until their static is set; later calls
// return the cached id.
int Shader::ColorId() { static const int id = PropertyToID("_Color"); return id; }
int Shader::MainTexId() { static const int id = PropertyToID("_MainTex"); return id; }
int Shader::EmissionColorId() { static const int id = PropertyToID("_EmissionColor"); return id; }
int Shader::MetallicId() { static const int id = PropertyToID("_Metallic"); return id; }
int Shader::GlossinessId() { static const int id = PropertyToID("_Glossiness"); return id; }
int Shader::CullId() { static const int id = PropertyToID("_Cull"); return id; }

const Shader::TerrainPropertyIds& Shader::TerrainIds() {
    static const TerrainPropertyIds ids = [] {
        TerrainPropertyIds t{};
        t.control[0] = PropertyToID("_Control");
        t.control[1] = PropertyToID("_Control1");
        // These names must be spelled as in the Terrain entry of All, because only equal strings
        // share an id. Layer 0 gives _Splat0, _LayerColor0 and _TileSize0.
        for (int i = 0; i < TerrainLayers; ++i) {
            const std::string n = std::to_string(i);
            t.splat[i] = PropertyToID("_Splat" + n);
            t.layerColor[i] = PropertyToID("_LayerColor" + n);
            t.tileSize[i] = PropertyToID("_TileSize" + n);
        }
        t.sizeX = PropertyToID("_TerrainSizeX");
        t.sizeZ = PropertyToID("_TerrainSizeZ");
        return t;
    }();
    return ids;
}

const std::vector<Shader>& Shader::All() {
    // Find and Lit hand out pointers and references into this vector, so it is filled completely
    // here and stays const afterwards.
    static const std::vector<Shader> all = [] {
        auto color = [](const char* n, Color c) { return Property{PropertyToID(n), n, PropertyType::Color, c, 0.0f}; };
        auto number = [](const char* n, float f) { return Property{PropertyToID(n), n, PropertyType::Float, Color(), f}; };
        auto texture = [](const char* n) { return Property{PropertyToID(n), n, PropertyType::Texture, Color(), 0.0f}; };
        // Names used by common content pipelines mean the same thing here.
        const std::vector<std::pair<int, int>> commonAliases = {
            {PropertyToID("_BaseColor"), PropertyToID("_Color")},
            {PropertyToID("_BaseMap"), PropertyToID("_MainTex")},
            {PropertyToID("_TintColor"), PropertyToID("_Color")},
        };

        std::vector<Shader> v;
        // Lit has to be pushed first, since Lit() returns the front entry.
        Shader lit("Lit", Kind::Lit, Blend::Opaque, QueueGeometry);
        lit.properties_ = {color("_Color", Color::White()), texture("_MainTex"), color("_EmissionColor", Color::Black()),
                           number("_Metallic", 0.0f), number("_Glossiness", 0.5f),
                           number("_Cull", 2.0f)}; // 0 off, 1 front, 2 back
        lit.aliases_ = commonAliases;
        lit.aliases_.push_back({PropertyToID("_Smoothness"), PropertyToID("_Glossiness")});
        v.push_back(std::move(lit));

        Shader transparent("Unlit/Transparent", Kind::Unlit, Blend::Alpha, QueueTransparent);
        transparent.properties_ = {color("_Color", Color::White()), texture("_MainTex"), number("_Cull", 0.0f)};
        transparent.aliases_ = commonAliases;
        v.push_back(std::move(transparent));

        Shader additive("Unlit/Additive", Kind::Unlit, Blend::Additive, QueueTransparent);
        additive.properties_ = {color("_Color", Color::White()), texture("_MainTex"), number("_Cull", 0.0f)};
        additive.aliases_ = commonAliases;
        v.push_back(std::move(additive));

        Shader terrain("Terrain", Kind::Terrain, Blend::Opaque, QueueGeometry);
        terrain.properties_ = {color("_Color", Color::White()), color("_EmissionColor", Color::Black()),
                               number("_Metallic", 0.0f), number("_Glossiness", 0.1f), number("_Cull", 2.0f),
                               texture("_Control"), texture("_Control1"), number("_TerrainSizeX", 100.0f),
                               number("_TerrainSizeZ", 100.0f)};
        for (int i = 0; i < TerrainLayers; ++i) {
            const std::string n = std::to_string(i);
            terrain.properties_.push_back(texture(("_Splat" + n).c_str()));
            terrain.properties_.push_back(color(("_LayerColor" + n).c_str(), Color::White()));
            terrain.properties_.push_back(number(("_TileSize" + n).c_str(), 10.0f));
        }
        // The common aliases are not reused because Terrain has no _MainTex for _BaseMap to lead
        // to.
        terrain.aliases_ = {{PropertyToID("_BaseColor"), PropertyToID("_Color")},
                            {PropertyToID("_Smoothness"), PropertyToID("_Glossiness")}};
        v.push_back(std::move(terrain));
        return v;
    }();
    return all;
}

// Names must match exactly, including case and any prefix such as "Unlit/"; an unknown name gives
// null.
const Shader* Shader::Find(std::string_view name) {
    for (const Shader& s : All())
        if (s.name_ == name) return &s;
    return nullptr;
}

const Shader& Shader::Lit() { return All().front(); }

const Shader::Property* Shader::FindProperty(int id) const {
    // An alias is followed one step only, so its target must be a real property id. On Lit, the id
    // of _BaseColor becomes that of _Color, and the property returned carries the _Color id. An id
    // the shader does not have, such as _MainTex on Terrain, ends in null.
    for (const auto& [alias, canonical] : aliases_)
        if (alias == id) {
            id = canonical;
            break;
        }
    for (const Property& p : properties_)
        if (p.id == id) return &p;
    return nullptr;
}

} // namespace engine
