/*
 * Paints tiling square textures from recipes: octaves of wrapping value noise tint a base colour,
 * and a hash per pixel scatters grains over it. Generate gives the caller a fresh texture, while
 * Builtin asks Assets first and, on a miss, paints the named recipe and hands the texture over to
 * Assets. Both end in Fill, which draws its randomness from hashes of the seed and keeps no state
 * between calls.
 */
#include "platform/render/ProceduralTexture.h"

#include "platform/core/Assets.h"
#include "platform/render/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

// A well-mixed 32-bit hash (lowbias32): neighbouring lattice points look unrelated.
std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Nesting the hashes makes the order of the arguments matter, so (1, 2) and (2, 1) differ. The top
// 24 bits convert to float exactly, which keeps the result below 1; all 32 bits could round up to
// it.
float Hash01(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const std::uint32_t h = Hash(a * 0x9E3779B1u ^ Hash(b * 0x85EBCA77u ^ Hash(c)));
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// The slope is 0 at both ends, so neighbouring cells meet without a crease; 0.25 gives 0.15625.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise on a lattice of `cells` x `cells` that wraps, so the texture tiles.
float PeriodicNoise(float u, float v, int cells, std::uint32_t salt) {
    const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = Smooth(x - static_cast<float>(x0)), fy = Smooth(y - static_cast<float>(y0));
    auto at = [&](int i, int j) {
        // The remainder of a negative number is negative in C++, hence the second step: with 8
        // cells, -1 becomes 7. Index 8 becomes 0, so the right edge reuses the left edge's values.
        const int wi = ((i % cells) + cells) % cells, wj = ((j % cells) + cells) % cells;
        return Hash01(static_cast<std::uint32_t>(wi), static_cast<std::uint32_t>(wj), salt);
    };
    const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Leaves `size` at its default, so the table's recipes paint 128 x 128 pixels.
ProceduralTexture::Recipe Make(Color base, Color variation, int cells, int octaves, float amount, float speckles,
                               Color speckleColor, std::uint32_t seed) {
    ProceduralTexture::Recipe r;
    r.base = base;
    r.variation = variation;
    r.cells = cells;
    r.octaves = octaves;
    r.amount = amount;
    r.speckles = speckles;
    r.speckleColor = speckleColor;
    r.seed = seed;
    return r;
}

struct NamedRecipe {
    const char* name;
    ProceduralTexture::Recipe recipe;
};

const NamedRecipe* Recipes(std::size_t& count) {
    // Static, so the pointers FindRecipe returns into this table stay valid after the call.
    static const NamedRecipe recipes[] = {
        {"Asphalt", Make({0.20f, 0.20f, 0.21f}, {0.30f, 0.30f, 0.31f}, 16, 4, 0.35f, 0.07f, {0.52f, 0.52f, 0.52f}, 11)},
        {"Concrete", Make({0.58f, 0.58f, 0.56f}, {0.67f, 0.67f, 0.65f}, 12, 4, 0.30f, 0.03f, {0.42f, 0.42f, 0.41f}, 12)},
        {"Dirt", Make({0.36f, 0.26f, 0.17f}, {0.46f, 0.35f, 0.24f}, 8, 5, 0.50f, 0.03f, {0.22f, 0.16f, 0.10f}, 13)},
        {"Grass", Make({0.24f, 0.42f, 0.15f}, {0.38f, 0.52f, 0.18f}, 6, 5, 0.60f, 0.05f, {0.13f, 0.26f, 0.08f}, 14)},
        {"Gravel", Make({0.45f, 0.42f, 0.38f}, {0.62f, 0.60f, 0.56f}, 24, 3, 0.70f, 0.15f, {0.26f, 0.25f, 0.23f}, 15)},
        {"Sand", Make({0.76f, 0.67f, 0.48f}, {0.85f, 0.77f, 0.59f}, 10, 4, 0.35f, 0.05f, {0.60f, 0.52f, 0.38f}, 16)},
    };
    count = sizeof(recipes) / sizeof(recipes[0]);
    return recipes;
}

constexpr std::string_view Folder = "textures/";
constexpr int MaxSize = 4096;

// Paints a square texture of the recipe's size.
void Fill(Texture2D& tex, const ProceduralTexture::Recipe& recipe) {
    const int size = tex.width();
    // With both limits the finest lattice is 1024 << 7 = 131072 cells, which an int holds easily.
    const int cells = std::clamp(recipe.cells, 1, 1024);
    const int octaves = std::clamp(recipe.octaves, 1, 8);
    const float amount = std::clamp(recipe.amount, 0.0f, 1.0f);
    const float speckles = std::clamp(recipe.speckles, 0.0f, 1.0f);
    float norm = 0.0f;
    // Sum of the octave weights, 1.875 for four octaves; dividing by it brings the noise back to
    // 0..1.
    for (int o = 0; o < octaves; ++o) norm += std::ldexp(1.0f, -o);
    const Color towards = recipe.variation - recipe.base;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Sampling at pixel centres puts the first and last pixel half a step from the edge,
            // so the step across the seam equals any other.
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            float n = 0.0f;
            // Doubling keeps the cell count whole, so finer octaves wrap too. With at most 8
            // octaves, the factor 16 keeps neighbouring seeds from sharing a salt.
            for (int o = 0; o < octaves; ++o)
                n += PeriodicNoise(u, v, cells << o, recipe.seed * 16u + static_cast<std::uint32_t>(o)) * std::ldexp(1.0f, -o);
            // With amount 0.5, noise of 0.75 moves a quarter of the way to the variation and 0.25
            // moves as far the other way.
            n /= norm;
            // Centred on 0, so the texture's average stays the base colour.
            Color c = recipe.base + towards * ((n - 0.5f) * 2.0f * amount);
            const std::uint32_t px = static_cast<std::uint32_t>(y * size + x);
            // The two constants give independent draws: one decides whether the pixel has a grain,
            // the other how strong it is, from half to almost full.
            if (speckles > 0.0f && Hash01(px, recipe.seed, 0xA5A5u) < speckles)
                c = Color::Lerp(c, recipe.speckleColor, 0.5f + 0.5f * Hash01(px, recipe.seed, 0x5A5Au));
            c.a = 1.0f;
            tex.SetPixel(x, y, c);
        }
    }
    // The noise matches at the edges, but tiling also needs coordinates past 1 to repeat.
    tex.filter = Texture2D::Filter::Trilinear;
    tex.wrap = Texture2D::Wrap::Repeat;
}

} // namespace

