/*
 * Validates, stores and samples a terrain's heights and splat weights. The setters check their
 * whole input before writing, so a refused call leaves the data and its version untouched.
 * Accepted heights or sizes bump one counter and splat maps another, which lets users of one
 * ignore changes to the other. Loading works on copies and passes them to the same setters.
 */
#include "platform/physics/TerrainData.h"

#include "platform/core/Log.h"
#include "platform/core/Reflect.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool TerrainData::SetHeights(int resolution, const std::vector<float>& h, const std::string& context) {
    // Widening before the multiplication keeps a large resolution from overflowing int; testing
    // for less than 2 first keeps negatives out of that conversion.
    if (resolution < 2 || static_cast<std::size_t>(resolution) * static_cast<std::size_t>(resolution) != h.size()) {
        Log::Error(context + ": heights need resolution x resolution samples (resolution >= 2); got resolution " +
                   std::to_string(resolution) + " and " + std::to_string(h.size()) + " samples. Heights unchanged.");
        return false;
    }
    // Tested up front because the clamp below would let a NaN through.
    for (float v : h)
        if (!std::isfinite(v)) {
            Log::Error(context + ": heights contain a value that is not finite. Heights unchanged.");
            return false;
        }
    resolution_ = resolution;
    heights_.resize(h.size());
    for (std::size_t i = 0; i < h.size(); ++i) heights_[i] = std::clamp(h[i], 0.0f, 1.0f);
    ++version_;
    return true;
}

bool TerrainData::SetSize(const Vector3& size, const std::string& context) {
    // x and z must be above zero because SampleHeight divides by them; y may be 0, which gives a
    // flat terrain.
    if (!size.IsFinite() || size.x <= 0.0f || size.z <= 0.0f || size.y < 0.0f) {
        Log::Error(context + ": terrain size must be finite with positive x and z and y >= 0. Size unchanged.");
        return false;
    }
    size_ = size;
    ++version_;
    return true;
}

bool TerrainData::SetAlphamaps(int width, int height, int layers, const std::vector<float>& w, const std::string& context) {
    if (width < 1 || height < 1 || layers < 1 ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(layers) != w.size()) {
        Log::Error(context + ": splat map needs width x height x layers weights; got " + std::to_string(width) + " x " +
                   std::to_string(height) + " x " + std::to_string(layers) + " and " + std::to_string(w.size()) +
                   " values. Splat map unchanged.");
        return false;
    }
    for (float v : w)
        if (!std::isfinite(v)) {
            Log::Error(context + ": splat map contains a value that is not finite. Splat map unchanged.");
            return false;
        }
    alphaWidth_ = width;
    alphaHeight_ = height;
    alphaLayers_ = layers;
    alpha_ = w;
    ++alphaVersion_;
    return true;
}

float TerrainData::GetHeight(int x, int z) const {
    x = std::clamp(x, 0, resolution_ - 1);
    z = std::clamp(z, 0, resolution_ - 1);
    return heights_[static_cast<std::size_t>(z) * static_cast<std::size_t>(resolution_) + static_cast<std::size_t>(x)];
}

float TerrainData::SampleHeight(float localX, float localZ) const {
    // A row of n samples spans n - 1 cells.
    const float cells = static_cast<float>(resolution_ - 1);
    float gx = std::clamp(localX / size_.x, 0.0f, 1.0f) * cells;
    float gz = std::clamp(localZ / size_.z, 0.0f, 1.0f) * cells;
    // A NaN position survives the clamp, and converting it to int would be undefined, so it reads
    // from the grid's start instead.
    if (!std::isfinite(gx)) gx = 0.0f;
    if (!std::isfinite(gz)) gz = 0.0f;
    // The far edge belongs to the last cell: with resolution 3 and localX equal to size_.x, gx is
    // 2, ix becomes 1 and fx is 1, so ix + 1 stays on the grid.
    int ix = std::min(static_cast<int>(gx), resolution_ - 2);
    int iz = std::min(static_cast<int>(gz), resolution_ - 2);
    const float fx = gx - static_cast<float>(ix);
    const float fz = gz - static_cast<float>(iz);
    const float h00 = GetHeight(ix, iz), h10 = GetHeight(ix + 1, iz);
    const float h01 = GetHeight(ix, iz + 1), h11 = GetHeight(ix + 1, iz + 1);
    // The collider splits each cell along the (x+1, z) - (x, z+1) diagonal.
    float h;
    // Each half is a plane through its three corners, and both agree on the diagonal. With h11 =
    // 1, the other corners 0 and fx = fz = 0.75, the second branch gives 1 - 0.25 - 0.25 = 0.5.
    if (fx + fz <= 1.0f)
        h = h00 + fx * (h10 - h00) + fz * (h01 - h00);
    else
        h = h11 + (1.0f - fx) * (h01 - h11) + (1.0f - fz) * (h10 - h11);
    return h * size_.y;
}

float TerrainData::GetAlphamap(int x, int z, int layer) const {
    // This also covers a map with no layers, whose zero width would give the clamps below an upper
    // bound of -1.
    if (alphaLayers_ <= 0 || layer < 0 || layer >= alphaLayers_) return 0.0f;
    x = std::clamp(x, 0, alphaWidth_ - 1);
    z = std::clamp(z, 0, alphaHeight_ - 1);
    const std::size_t texel = static_cast<std::size_t>(z) * static_cast<std::size_t>(alphaWidth_) + static_cast<std::size_t>(x);
    // With width 4 and 3 layers, texel (1, 2) is number 9, and its layer 1 sits at index 28.
    return alpha_[texel * static_cast<std::size_t>(alphaLayers_) + static_cast<std::size_t>(layer)];
}

void TerrainData::Describe(FieldVisitor& v) {
    Vector3 size = size_;
    int resolution = resolution_;
    std::vector<float> heights = heights_;
    int aw = alphaWidth_, ah = alphaHeight_, al = alphaLayers_;
    std::vector<float> alpha = alpha_;
    Visit(v, "size", size);
    Visit(v, "heightmapResolution", resolution);
    Visit(v, "heights", heights);
    Visit(v, "alphamapWidth", aw);
    Visit(v, "alphamapHeight", ah);
    Visit(v, "alphamapLayers", al);
    Visit(v, "alphamaps", alpha);
    if (!v.IsReading()) return;
    // Loaded values go through the same checks as code: a bad record keeps the old data.
    if (!(size == size_)) SetSize(size, "TerrainData");
    // Resolution and samples go in together since their counts must match; equal values skip the
    // call, so the version does not move and cause a needless rebuild.
    if (resolution != resolution_ || heights != heights_) SetHeights(resolution, heights, "TerrainData");
    if (aw != alphaWidth_ || ah != alphaHeight_ || al != alphaLayers_ || alpha != alpha_) {
        // An empty map is a valid state that SetAlphamaps would refuse, so it is cleared directly.
        if (aw == 0 && ah == 0 && al == 0 && alpha.empty()) {
            alphaWidth_ = alphaHeight_ = alphaLayers_ = 0;
            alpha_.clear();
            ++alphaVersion_;
        } else {
            SetAlphamaps(aw, ah, al, alpha, "TerrainData");
        }
    }
}

} // namespace engine
