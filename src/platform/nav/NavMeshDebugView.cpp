/*
 * Gathers the overlay's line segments into a list owned by the caller. Collect clears it and then
 * appends the active mesh and the agents' paths, each behind its own switch.
 */
#include "platform/nav/NavMeshDebugView.h"

#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSurface.h"

namespace engine {

void NavMeshDebugView::Collect(std::vector<NavDebugLine>& out) {
    out.clear();
    if (showMesh)
        if (const std::shared_ptr<NavMesh>& mesh = NavMeshSurface::ActiveMesh()) AppendMesh(mesh, out);
    if (showPaths)
        for (const NavMeshAgent* agent : NavMeshAgent::EnabledAgents()) AppendPath(*agent, out);
}

void NavMeshDebugView::AppendMesh(const std::shared_ptr<NavMesh>& mesh, std::vector<NavDebugLine>& out) {
    if (!mesh) return;
    // Edges are collected again only when a different mesh arrives. They are kept without the
    // lift, so changing lift or colours takes effect at once.
    if (cachedFor_.lock() != mesh) {
        edges_.clear();
        mesh->CollectEdges(edges_);
        cachedFor_ = mesh;
    }
    const Vector3 up(0.0f, lift, 0.0f);
    for (const NavMeshEdge& e : edges_) out.push_back({e.a + up, e.b + up, e.boundary ? boundaryColor : edgeColor});
}

void NavMeshDebugView::AppendPath(const NavMeshAgent& agent, std::vector<NavDebugLine>& out) const {
    const std::vector<Vector3>& c = agent.path().corners;
    const Vector3 up(0.0f, lift, 0.0f);
    // Starting at 1 means a path with fewer than two corners adds nothing.
    for (std::size_t i = 1; i < c.size(); ++i) out.push_back({c[i - 1] + up, c[i] + up, pathColor});
}

} // namespace engine
