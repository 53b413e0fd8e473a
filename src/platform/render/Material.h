#pragma once
#include "platform/core/Asset.h"
#include "platform/math/Color.h"
#include "platform/render/Shader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Texture2D;

// How a surface is drawn: a shader and its named colour, float and texture
// properties ("_Color", "_EmissionColor", "_Metallic", "_Glossiness", "_MainTex").
// Materials are shared assets: every renderer that names one draws with the one
// instance, and a change shows on all of them. A renderer that needs its own
// look takes a copy (MeshRenderer::material()).
class Material : public Asset, public std::enable_shared_from_this<Material> {
public:
    Material() : Material("Lit", "") {}
    // An unknown shader name gets one error line and falls back to "Lit".
    explicit Material(std::string_view shaderName, std::string name = "Material");
    ~Material() override = default;

    static constexpr const char* TypeNameStatic() { return "Material"; }
    const char* TypeName() const override { return TypeNameStatic(); }
    // As a material asset stores it: "shader", "renderQueue", "keywords", and
    // "colors" / "floats" / "textures" as lists of {"name", "value"}, a texture's
    // value being an asset name (an image file, or a built-in generated one such
    // as "textures/Grass"). Bad entries get one error line each.
    void Describe(FieldVisitor& v) override;

    // An independent copy with its own identity (named "<name> (Instance)" unless a name is given).
    std::shared_ptr<Material> Clone(std::string name = {}) const;

    const Shader& shader() const { return *shader_; }
    // Keeps the values of properties the new shader also has.
    void SetShader(std::string_view shaderName);

    // --- properties by name or by Shader::PropertyToID. A name the shader does not
    // declare, or a value of the wrong type, gets one error line per material and
    // name and is ignored; reads of such a name return black, 0 or null. ---
    void SetColor(std::string_view name, const Color& c) { SetColor(Shader::PropertyToID(name), c); }
    void SetFloat(std::string_view name, float f) { SetFloat(Shader::PropertyToID(name), f); }
    // A texture made in code stays alive while the material uses it; an asset
    // texture is held by a live handle (null once it is gone).
    void SetTexture(std::string_view name, std::shared_ptr<Texture2D> t) { SetTexture(Shader::PropertyToID(name), std::move(t)); }
    void SetTexture(std::string_view name, Texture2D* t) { SetTexture(Shader::PropertyToID(name), t); }
    Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
    float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
    Texture2D* GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }
    bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }

    void SetColor(int id, const Color& c);
    void SetFloat(int id, float f);
    void SetTexture(int id, std::shared_ptr<Texture2D> t);
    void SetTexture(int id, Texture2D* t);
    Color GetColor(int id) const;
    float GetFloat(int id) const;
    Texture2D* GetTexture(int id) const;
    bool HasProperty(int id) const { return shader_->FindProperty(id) != nullptr; }

    // "_Color"
    Color color() const { return GetColor(Shader::ColorId()); }
    void SetColor(const Color& c) { SetColor(Shader::ColorId(), c); }
    // "_MainTex"
    Texture2D* mainTexture() const { return GetTexture(Shader::MainTexId()); }
    void SetMainTexture(std::shared_ptr<Texture2D> t) { SetTexture(Shader::MainTexId(), std::move(t)); }
    void SetMainTexture(Texture2D* t) { SetTexture(Shader::MainTexId(), t); }

    // --- keywords ("_EMISSION", ...): switches that content sets; emission is
    // drawn from "_EmissionColor" whether or not "_EMISSION" is on. ---
    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::vector<std::string>& keywords() const { return keywords_; }

    // Order of drawing: below 2500 opaque, from 2500 on blended back to front.
    // -1 takes the shader's queue.
    int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shader_->renderQueue(); }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }
    bool IsTransparent() const { return renderQueue() >= 2500; }

    // Distinct per material for the run; batches are keyed on it.
    std::uint32_t instanceId() const { return instanceId_; }

private:
    struct ColorValue { int id; Color value; };
    struct FloatValue { int id; float value; };
    struct TextureValue {
        int id;
        Ref<Texture2D> value;
        std::shared_ptr<Texture2D> keepAlive; // set for textures made in code
    };

    // The canonical declared property or null, after one error line for a bad name or type.
    const Shader::Property* Check(int id, Shader::PropertyType type, const char* operation) const;

    const Shader* shader_;
    std::vector<ColorValue> colors_;
    std::vector<FloatValue> floats_;
    std::vector<TextureValue> textures_;
    std::vector<std::string> keywords_;
    mutable std::vector<int> reported_; // property ids already reported as wrong
    int renderQueue_ = -1;
    std::uint32_t instanceId_;
};

} // namespace engine
