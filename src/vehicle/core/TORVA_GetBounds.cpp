/*
 * Measures what an object and its children draw, as a centre, a largest half-extent or the biggest
 * mesh. The two size queries turn the object to identity for a moment and put its rotation back,
 * so they write to the transform they are given.
 */
#include "vehicle/core/TORVA_GetBounds.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/math/Bounds.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RenderBounds.h"

namespace {

// Sets the world rotation to identity for the scope's life.
class Unrotated {
public:
    // saved_ is initialised before the body runs, so it holds the rotation from before the reset.
    explicit Unrotated(engine::Transform& t) : t_(t), saved_(t.rotation()) { t_.SetRotation(engine::Quaternion::Identity()); }
    ~Unrotated() { t_.SetRotation(saved_); }
    Unrotated(const Unrotated&) = delete;
    Unrotated& operator=(const Unrotated&) = delete;

private:
    engine::Transform& t_;
    engine::Quaternion saved_;
};

} // namespace

engine::Vector3 TORVA_GetBounds::GetBoundsCenter(engine::Transform& transform) {
    engine::Bounds bounds;
    if (!engine::RenderBounds::Of(transform.sceneObject(), bounds)) return engine::Vector3::Zero();
    return bounds.center;
}

float TORVA_GetBounds::MaxBoundsExtent(engine::Transform& transform) {
    engine::Bounds bounds;
    bool found = false;
    {
        // The inner scope restores the rotation before the result is used. Measured while turned
        // 45 degrees, a 4 by 1 box would give about 1.77 instead of 2.
        const Unrotated unrotated(transform);
        found = engine::RenderBounds::Of(transform.sceneObject(), bounds);
    }
    if (!found) return 0.0f;
    const engine::Vector3& e = bounds.extents;
    float largest = e.x;
    if (e.y > largest) largest = e.y;
    if (e.z > largest) largest = e.z;
    return largest;
}

engine::MeshFilter* TORVA_GetBounds::GetBiggestMesh(engine::Transform& transform) {
    const Unrotated unrotated(transform);
    engine::MeshFilter* biggest = nullptr;
    float biggestSize = 0.0f;
    for (engine::MeshFilter* filter : transform.sceneObject().GetComponentsInChildren<engine::MeshFilter>()) {
        if (!filter->enabled()) continue;
        const engine::Mesh* mesh = filter->sharedMesh();
        const float size = mesh ? mesh->bounds().Size().Magnitude() : 0.0f;
        // The first enabled filter is taken even with size 0 or no mesh.
        if (!biggest || size > biggestSize) {
            biggest = filter;
            biggestSize = size;
        }
    }
    return biggest;
}
