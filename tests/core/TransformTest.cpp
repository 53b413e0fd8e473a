#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Notes where its object stands whenever it is enabled or disabled.
class PoseProbe : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "PoseProbe"; }
    Vector3 seen;
    void OnEnable() override { seen = transform().position(); }
    void OnDisable() override { seen = transform().position(); }
};

} // namespace

TEST(Transform, WorldPoseThroughAScaledRotatedHierarchy) {
    Engine engine;
    auto* a = SceneObject::Create("a");
    auto* b = SceneObject::Create("b");
    b->transform().SetParent(&a->transform());
    a->transform().SetLocalPosition({1, 0, 0});
    a->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
    a->transform().SetLocalScale({2, 2, 2});
    b->transform().SetLocalPosition({0, 0, 1});
    // b sits 2 units along a's forward, which is world +x.
    EXPECT_TRUE(b->transform().position() == Vector3(3, 0, 0));
    EXPECT_TRUE(b->transform().forward() == Vector3(1, 0, 0));
    EXPECT_TRUE(a->transform().InverseTransformPoint({3, 0, 0}) == Vector3(0, 0, 1));
    // Writing the world pose of a child lands it there.
    b->transform().SetPosition({5, 1, 0});
    EXPECT_TRUE(b->transform().position() == Vector3(5, 1, 0));
    const auto before = b->transform().version();
    a->transform().SetLocalPosition({0, 0, 0});
    EXPECT_GT(b->transform().version(), before); // moving a parent moves the child
    EXPECT_TRUE(b->transform().up() == Vector3(0, 1, 0));
    EXPECT_TRUE(a->transform().right() == Vector3(0, 0, -1));
}

TEST(Transform, RefusesCyclesAndOutOfRangeLayers) {
    Engine engine;
    auto* a = SceneObject::Create("a");
    auto* b = SceneObject::Create("b");
    b->transform().SetParent(&a->transform());
    a->transform().SetParent(&b->transform());
    EXPECT_EQ(a->transform().parent(), nullptr);
    Log::SetEcho(false);
    a->SetLayer(40);
    Log::SetEcho(true);
    EXPECT_EQ(a->layer(), 0);
}

TEST(Transform, EnableStepsDuringAReparentSeeTheNewParent) {
    // The child's own pose is the latest change and its world matrix is cached
    // under the old parent when the move wakes (or puts to sleep) its components.
    struct Case {
        const char* name;
        bool fromActive, toActive;
    };
    for (const Case c : {Case{"woken by the move", false, true}, Case{"sent to sleep by the move", true, false}}) {
        SCOPED_TRACE(c.name);
        Engine engine;
        auto* from = SceneObject::Create("from");
        auto* to = SceneObject::Create("to");
        to->transform().SetLocalPosition({10, 0, 0});
        from->SetActive(c.fromActive);
        to->SetActive(c.toActive);
        auto* child = SceneObject::Create("child");
        child->transform().SetParent(&from->transform(), false);
        auto* probe = child->AddComponent<PoseProbe>();
        child->transform().SetLocalPosition({1, 0, 0});
        ASSERT_TRUE(child->transform().localToWorldMatrix().MultiplyPoint3x4(Vector3::Zero()) == Vector3(1, 0, 0));
        child->transform().SetParent(&to->transform(), false);
        EXPECT_TRUE(probe->seen == Vector3(11, 0, 0)) << probe->seen.x;
        EXPECT_TRUE(child->transform().position() == Vector3(11, 0, 0));
    }
}
