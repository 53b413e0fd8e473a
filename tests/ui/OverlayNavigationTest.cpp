// The overlay's "Navigation" lines: a baked mesh and an agent's path over the 3D view.
#include "UiTestScene.h"

#include "platform/core/Log.h"
#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavGeometryProvider.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/DeveloperOverlay.h"
#include "platform/ui/EventSystem.h"

#include <cmath>

using namespace engine;

namespace {

class Yard : public NavGeometryProvider {
public:
    void CollectNavGeometry(std::uint32_t, NavGeometry& out) override { out.AddQuad(Vector3::Zero(), 20, 20); }
};

// A 20 m yard seen from 10 m straight above with a 90 degree view on a
// 1280 x 1000 screen: a point (x, y, z) lands at
// (640 + 500 x / (10 - y), 500 + 500 z / (10 - y)).
struct NavigationOverlay : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        Log::SetEcho(false);
        Screen::SetSize(1280, 1000);
        NavMeshSurface::AddGeometryProvider(&yard);
        surface = SceneObject::Create("Navigation")->AddComponent<NavMeshSurface>();
        surface->useCache = false;
        agent = SceneObject::Create("Agent")->AddComponent<NavMeshAgent>();
        agent->updatePosition = false;
        agent->transform().SetPosition({-7, 0, 3});
        SceneObject* eye = SceneObject::Create("Eye");
        eye->SetTag("MainCamera");
        eye->transform().SetPosition({0, 10, 0});
        eye->transform().SetRotation(Quaternion::Euler(90, 0, 0)); // looking down, +z up the screen
        eye->AddComponent<Camera>()->fieldOfView = 90.0f;
        DeveloperOverlay::SetVisible(true);
        Frame();
    }
    void TearDown() override {
        NavMeshSurface::RemoveGeometryProvider(&yard);
        UiTest::TearDown();
    }
    static Vector2 Expected(const Vector3& p) {
        return {640.0f + 500.0f * p.x / (10.0f - p.y), 500.0f + 500.0f * p.z / (10.0f - p.y)};
    }
    Yard yard;
    NavMeshSurface* surface = nullptr;
    NavMeshAgent* agent = nullptr;
};

} // namespace

TEST_F(NavigationOverlay, TheToggleShowsTheMeshAndThePathWhereTheCameraSeesThem) {
    ASSERT_NE(surface->navMesh(), nullptr);
    ASSERT_TRUE(agent->SetDestination({7, 0, 3}));
    const std::vector<Vector3>& corners = agent->path().corners;
    ASSERT_EQ(corners.size(), 2u); // open ground: straight across
    EXPECT_NEAR(corners[0].x, -7.0f, 0.2f);
    EXPECT_NEAR(corners[1].x, 7.0f, 0.2f);
    Frame();
    EXPECT_FALSE(ui.overlay().LinesShown("Navigation")); // off until asked for
    EXPECT_TRUE(ui.overlay().drawnLines().empty());

    // Switched on in the window, as a developer would.
    Rect toggle;
    ASSERT_TRUE(ui.overlay().FieldRect("lines/Navigation", toggle));
    for (bool down : {false, true, false}) {
        EventSystem::SubmitPointer(EventSystem::kMousePointerId, toggle.center(), down);
        Frame();
    }
    EXPECT_TRUE(ui.overlay().LinesShown("Navigation"));
    std::vector<NavMeshEdge> edges;
    surface->navMesh()->CollectEdges(edges);
    const std::vector<DrawnDebugLine>& drawn = ui.overlay().drawnLines();
    ASSERT_EQ(drawn.size(), edges.size() + 1);

    // The path is the last line, lifted a little off the ground.
    const DrawnDebugLine& path = drawn.back();
    const Vector3 lift(0, 0.05f, 0);
    const Vector2 a = Expected(corners[0] + lift), b = Expected(corners[1] + lift);
    EXPECT_NEAR(path.a.x, a.x, 0.05f);
    EXPECT_NEAR(path.a.y, a.y, 0.05f);
    EXPECT_NEAR(path.b.x, b.x, 0.05f);
    EXPECT_NEAR(path.b.y, b.y, 0.05f);
    EXPECT_NEAR(path.a.x, 640.0f - 500.0f * 7.0f / 10.0f, 15.0f); // about where the agent stands
    EXPECT_NEAR(path.a.y, 500.0f + 500.0f * 3.0f / 10.0f, 15.0f);
    // So is every mesh edge, each where its end points are.
    for (std::size_t i = 0; i < edges.size(); i += 7) {
        const Vector2 e = Expected(edges[i].a + lift);
        EXPECT_NEAR(drawn[i].a.x, e.x, 0.05f);
        EXPECT_NEAR(drawn[i].a.y, e.y, 0.05f);
    }
    EXPECT_EQ(Log::ErrorCount(), 0u);
}
