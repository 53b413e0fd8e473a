#pragma once
#include <string>
#include <vector>

namespace engine {

// Graphics quality levels, lowest first, as a settings menu lists them. The
// renderer reads the current level every frame; anti-aliasing and shadow-map
// size take effect at the next frame.
class QualitySettings {
public:
    struct Level {
        std::string name;
        bool shadows = true;
        int shadowResolution = 2048; // texels per side of the sun's shadow map
        float shadowDistance = 60.0f; // metres from the camera that shadows cover
        int antiAliasing = 0;        // MSAA samples: 0 (off), 2, 4 or 8
        int particleBudget = 4000;   // live particles over all emitters
        int maxLights = 8;           // point and spot lights per view lit per pixel, at most MaxLights
    };

    static constexpr int MaxLights = 16;
    // Lights evaluated per vertex in one view, beyond the pixel lights.
    static constexpr int MaxVertexLights = 4;

    // "Very Low", "Low", "Medium", "High", "Very High", "Ultra".
    static const std::vector<Level>& Levels();
    static std::vector<std::string> Names();
    static int GetQualityLevel();
    // Out-of-range indices are clamped with an error line. The second argument
    // exists for callers written against engines that defer costly changes;
    // here every change lands at the next frame.
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    static const Level& Current();
    // Overrides of the current level's values (a developer menu, tests); cleared by SetQualityLevel.
    static Level& Mutable();
    static void Reset();
};

} // namespace engine