// Paints anew on each call and registers nothing; the size is clamped before the pixels are
// allocated.
std::shared_ptr<Texture2D> ProceduralTexture::Generate(const Recipe& recipe, std::string name) {
    const int size = std::clamp(recipe.size, 1, MaxSize);
    auto tex = std::make_shared<Texture2D>(size, size, std::move(name));
    Fill(*tex, recipe);
    return tex;
}

// An exact, case-sensitive match: "grass" finds nothing. The result belongs to the table and must
// not be deleted.
const ProceduralTexture::Recipe* ProceduralTexture::FindRecipe(std::string_view name) {
    std::size_t n = 0;
    const NamedRecipe* all = Recipes(n);
    for (std::size_t i = 0; i < n; ++i)
        if (name == all[i].name) return &all[i].recipe;
    return nullptr;
}

Texture2D* ProceduralTexture::Builtin(const std::string& assetName) {
    // An asset of another type under this name yields null; it is not replaced.
    if (Asset* cached = Assets::Find(assetName)) return dynamic_cast<Texture2D*>(cached);
    // The length test comes first, so a bare "textures/" is refused as well.
    if (assetName.size() <= Folder.size() || assetName.compare(0, Folder.size(), Folder) != 0) return nullptr;
    const std::string recipeName = assetName.substr(Folder.size());
    const Recipe* recipe = FindRecipe(recipeName);
    if (!recipe) return nullptr;
    const int size = std::clamp(recipe->size, 1, MaxSize);
    auto owned = std::make_unique<Texture2D>(size, size, recipeName);
    Fill(*owned, *recipe);
    // Taken before the move, which leaves `owned` empty; it is returned only once Assets has
    // accepted the texture.
    Texture2D* raw = owned.get();
    if (!Assets::Add(assetName, std::move(owned))) return nullptr;
    return raw;
}

} // namespace engine
