/*
 * Walks the corner list once, pairing each corner with the one before it, so three corners add two
 * distances.
 */
#include "platform/nav/NavMeshPath.h"

namespace engine {

float NavMeshPath::Length() const {
    if (status == NavMeshPathStatus::PathInvalid || corners.size() < 2) return 0.0f;
    float length = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) length += Vector3::Distance(corners[i - 1], corners[i]);
    return length;
}

} // namespace engine
