#pragma once
// A generated town: a grid of streets between raised pavements with kerbs,
// buildings on every block, walls round some yards, lamp posts and bollards.
#include "platform/nav/NavGeometry.h"

#include <cstdint>
#include <random>

namespace navbench {

using engine::NavGeometry;
using engine::Quaternion;
using engine::Vector3;

// `size` m square, blocks of `block` m between street centre lines.
inline NavGeometry TownBlock(float size = 500.0f, float block = 50.0f, std::uint32_t seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    NavGeometry g;
    g.AddQuad({0, 0, 0}, size, size); // the street surface
    const float street = 12.0f, kerb = 0.15f;
    const int count = static_cast<int>(size / block);
    const float origin = -size * 0.5f;
    for (int bz = 0; bz < count; ++bz)
        for (int bx = 0; bx < count; ++bx) {
            const float cx = origin + (static_cast<float>(bx) + 0.5f) * block;
            const float cz = origin + (static_cast<float>(bz) + 0.5f) * block;
            const float pave = block - street;
            // Pavement: a slab one kerb high.
            g.AddBox({cx, kerb * 0.5f, cz}, {pave, kerb, pave});
            // A building, set back from the kerb, 6..30 m tall, sometimes turned a little.
            const float w = pave - 8.0f - unit(rng) * 6.0f, d = pave - 8.0f - unit(rng) * 6.0f;
            const float h = 6.0f + unit(rng) * 24.0f;
            const float yaw = unit(rng) < 0.2f ? unit(rng) * 20.0f - 10.0f : 0.0f;
            g.AddBox({cx, kerb + h * 0.5f, cz}, {w, h, d}, Quaternion::Euler(0, yaw, 0));
            // Some blocks have a walled yard on one side.
            if (unit(rng) < 0.4f) {
                const float yx = cx + pave * 0.5f - 3.0f;
                g.AddBox({yx, kerb + 1.0f, cz}, {0.3f, 2.0f, pave * 0.6f});
            }
            // Lamp posts along the kerbs, bollards at the corners.
            for (int i = 0; i < 4; ++i) {
                const float t = -pave * 0.5f + pave * (static_cast<float>(i) + 0.5f) / 4.0f;
                const float edge = pave * 0.5f - 0.6f;
                g.AddBox({cx + t, kerb + 2.0f, cz - edge}, {0.25f, 4.0f, 0.25f});
                g.AddBox({cx + t, kerb + 2.0f, cz + edge}, {0.25f, 4.0f, 0.25f});
                g.AddBox({cx - edge, kerb + 2.0f, cz + t}, {0.25f, 4.0f, 0.25f});
                g.AddBox({cx + edge, kerb + 2.0f, cz + t}, {0.25f, 4.0f, 0.25f});
            }
            for (float sx : {-1.0f, 1.0f})
                for (float sz : {-1.0f, 1.0f})
                    g.AddBox({cx + sx * (pave * 0.5f + 0.8f), 0.5f, cz + sz * (pave * 0.5f + 0.8f)}, {0.4f, 1.0f, 0.4f});
        }
    return g;
}

} // namespace navbench
