#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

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

// An object at its parent's pose (as grouping objects are) takes its world
// matrix from the parent's without the product, and must still hold the bits
// the product gives: those of the parent, but 0 for -0, and the product's own
// NaNs for a parent that is not finite. Its children read through it.
TEST(Transform, AnObjectAtItsParentsPoseHasTheProductsMatrixToTheBit) {
    Engine engine;
    auto* parent = SceneObject::Create("parent");
    auto* group = SceneObject::Create("group");
    auto* leaf = SceneObject::Create("leaf");
    group->transform().SetParent(&parent->transform(), false);
    leaf->transform().SetParent(&group->transform(), false);
    leaf->transform().SetLocalPosition({0.3f, -0.7f, 1.9f});
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
        Vector3 groupPosition; // the group's own local position
    };
    const Case cases[] = {
        {"moved and turned", {1.5f, -2.0f, 7.25f}, Quaternion::Euler(10.0f, 33.0f, -71.0f), {1, 1, 1}, {}},
        {"half turn, mirrored", {0.0f, 0.0f, -3.0f}, Quaternion::Euler(0.0f, 180.0f, 0.0f), {-1.0f, 1.0f, 1.0f}, {}},
        {"quarter turns, scaled", {-4.0f, 0.5f, 0.0f}, Quaternion::Euler(90.0f, -90.0f, 180.0f), {2.0f, -0.5f, 3.0f},
         {}},
        // A half turn about x written with a -0 and mirrored: the matrix holds -0s.
        {"signed zeros", {2.0f, 0.0f, 0.0f}, Quaternion(1.0f, -0.0f, 0.0f, 0.0f), {-1.0f, 1.0f, 1.0f}, {}},
        {"not finite", {1.0f, 2.0f, 3.0f}, Quaternion::Euler(0.0f, 45.0f, 0.0f), {inf, 1.0f, 1.0f}, {}},
        {"group moved off its parent", {1.0f, 2.0f, 3.0f}, Quaternion::Euler(5.0f, 6.0f, 7.0f), {1, 1, 1},
         {0.0f, 1.0f, 0.0f}},
        {"group back on its parent", {1.0f, 2.0f, 3.0f}, Quaternion::Euler(5.0f, 6.0f, 7.0f), {1, 1, 1}, {}},
    };
    bool sawNegativeZero = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parent->transform().SetLocalPosition(c.position);
        parent->transform().SetLocalRotation(c.rotation);
        parent->transform().SetLocalScale(c.scale);
        group->transform().SetLocalPosition(c.groupPosition);
        const Matrix4x4& p = parent->transform().localToWorldMatrix();
        for (const auto& column : p.m)
            for (float e : column) sawNegativeZero |= e == 0.0f && std::signbit(e);
        const Transform& g = group->transform();
        const Matrix4x4 product = p * Matrix4x4::TRS(g.localPosition(), g.localRotation(), g.localScale());
        const Matrix4x4& derived = g.localToWorldMatrix();
        EXPECT_EQ(std::memcmp(&derived, &product, sizeof(Matrix4x4)), 0);
        const Matrix4x4 leafProduct = product * Matrix4x4::TRS(leaf->transform().localPosition(), Quaternion::Identity(),
                                                               Vector3::One());
        const Vector3 at = leaf->transform().position();
        const Vector3 expected{leafProduct.m[3][0], leafProduct.m[3][1], leafProduct.m[3][2]};
        EXPECT_EQ(std::memcmp(&at, &expected, sizeof(Vector3)), 0);
    }
    EXPECT_TRUE(sawNegativeZero); // the case that tells the entry from the product
}

