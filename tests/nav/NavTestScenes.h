#pragma once
// Small scenes baked for real in the navigation tests, and the measurements
// the tests make on their paths.
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavMeshBuildSettings.h"
#include "platform/nav/NavMeshPath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace navtest {

using engine::NavGeometry;
using engine::Quaternion;
using engine::Vector3;

// A box standing on the ground: centre of its footprint, size, turn about +y.
struct Obstacle {
    Vector3 footprintCenter;
    Vector3 size;
    float yawDegrees = 0.0f;

    Quaternion Rotation() const { return Quaternion::Euler(0.0f, yawDegrees, 0.0f); }
    void AddTo(NavGeometry& g) const {
        g.AddBox(footprintCenter + Vector3(0, size.y * 0.5f, 0), size, Rotation());
    }
    // Horizontal distance from p to the footprint; 0 inside.
    float Distance2D(const Vector3& p) const {
        const Vector3 d = Quaternion::Inverse(Rotation()) * (p - footprintCenter);
        const float dx = std::max(std::fabs(d.x) - size.x * 0.5f, 0.0f);
        const float dz = std::max(std::fabs(d.z) - size.z * 0.5f, 0.0f);
        return std::sqrt(dx * dx + dz * dz);
    }
    // Horizontal distance from p to the nearest corner of the footprint.
    float CornerDistance2D(const Vector3& p) const {
        float best = 1e30f;
        for (float sx : {-0.5f, 0.5f})
            for (float sz : {-0.5f, 0.5f}) {
                const Vector3 c = footprintCenter + Rotation() * Vector3(sx * size.x, 0, sz * size.z);
                best = std::min(best, std::hypot(c.x - p.x, c.z - p.z));
            }
        return best;
    }
};

// Level ground centred on the origin.
inline NavGeometry Ground(float sizeX, float sizeZ, float y = 0.0f) {
    NavGeometry g;
    g.AddQuad({0, y, 0}, sizeX, sizeZ);
    return g;
}

// The smallest distance from any point along the path (sampled every 5 cm) to the obstacle.
inline float Clearance(const engine::NavMeshPath& path, const Obstacle& o) {
    float best = 1e30f;
    for (std::size_t i = 1; i < path.corners.size(); ++i) {
        const Vector3 a = path.corners[i - 1], b = path.corners[i];
        const int steps = std::max(1, static_cast<int>(Vector3::Distance(a, b) / 0.05f));
        for (int k = 0; k <= steps; ++k)
            best = std::min(best, o.Distance2D(Vector3::Lerp(a, b, static_cast<float>(k) / steps)));
    }
    return best;
}

inline float Horizontal(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

} // namespace navtest
