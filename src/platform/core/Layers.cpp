/*
 * Keeps one shared table of layer names, in which a slot's index is both the layer number and its
 * bit in a mask. The table is filled with the built-in names on first use and again by
 * ResetToBuiltIns. Name look-ups scan it from 0 upwards, so if SetName gives two layers the same
 * name, the lower one is found.
 */
#include "platform/core/Layers.h"

#include <array>

namespace engine {
namespace {
std::array<std::string, Layers::Count> BuiltIns() {
    std::array<std::string, Layers::Count> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
}
std::array<std::string, Layers::Count>& Names() {
    static std::array<std::string, Layers::Count> names = BuiltIns();
    return names;
}
const std::string kEmpty;
} // namespace

int Layers::NameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    auto& n = Names();
    for (int i = 0; i < Count; ++i)
        if (n[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

// The reference points into the table, so a later rename shows through it.
const std::string& Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= Count) return kEmpty;
    return Names()[static_cast<std::size_t>(layer)];
}

int Layers::Define(std::string_view name) {
    if (name.empty()) return -1;
    if (int existing = NameToLayer(name); existing >= 0) return existing;
    auto& n = Names();
    // Slots 3, 6 and 7 are unnamed too but are not handed out here; only SetName can name them.
    for (int i = 8; i < Count; ++i)
        if (n[static_cast<std::size_t>(i)].empty()) {
            n[static_cast<std::size_t>(i)] = std::string(name);
            return i;
        }
    return -1;
}

bool Layers::SetName(int layer, std::string_view name) {
    if (layer < 0 || layer >= Count) return false;
    Names()[static_cast<std::size_t>(layer)] = std::string(name);
    return true;
}

std::uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
    std::uint32_t mask = 0;
    // "Default" and "Water" give 1 | 16 = 17. The unsigned 1u keeps the shift valid for layer 31.
    for (auto name : names)
        if (int l = NameToLayer(name); l >= 0) mask |= 1u << l;
    return mask;
}

void Layers::ResetToBuiltIns() { Names() = BuiltIns(); }

} // namespace engine