// Reads of a chain reuse what each level derived before; after changes at any
// level, in any order of reads, they must give what a chain built anew gives.
TEST(Transform, ReadsAfterChangesAnywhereInAChainMatchAFreshChain) {
    Engine engine;
    struct Local {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    Local pose[3] = {{{1.0f, 2.0f, 3.0f}, Quaternion::Euler(10.0f, 20.0f, 30.0f), {1, 1, 1}},
                     {{}, Quaternion::Identity(), {1, 1, 1}}, // a group at its parent's pose
                     {{0.5f, -0.25f, 2.0f}, Quaternion::Euler(0.0f, 0.0f, 90.0f), {0.66f, 0.22f, 0.66f}}};
    auto build = [](const char* name, const Local (&p)[3], Transform* (&chain)[3]) {
        for (int i = 0; i < 3; ++i) {
            chain[i] = &SceneObject::Create(std::string(name) + std::to_string(i))->transform();
            if (i > 0) chain[i]->SetParent(chain[i - 1], false);
            chain[i]->SetLocalScale(p[i].scale);
            chain[i]->SetLocalPositionAndRotation(p[i].position, p[i].rotation);
        }
    };
    Transform* kept[3];
    build("kept", pose, kept);
    enum class Read { Position, Rotation, Matrix, WorldPose };
    struct Step {
        const char* name;
        int level; // changed
        Local to;
        Read first; // read of the deepest level right after the change
    };
    const Step steps[] = {
        {"root moved, position read", 0, {{4.0f, 0.0f, -1.0f}, Quaternion::Euler(0.0f, 45.0f, 0.0f), {1, 1, 1}}, Read::Position},
        {"root turned, rotation read", 0, {{4.0f, 0.0f, -1.0f}, Quaternion::Euler(5.0f, 50.0f, 0.0f), {1, 1, 1}}, Read::Rotation},
        {"group moved off, matrix read", 1, {{0.0f, 0.3f, 0.0f}, Quaternion::Identity(), {1, 1, 1}}, Read::Matrix},
        {"group turned, position read", 1, {{0.0f, 0.3f, 0.0f}, Quaternion::Euler(0.0f, 0.0f, 5.0f), {1, 1, 1}}, Read::Position},
        {"leaf moved, rotation read", 2, {{0.7f, -0.25f, 2.0f}, Quaternion::Euler(0.0f, 15.0f, 90.0f), {0.66f, 0.22f, 0.66f}}, Read::Rotation},
        {"group back on, position read", 1, {{}, Quaternion::Identity(), {1, 1, 1}}, Read::Position},
        {"root scaled, matrix read", 0, {{4.0f, 0.0f, -1.0f}, Quaternion::Euler(5.0f, 50.0f, 0.0f), {2, 1, -1}}, Read::Matrix},
        {"root moved, whole pose read", 0, {{-3.0f, 1.0f, 8.0f}, Quaternion::Euler(5.0f, 90.0f, 0.0f), {2, 1, -1}}, Read::WorldPose},
        {"leaf turned, whole pose read", 2, {{0.7f, -0.25f, 2.0f}, Quaternion::Euler(30.0f, 15.0f, 90.0f), {0.66f, 0.22f, 0.66f}}, Read::WorldPose},
    };
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        pose[s.level] = s.to;
        kept[s.level]->SetLocalScale(s.to.scale);
        kept[s.level]->SetLocalPositionAndRotation(s.to.position, s.to.rotation);
        switch (s.first) {
        case Read::Position: (void)kept[2]->position(); break;
        case Read::Rotation: (void)kept[2]->rotation(); break;
        case Read::Matrix: (void)kept[2]->localToWorldMatrix(); break;
        case Read::WorldPose: {
            Vector3 p, s;
            Quaternion q;
            kept[2]->GetWorldPose(p, q, s);
        } break;
        }
        Transform* fresh[3];
        build("fresh", pose, fresh);
        for (int i = 2; i >= 0; --i) {
            SCOPED_TRACE(i);
            Vector3 at, scale;
            Quaternion turn;
            kept[i]->GetWorldPose(at, turn, scale);
            EXPECT_TRUE(same(at, fresh[i]->position()));
            EXPECT_TRUE(same(turn, fresh[i]->rotation()));
            EXPECT_TRUE(same(scale, fresh[i]->lossyScale()));
            EXPECT_TRUE(same(kept[i]->position(), fresh[i]->position()));
            EXPECT_TRUE(same(kept[i]->rotation(), fresh[i]->rotation()));
            EXPECT_TRUE(same(kept[i]->localToWorldMatrix(), fresh[i]->localToWorldMatrix()));
            EXPECT_TRUE(same(kept[i]->up(), fresh[i]->up()));
        }
        Destroy(&fresh[0]->sceneObject());
    }
}
