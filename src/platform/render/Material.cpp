/*
 * Holds a shader together with the property values that differ from its defaults, plus keywords
 * and a render queue. Setters and getters first go through Check, which compares the property's id
 * and type with the current shader, so a mistake is logged and ignored. Values sit in one list per
 * type, and a colour or float without an entry falls back to the shader's default. Describe saves
 * by property name and, when reading, feeds the values back through the same setters.
 */
#include "platform/render/Material.h"

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/render/ProceduralTexture.h"
#include "platform/render/Texture2D.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
// Atomic, so materials made on different threads still get different ids.
std::atomic<std::uint32_t> g_nextMaterialId{1};

const char* TypeWord(Shader::PropertyType t) {
    switch (t) {
    case Shader::PropertyType::Color: return "colour";
    case Shader::PropertyType::Float: return "float";
    case Shader::PropertyType::Texture: return "texture";
    }
    return "?";
}

// Overwrites an existing entry, which keeps at most one per id; Get can then stop at the first
// match.
template <class V, class T>
void Put(std::vector<V>& values, int id, T&& v) {
    for (auto& e : values)
        if (e.id == id) {
            e.value = std::forward<T>(v);
            return;
        }
    values.push_back({id, std::forward<T>(v)});
}

// The pointer leads into the vector and holds only until the next change to it. Null means the
// value was not set on this material.
template <class V>
const V* Get(const std::vector<V>& values, int id) {
    for (const auto& e : values)
        if (e.id == id) return &e;
    return nullptr;
}
} // namespace

Material::Material(std::string_view shaderName, std::string name)
    : shader_(Shader::Find(shaderName)), instanceId_(g_nextMaterialId.fetch_add(1)) {
    SetName(std::move(name));
    // Falling back to Lit keeps shader_ non-null, and the other methods use it without a check.
    if (!shader_) {
        Log::Error("Material " + this->name() + ": shader \"" + std::string(shaderName) + "\" does not exist; using \"Lit\"");
        shader_ = &Shader::Lit();
    }
}

// Goes through the constructor, so the copy gets its own instance id and an empty list of reported
// errors. Texture entries are copied but the textures themselves are shared.
std::shared_ptr<Material> Material::Clone(std::string name) const {
    auto m = std::make_shared<Material>(shader_->name(), name.empty() ? this->name() + " (Instance)" : std::move(name));
    m->colors_ = colors_;
    m->floats_ = floats_;
    m->textures_ = textures_;
    m->keywords_ = keywords_;
    m->renderQueue_ = renderQueue_;
    return m;
}

void Material::SetShader(std::string_view shaderName) {
    const Shader* s = Shader::Find(shaderName);
    if (!s) {
        Log::Error("Material " + name() + ": shader \"" + std::string(shaderName) + "\" does not exist; shader kept");
        return;
    }
    if (s == shader_) return;
    shader_ = s;
    // Values whose id the new shader also declares carry over; the rest are erased and do not
    // return when the old shader is set again.
    auto undeclared = [s](int id) { return s->FindProperty(id) == nullptr; };
    std::erase_if(colors_, [&](const ColorValue& v) { return undeclared(v.id); });
    std::erase_if(floats_, [&](const FloatValue& v) { return undeclared(v.id); });
    std::erase_if(textures_, [&](const TextureValue& v) { return undeclared(v.id); });
    // Reports were made against the old shader, so the same id may be logged once more against the
    // new one.
    reported_.clear();
}

// Returns the property, or null after logging. Each id is logged once per shader, whatever the
// operation, so a bad call made every frame does not flood the log.
const Shader::Property* Material::Check(int id, Shader::PropertyType type, const char* operation) const {
    const Shader::Property* p = shader_->FindProperty(id);
    if (p && p->type == type) return p;
    if (std::find(reported_.begin(), reported_.end(), id) == reported_.end()) {
        reported_.push_back(id);
        const std::string& prop = Shader::IDToName(id);
        if (!p) {
            Log::Error("Material " + name() + ": shader \"" + shader_->name() + "\" has no property \"" + prop + "\" (" +
                       operation + " ignored)");
        } else {
            Log::Error("Material " + name() + ": property \"" + prop + "\" of shader \"" + shader_->name() + "\" is a " +
                       TypeWord(p->type) + ", not a " + TypeWord(type) + " (" + operation + " ignored)");
        }
    }
    return nullptr;
}

void Material::SetColor(int id, const Color& c) {
    if (const Shader::Property* p = Check(id, Shader::PropertyType::Color, "SetColor")) Put(colors_, p->id, c);
}

void Material::SetFloat(int id, float f) {
    if (const Shader::Property* p = Check(id, Shader::PropertyType::Float, "SetFloat")) Put(floats_, p->id, f);
}

void Material::SetTexture(int id, std::shared_ptr<Texture2D> t) {
    const Shader::Property* p = Check(id, Shader::PropertyType::Texture, "SetTexture");
    if (!p) return;
    for (auto& e : textures_)
        if (e.id == p->id) {
            // The raw pointer is read before the move below, which leaves t empty. The braces of
            // the new entry further down rely on the same order, as they evaluate left to right.
            e.value.Reset(t.get());
            e.keepAlive = std::move(t);
            return;
        }
    TextureValue v{p->id, Ref<Texture2D>(t.get()), std::move(t)};
    textures_.push_back(std::move(v));
}

