// What the developer overlay draws: the active mesh's edges and agents' paths.
#include "NavTestScenes.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/nav/NavGeometryProvider.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshDebugView.h"
#include "platform/nav/NavMeshSurface.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

// Checks the lines the debug view collects against the mesh and the path they come from. A
// provider registered with NavMeshSurface supplies the yard, one engine frame gives the surface
// its mesh, and an agent then gets a path over it. The view's output is compared line by line in a
// fixed order, mesh edges first and path segments after them, and once more after a rebake and
// with the display switches off.
class YardGeometry : public NavGeometryProvider {
public:
    void CollectNavGeometry(std::uint32_t, NavGeometry& out) override { out.Append(geometry); }
    NavGeometry geometry;
};

// Exact comparison is enough, as the colours are expected to be passed on unchanged.
bool SameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST(NavMeshDebugView, LinesCoverTheActiveMeshAndEveryAgentsCorners) {
    Log::SetEcho(false);
    Engine engine;
    YardGeometry yard;
    yard.geometry = navtest::Ground(20, 20);
    const navtest::Obstacle box{{0, 0, 0}, {4, 2, 4}};
    box.AddTo(yard.geometry);
    // Registered by address, so it must be removed again before `yard` goes out of scope.
    NavMeshSurface::AddGeometryProvider(&yard);
    NavMeshSurface* surface = SceneObject::Create("Navigation")->AddComponent<NavMeshSurface>();
    surface->useCache = false;
    NavMeshAgent* agent = SceneObject::Create("Agent")->AddComponent<NavMeshAgent>();
    // Keeps the agent from being moved, so its path still starts where the test put it.
    agent->updatePosition = false;
    agent->transform().SetPosition({-7, 0, 0.1f});
    // Bake has not been called yet; this frame is what gives the surface a mesh, so it must come
    // before SetDestination.
    engine.Frame(1.0f / 60.0f);
    ASSERT_TRUE(agent->SetDestination({7, 0, 0.1f}));

    NavMeshDebugView view;
    std::vector<NavDebugLine> lines;
    view.Collect(lines);
    std::vector<NavMeshEdge> edges;
    surface->navMesh()->CollectEdges(edges);
    const std::vector<Vector3>& corners = agent->path().corners;
    // A path of n corners gives n - 1 segments.
    ASSERT_EQ(lines.size(), edges.size() + corners.size() - 1);

    int boundary = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        EXPECT_TRUE(lines[i].a.ExactlyEquals(edges[i].a + Vector3(0, view.lift, 0)));
        EXPECT_TRUE(SameColor(lines[i].color, edges[i].boundary ? view.boundaryColor : view.edgeColor));
        boundary += edges[i].boundary;
    }
    EXPECT_GT(boundary, 0);
    for (std::size_t i = 1; i < corners.size(); ++i) {
        // The first segment, i = 1, sits right behind the last edge, at index edges.size().
        const NavDebugLine& l = lines[edges.size() + i - 1];
        EXPECT_TRUE(l.a.ExactlyEquals(corners[i - 1] + Vector3(0, view.lift, 0)));
        EXPECT_TRUE(l.b.ExactlyEquals(corners[i] + Vector3(0, view.lift, 0)));
        EXPECT_TRUE(SameColor(l.color, view.pathColor));
    }

    // A rebake is drawn, not the mesh held from before.
    yard.geometry.AddBox({0, 1, 7}, {2, 2, 2});
    ASSERT_TRUE(surface->Bake());
    edges.clear();
    surface->navMesh()->CollectEdges(edges);
    view.showPaths = false;
    view.Collect(lines);
    EXPECT_EQ(lines.size(), edges.size());
    view.showMesh = false;
    // `lines` still holds the previous result, so an empty list shows that Collect replaces the
    // content and does not append.
    view.Collect(lines);
    EXPECT_TRUE(lines.empty());
    NavMeshSurface::RemoveGeometryProvider(&yard);
    Log::SetEcho(true);
}

} // namespace
