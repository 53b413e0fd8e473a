#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// The 32 named layers, project-wide. Built-in names sit at their usual places
// ("Default" 0, "TransparentFX" 1, "Ignore Raycast" 2, "Water" 4, "UI" 5);
// the rest are named by data (the project's layer list) or at run time.
class Layers {
public:
    static constexpr int Count = 32;
    static constexpr int Default = 0;
    static constexpr int IgnoreRaycast = 2;

    // -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    static const std::string& LayerToName(int layer); // "" for unnamed or out of range
    // Names a free slot (8..31) and returns its index; the existing index when named already; -1 when full.
    static int Define(std::string_view name);
    static bool SetName(int layer, std::string_view name);
    // Bit mask of the named layers; unknown names are skipped.
    static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
    static void ResetToBuiltIns();
    // Mask used by queries given no mask: everything but "Ignore Raycast".
    static constexpr std::uint32_t DefaultRaycastLayers = ~(1u << IgnoreRaycast);
};

} // namespace engine