void Material::SetTexture(int id, Texture2D* t) {
    // A texture made with make_shared is kept alive like one handed over as shared.
    std::shared_ptr<Texture2D> shared = t ? t->weak_from_this().lock() : nullptr;
    if (shared) {
        SetTexture(id, std::move(shared));
        return;
    }
    const Shader::Property* p = Check(id, Shader::PropertyType::Texture, "SetTexture");
    if (!p) return;
    for (auto& e : textures_)
        if (e.id == p->id) {
            e.value.Reset(t);
            // Drops the former texture's shared ownership. What remains is only a Ref, so a
            // texture without a shared owner must be kept alive elsewhere.
            e.keepAlive.reset();
            return;
        }
    textures_.push_back(TextureValue{p->id, Ref<Texture2D>(t), nullptr});
}

// Black stands for a failed check only; an unset colour gives the shader's default. GetFloat works
// alike with 0.
Color Material::GetColor(int id) const {
    const Shader::Property* p = Check(id, Shader::PropertyType::Color, "GetColor");
    if (!p) return Color::Black();
    if (const ColorValue* v = Get(colors_, p->id)) return v->value;
    return p->defaultColor;
}

float Material::GetFloat(int id) const {
    const Shader::Property* p = Check(id, Shader::PropertyType::Float, "GetFloat");
    if (!p) return 0.0f;
    if (const FloatValue* v = Get(floats_, p->id)) return v->value;
    return p->defaultFloat;
}

// Null can mean a failed check, no entry or a cleared one, as there is no default texture to fall
// back on.
Texture2D* Material::GetTexture(int id) const {
    const Shader::Property* p = Check(id, Shader::PropertyType::Texture, "GetTexture");
    if (!p) return nullptr;
    if (const TextureValue* v = Get(textures_, p->id)) return v->value.Get();
    return nullptr;
}

namespace {
// This and the next two structs are the saved form of the value lists, with the property's name in
// place of its id.
struct NamedColor {
    std::string name;
    Color value;
    void Describe(FieldVisitor& v) {
        Visit(v, "name", name);
        Visit(v, "value", value);
    }
};
struct NamedFloat {
    std::string name;
    float value = 0.0f;
    void Describe(FieldVisitor& v) {
        Visit(v, "name", name);
        Visit(v, "value", value);
    }
};
struct NamedTexture {
    std::string name;
    std::string value; // asset name
    void Describe(FieldVisitor& v) {
        Visit(v, "name", name);
        Visit(v, "value", value);
    }
};
} // namespace

// Serves both directions. When writing, the temporary lists are filled before the visits; when
// reading, the visits fill them and the code after the early return applies them.
void Material::Describe(FieldVisitor& v) {
    std::string shaderName = shader_->name();
    Visit(v, "shader", shaderName);
    Visit(v, "renderQueue", renderQueue_);
    Visit(v, "keywords", keywords_);
    std::vector<NamedColor> colors;
    std::vector<NamedFloat> floats;
    std::vector<NamedTexture> textures;
    if (!v.IsReading()) {
        for (const auto& c : colors_) colors.push_back({Shader::IDToName(c.id), c.value});
        for (const auto& f : floats_) floats.push_back({Shader::IDToName(f.id), f.value});
        for (const auto& t : textures_) textures.push_back({Shader::IDToName(t.id), t.value ? Assets::NameOf(t.value.Get()) : ""});
    }
    Visit(v, "colors", colors);
    Visit(v, "floats", floats);
    Visit(v, "textures", textures);
    if (!v.IsReading()) return;
    // The shader must change before any value is applied, since the setters check against the
    // current shader and would refuse properties that only the new one has.
    if (shaderName != shader_->name()) SetShader(shaderName);
    for (const auto& c : colors) SetColor(c.name, c.value);
    for (const auto& f : floats) SetFloat(f.name, f.value);
    for (const auto& t : textures) {
        if (t.value.empty()) {
            SetTexture(t.name, static_cast<Texture2D*>(nullptr));
            continue;
        }
        Texture2D::RegisterLoaders();
        Asset* found = Assets::TryLoad(t.value);
        // The built-in textures are tried second, so an asset of the same name wins.
        if (!found) found = ProceduralTexture::Builtin(t.value);
        // A cast of null gives null, so a missing texture and an asset of another kind meet in one
        // branch, and found picks the message. The null is then still set, which clears any
        // texture the slot held.
        Texture2D* tex = dynamic_cast<Texture2D*>(found);
        if (!tex) {
            Log::Error("Material " + name() + ": texture \"" + t.value + "\" for " + t.name +
                       (found ? " is not a texture" : " is missing") + "; drawn untextured");
        }
        SetTexture(t.name, tex);
    }
}

void Material::EnableKeyword(std::string_view keyword) {
    if (keyword.empty() || IsKeywordEnabled(keyword)) return;
    keywords_.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
    // Removes every match, including repeats that reading may have put into keywords_ directly,
    // past the duplicate check in EnableKeyword.
    std::erase_if(keywords_, [&](const std::string& k) { return k == keyword; });
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

} // namespace engine
