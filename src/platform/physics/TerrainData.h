#pragma once
#include "platform/math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class FieldVisitor;

// Height samples and texture-layer weights of a terrain. Heights are stored
// normalised to 0..1 and scaled by size.y; rows run along +z, columns along +x.
// The splat map is a grid of alphamapWidth x alphamapHeight texels over the same
// area, each with one weight per texture layer.
class TerrainData {
public:
    TerrainData() = default;

    // resolution x resolution samples, row-major by z. Refused (false, one error
    // line naming `context`) when the count is wrong, the resolution is below 2,
    // or a value is not finite; values outside 0..1 are clamped.
    bool SetHeights(int resolution, const std::vector<float>& normalizedHeights, const std::string& context = "TerrainData");
    // World-space extent: x and z are the area, y the height of a sample of 1.
    // Non-positive or non-finite components are refused with an error line.
    bool SetSize(const Vector3& size, const std::string& context = "TerrainData");
    // width x height texels x layers weights, texel-major ((z * width + x) * layers + k).
    bool SetAlphamaps(int width, int height, int layers, const std::vector<float>& weights,
                      const std::string& context = "TerrainData");

    int heightmapResolution() const { return resolution_; }
    const Vector3& size() const { return size_; }
    // Normalised sample at grid (x, z), indices clamped to the grid.
    float GetHeight(int x, int z) const;
    // Height above the terrain's base at a local (x, z) position in metres, on the
    // same triangles the collider uses; clamped to the terrain's area.
    float SampleHeight(float localX, float localZ) const;
    const std::vector<float>& heights() const { return heights_; }

    int alphamapWidth() const { return alphaWidth_; }
    int alphamapHeight() const { return alphaHeight_; }
    int alphamapLayers() const { return alphaLayers_; }
    // Weight of `layer` at texel (x, z); x and z are clamped to the map, so the
    // far edge reads the last texel. 0 for a layer outside 0..layers-1.
    float GetAlphamap(int x, int z, int layer) const;

    // Bumped when heights or size change; colliders rebuild their shape on a change.
    std::uint32_t version() const { return version_; }
    // Bumped when the splat map changes (its weights or its size); renderers refresh their blend on a change.
    std::uint32_t alphamapVersion() const { return alphaVersion_; }

    // Serialized form: size, heightmapResolution, heights, alphamapWidth,
    // alphamapHeight, alphamapLayers, alphamaps. Loaded data is checked like the setters.
    void Describe(FieldVisitor& v);

private:
    int resolution_ = 2;
    Vector3 size_ = {100.0f, 10.0f, 100.0f};
    std::vector<float> heights_ = std::vector<float>(4, 0.0f);
    int alphaWidth_ = 0, alphaHeight_ = 0, alphaLayers_ = 0;
    std::vector<float> alpha_;
    std::uint32_t version_ = 1;
    std::uint32_t alphaVersion_ = 1;
};

} // namespace engine
