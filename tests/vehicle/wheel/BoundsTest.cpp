// Drawn size of an object and its children.
#include "WheelFixture.h"

#include "platform/math/Quaternion.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "vehicle/core/TORVA_GetBounds.h"

namespace {

// Builds small trees of box meshes in code and checks what TORVA_GetBounds reports for them: the
// centre, the largest extent and the biggest mesh. No frame is stepped, so the answers must follow
// directly from the transforms and meshes as just set.
class BoundsTest : public WheelFixture {
protected:
    // `size` holds full edge lengths, not half-sizes. The position is set after parenting, so it
    // is an offset from the parent, or a world position when `parent` is null.
    static engine::SceneObject* Drawn(const std::string& name, const engine::Vector3& size, engine::SceneObject* parent,
                                      const engine::Vector3& localPosition = {}) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        if (parent) o->transform().SetParent(&parent->transform(), false);
        o->transform().SetLocalPosition(localPosition);
        o->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::MeshBuilder::Box(size, 1, name));
        o->AddComponent<engine::MeshRenderer>();
        return o;
    }
};

} // namespace

TEST_F(BoundsTest, TheCentreCombinesEveryDrawnChild) {
    engine::SceneObject* root = engine::SceneObject::Create("Root");
    root->transform().SetPosition({10.0f, 0.0f, 0.0f});
    Drawn("A", {2.0f, 2.0f, 2.0f}, root, {-2.0f, 0.0f, 0.0f}); // spans x 7..9
    Drawn("B", {2.0f, 2.0f, 2.0f}, root, {4.0f, 1.0f, 0.0f});  // spans x 13..15
    const engine::Vector3 c = TORVA_GetBounds::GetBoundsCenter(root->transform());
    // Together the boxes span x 7..15 and y -1..2 (A covers -1..1, B 0..2), so the middle is (11,
    // 0.5, 0). The root at x = 10 draws nothing itself.
    EXPECT_NEAR(c.x, 11.0f, 1e-4f);
    EXPECT_NEAR(c.y, 0.5f, 1e-4f);
    EXPECT_NEAR(c.z, 0.0f, 1e-4f);
    // Nothing drawn: the world origin, not the object's position.
    engine::SceneObject* bare = engine::SceneObject::Create("Bare");
    bare->transform().SetPosition({3.0f, 4.0f, 5.0f});
    EXPECT_EQ(TORVA_GetBounds::GetBoundsCenter(bare->transform()), engine::Vector3::Zero());
    EXPECT_EQ(TORVA_GetBounds::MaxBoundsExtent(bare->transform()), 0.0f);
    // The result is null here, so a caller has to check it before use.
    EXPECT_EQ(TORVA_GetBounds::GetBiggestMesh(bare->transform()), nullptr);
}

TEST_F(BoundsTest, TheLargestExtentIsTheObjectsOwnWhateverItsTurn) {
    engine::SceneObject* wheel = Drawn("Wheel", {0.3f, 0.66f, 0.5f}, nullptr);
    // An extent is half an edge: the longest edge is the 0.66 height, giving 0.33.
    EXPECT_NEAR(TORVA_GetBounds::MaxBoundsExtent(wheel->transform()), 0.33f, 1e-5f);
    const engine::Quaternion turned = engine::Quaternion::Euler(0.0f, 45.0f, 0.0f);
    wheel->transform().SetRotation(turned);
    EXPECT_NEAR(TORVA_GetBounds::MaxBoundsExtent(wheel->transform()), 0.33f, 1e-5f);
    // The turn is given back.
    EXPECT_NEAR(engine::Quaternion::Angle(wheel->transform().rotation(), turned), 0.0f, 1e-3f);
}

TEST_F(BoundsTest, TheBiggestMeshWinsAndTheFirstOfEqualOnes) {
    engine::SceneObject* root = Drawn("Root", {1.0f, 1.0f, 1.0f}, nullptr);
    engine::SceneObject* first = Drawn("First", {2.0f, 1.0f, 1.0f}, root);
    Drawn("Second", {1.0f, 2.0f, 1.0f}, root);
    // Both children have a volume of 2 against the root's 1, so only their order separates them.
    EXPECT_EQ(TORVA_GetBounds::GetBiggestMesh(root->transform()), first->GetComponent<engine::MeshFilter>());
    // Volume 4, added last: a later child still wins when it is strictly bigger.
    engine::SceneObject* larger = Drawn("Larger", {2.0f, 2.0f, 1.0f}, root);
    EXPECT_EQ(TORVA_GetBounds::GetBiggestMesh(root->transform()), larger->GetComponent<engine::MeshFilter>());
}
