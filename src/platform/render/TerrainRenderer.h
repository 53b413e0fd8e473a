#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reference.h"
#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/render/Shader.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class Material;
class Mesh;
class Terrain;
class TerrainData;
class Texture2D;

// Draws the Terrain on its object: the heightfield as one mesh on the same
// triangles the collider uses, coloured by the texture layers of its splat map
// (blended by their weights) and lit like "Lit" (the sun and its shadow, lamps,
// fog). The mesh follows the data's heights and size, the blend its splat map;
// each is rebuilt only when the data changes, so steady frames reuse both. As
// for the collider, the object's position is the terrain's corner; its
// rotation and scale are not used.
class TerrainRenderer : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "TerrainRenderer"; }
    static constexpr bool kAllowMultiple = false;
    // Layers beyond this are not drawn (one error line).
    static constexpr int MaxLayers = Shader::TerrainLayers;
    // Samples per side beyond this are drawn from a coarser grid on the same surface.
    static constexpr int MaxCellsPerSide = 1024;

    // The look of one texture layer of the splat map.
    struct Layer {
        Color color = Color::White(); // multiplies the texture; the layer's colour when it has none
        std::string texture;          // texture asset ("textures/Grass"), empty for a plain colour
        float tileSize = 10.0f;       // metres one repeat of the texture covers, > 0
        void Describe(FieldVisitor& v);
    };

    std::vector<Layer> layers;  // in the splat map's layer order
    bool castShadows = true;
    bool receiveShadows = true;
    float glossiness = 0.1f;    // 0..1, how sharp the sun's highlight is

    void Describe(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // The terrain beside it; null when there is none.
    Terrain* terrain() const;

    // Brings the mesh, the blend and the material up to date with the terrain.
    // False, with one error line naming the object, when there is no terrain to draw.
    bool Prepare();
    // Valid after the first Prepare; owned by this renderer.
    const Mesh* mesh() const { return mesh_.get(); }
    const Material* material() const { return material_.get(); }
    std::span<const Material* const> drawMaterials() const { return {draw_, 1}; }
    // Mesh space to world: a move to the object's position.
    Matrix4x4 localToWorld() const;
    // The terrain's box in world space, from its data (no mesh needed); a zero box at the object without a terrain.
    Bounds bounds() const;

    // Enabled terrain renderers on active objects, in the order they were enabled.
    static const std::vector<TerrainRenderer*>& enabledRenderers();

private:
    void BuildMesh(const TerrainData& d);
    void BuildWeights(const TerrainData& d);
    void SyncLayers();

    // What a layer was last drawn with, so unchanged layers cost a comparison per frame.
    struct Applied {
        Color color;
        float tileSize = -1.0f;
        std::string texture;
        bool valid = false;
    };

    std::shared_ptr<Mesh> mesh_;
    std::shared_ptr<Material> material_;
    const Material* draw_[1] = {nullptr};
    std::shared_ptr<Texture2D> weights_[2];
    std::shared_ptr<TerrainData> data_; // what the mesh and blend were built from
    std::uint32_t heightVersion_ = 0;
    std::uint32_t alphaVersion_ = 0;
    std::vector<Applied> applied_;
    float appliedGlossiness_ = -1.0f;
    int splatLayers_ = 0;
    mutable Ref<Terrain> terrain_;
    bool reportedNoTerrain_ = false;
    bool reportedLayerCount_ = false;
    bool reportedUndescribed_ = false;
};

} // namespace engine
