#pragma once
#include "platform/math/Color.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A shader the back ends know by name, with the material properties it reads.
// The set is fixed: "Lit" (forward lit, shadowed sun, point and spot lights,
// emission, fog), "Unlit/Transparent" (alpha blended, no depth write),
// "Unlit/Additive" (glows, sparks, flames) and "Terrain" (lit like "Lit", its
// colour blended from up to TerrainLayers texture layers by splat weights). Materials check property names and
// types against this list, so a misspelt name is caught where it is written.
class Shader {
public:
    enum class PropertyType : std::uint8_t { Color, Float, Texture };
    enum class Blend : std::uint8_t { Opaque, Alpha, Additive };
    enum class Kind : std::uint8_t { Lit, Unlit, Terrain };

    struct Property {
        int id;              // PropertyToID of the canonical name
        std::string name;
        PropertyType type;
        Color defaultColor;  // Color properties
        float defaultFloat;  // Float properties
    };

    // Render queues: opaque geometry first, then everything blended, back to front.
    static constexpr int QueueGeometry = 2000;
    static constexpr int QueueTransparent = 3000;

    // The named shader, or null.
    static const Shader* Find(std::string_view name);
    static const Shader& Lit();
    // A process-wide id for a property name ("_Color" -> n); stable for the run.
    static int PropertyToID(std::string_view name);
    static const std::string& IDToName(int id);

    const std::string& name() const { return name_; }
    Kind kind() const { return kind_; }
    Blend blend() const { return blend_; }
    bool zWrite() const { return blend_ == Blend::Opaque; }
    int renderQueue() const { return renderQueue_; }
    const std::vector<Property>& properties() const { return properties_; }
    // The declared property for `id`, following aliases ("_BaseColor" is "_Color"); null if none.
    const Property* FindProperty(int id) const;

    // Ids of the properties the back ends read.
    static int ColorId();
    static int MainTexId();
    static int EmissionColorId();
    static int MetallicId();
    static int GlossinessId();
    static int CullId();

    // Layers "Terrain" blends: two RGBA weight textures ("_Control" for layers
    // 0-3, "_Control1" for 4-7), and per layer "_Splat<i>" (texture, white when
    // none), "_LayerColor<i>" (its tint) and "_TileSize<i>" (metres per repeat).
    // "_TerrainSizeX" and "_TerrainSizeZ" are the terrain's extent in metres;
    // the mesh's UVs run 0..1 across it.
    static constexpr int TerrainLayers = 8;
    struct TerrainPropertyIds {
        int control[2];
        int splat[TerrainLayers];
        int layerColor[TerrainLayers];
        int tileSize[TerrainLayers];
        int sizeX, sizeZ;
    };
    static const TerrainPropertyIds& TerrainIds();

private:
    Shader(std::string name, Kind kind, Blend blend, int queue) : name_(std::move(name)), kind_(kind), blend_(blend), renderQueue_(queue) {}
    static const std::vector<Shader>& All();

    std::string name_;
    Kind kind_;
    Blend blend_;
    int renderQueue_;
    std::vector<Property> properties_;
    std::vector<std::pair<int, int>> aliases_; // alias id -> canonical id
};

} // namespace engine
