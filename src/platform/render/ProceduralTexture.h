#pragma once
#include "platform/math/Color.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Texture2D;

// Noise-tinted surface textures made in code, so ground layers and props look
// like asphalt, grass or gravel without any image files. The noise wraps at the
// edges, so a texture tiles without seams, and a recipe always gives the same pixels.
class ProceduralTexture {
public:
    struct Recipe {
        int size = 128;                     // pixels per side
        Color base = Color(0.5f, 0.5f, 0.5f); // the average colour
        Color variation = Color(0.7f, 0.7f, 0.7f); // what the noise leans towards (and away from)
        int cells = 8;                      // noise cells across the texture at the coarsest octave
        int octaves = 4;                    // 1..8, each twice as fine and half as strong
        float amount = 0.5f;                // 0..1: how far the noise moves from base towards variation
        float speckles = 0.0f;              // 0..1: share of pixels with a grain of speckleColor
        Color speckleColor = Color(0.3f, 0.3f, 0.3f);
        std::uint32_t seed = 1;
    };

    // A new texture from the recipe (out-of-range values are clamped).
    static std::shared_ptr<Texture2D> Generate(const Recipe& recipe, std::string name);

    // The built-in recipes: "Asphalt", "Concrete", "Dirt", "Grass", "Gravel", "Sand"; null for others.
    static const Recipe* FindRecipe(std::string_view name);

    // The shared texture asset "textures/<Recipe>" (e.g. "textures/Grass"), made
    // on first use and registered with the assets under that name, so every
    // material and terrain that names it draws the one texture. Null for names
    // that are not a built-in recipe. Callers look for a file of that name first,
    // so an image in the assets folder wins over the recipe.
    static Texture2D* Builtin(const std::string& assetName);
};

} // namespace engine
