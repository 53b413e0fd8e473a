#pragma once
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/nav/NavMesh.h"

#include <memory>
#include <vector>

namespace engine {

class NavMeshAgent;

// One line segment to draw, world space.
struct NavDebugLine {
    Vector3 a, b;
    Color color;
};

// What the developer overlay draws for navigation: the active mesh's polygon
// edges and the corner polyline of every enabled agent. Holds the mesh's edges
// between calls, so only the paths are gathered each frame.
class NavMeshDebugView {
public:
    bool showMesh = true;
    bool showPaths = true;
    Color edgeColor = {0.25f, 0.65f, 1.0f, 0.35f};    // between two polygons
    Color boundaryColor = {0.1f, 0.35f, 1.0f, 1.0f};  // along walls and drops
    Color pathColor = {1.0f, 0.8f, 0.1f, 1.0f};
    float lift = 0.05f; // m above the surface, so lines are not hidden in the ground

    // Refills `out` with the lines of the active mesh and the agents' paths.
    void Collect(std::vector<NavDebugLine>& out);
    // Appends the lines of one mesh's edges.
    void AppendMesh(const std::shared_ptr<NavMesh>& mesh, std::vector<NavDebugLine>& out);
    // Appends the polyline through an agent's corners, one segment per leg.
    void AppendPath(const NavMeshAgent& agent, std::vector<NavDebugLine>& out) const;

private:
    std::weak_ptr<const NavMesh> cachedFor_; // expires with its mesh, so a new one at the same address is noticed
    std::vector<NavMeshEdge> edges_;
};

} // namespace engine
