// Heightfield terrain placed by its corner, and its splat map.
#include "PhysicsFixture.h"

#include "platform/math/Random.h"
#include "platform/physics/TerrainData.h"

using namespace engine;

namespace {

// Checks terrain data both alone and through a collider in the fixture's world. Rays cast down at
// the collider must hit the height the data itself reports, while the splat map and refusal tests
// read back a bare data object, so a failure there points to the data and not to the physics.
class TerrainTest : public PhysicsFixture {
protected:
    // Heights are fractions of size.y, stored row by row with x running fastest. The wave stays
    // within 0.1 to 0.9, so clamping never flattens it; with a size.y of 8 the surface lies
    // between 0.8 and 7.2.
    std::shared_ptr<TerrainData> Hills(int res, const Vector3& size) {
        auto t = std::make_shared<TerrainData>();
        std::vector<float> h(static_cast<std::size_t>(res * res));
        for (int z = 0; z < res; ++z)
            for (int x = 0; x < res; ++x)
                h[static_cast<std::size_t>(z * res + x)] = 0.5f + 0.4f * std::sin(0.7f * static_cast<float>(x)) * std::cos(0.5f * static_cast<float>(z));
        EXPECT_TRUE(t->SetSize(size));
        EXPECT_TRUE(t->SetHeights(res, h));
        return t;
    }
};

TEST_F(TerrainTest, TheColliderSurfaceIsWhereTheDataSaysFromItsCorner) {
    const Vector3 corner(-30, 2, 10);
    auto data = Hills(17, {64, 8, 32});
    ColliderDesc d;
    d.shape.type = ShapeType::Terrain;
    d.shape.terrain = data;
    world().CreateCollider(d, At(corner));
    // A fixed seed repeats the same 50 points on every run.
    Random::InitState(7);
    for (int i = 0; i < 50; ++i) {
        const float lx = Random::Range(0.0f, 64.0f), lz = Random::Range(0.0f, 32.0f);
        QueryHit hit;
        // The ray starts at 50, above the highest possible surface at 2 + 8 = 10, and its length
        // of 100 reaches well below the corner.
        ASSERT_TRUE(world().Raycast({corner.x + lx, 50, corner.z + lz}, Vector3::Down(), hit, 100.0f));
        EXPECT_NEAR(hit.point.y, corner.y + data->SampleHeight(lx, lz), 1e-3f);
        EXPECT_NEAR(hit.point.x, corner.x + lx, 1e-3f);
    }
    QueryHit hit;
    EXPECT_FALSE(world().Raycast({corner.x - 1, 50, corner.z + 5}, Vector3::Down(), hit, 100.0f)); // off the near edge
    // One unit beyond the width of 64.
    EXPECT_FALSE(world().Raycast({corner.x + 65, 50, corner.z + 5}, Vector3::Down(), hit, 100.0f));
}

TEST_F(TerrainTest, SplatMapReadsWeightsAndClampsAtTheFarEdge) {
    TerrainData t;
    const int w = 4, h = 2, layers = 3;
    std::vector<float> weights(static_cast<std::size_t>(w * h * layers), 0.0f);
    // The layers of one texel lie together: (3, 1, 2) gives (1 * 4 + 3) * 3 + 2 = 23, the last of
    // 24 weights.
    auto at = [&](int x, int z, int k) -> float& { return weights[static_cast<std::size_t>((z * w + x) * layers + k)]; };
    at(0, 0, 0) = 1.0f;
    at(3, 1, 2) = 0.7f;
    at(3, 1, 0) = 0.3f;
    ASSERT_TRUE(t.SetAlphamaps(w, h, layers, weights));
    EXPECT_EQ(t.alphamapWidth(), 4);
    EXPECT_EQ(t.alphamapHeight(), 2);
    EXPECT_EQ(t.alphamapLayers(), 3);
    EXPECT_FLOAT_EQ(t.GetAlphamap(0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(t.GetAlphamap(3, 1, 2), 0.7f);
    // A wheel on the far edge computes x = width: it reads the last texel, not past the map.
    EXPECT_FLOAT_EQ(t.GetAlphamap(4, 2, 2), 0.7f);
    EXPECT_FLOAT_EQ(t.GetAlphamap(-1, -5, 0), 1.0f);
    EXPECT_FLOAT_EQ(t.GetAlphamap(0, 0, 3), 0.0f); // no such layer
}

TEST_F(TerrainTest, BadDataIsRefusedAndTheOldDataKept) {
    TerrainData t;
    ASSERT_TRUE(t.SetHeights(2, {0, 0.5f, 1, 0.25f}));
    const std::uint32_t v = t.version();
    // Two heights where 3 * 3 = 9 are needed.
    EXPECT_FALSE(t.SetHeights(3, {0, 1}));
    EXPECT_FALSE(t.SetHeights(2, {0, NAN, 1, 0}));
    EXPECT_FALSE(t.SetSize({0, 5, 10}));
    EXPECT_FALSE(t.SetSize({10, 5, INFINITY}));
    // Three weights where 2 * 2 * 2 = 8 are needed.
    EXPECT_FALSE(t.SetAlphamaps(2, 2, 2, {1, 0, 0}));
    // One error for each of the five refused calls.
    EXPECT_EQ(Log::ErrorCount(), 5u);
    EXPECT_EQ(t.version(), v);
    EXPECT_FLOAT_EQ(t.GetHeight(1, 0), 0.5f);
    ASSERT_TRUE(t.SetHeights(2, {-1, 2, 0.5f, 0.5f})); // out of range values are clamped
    EXPECT_FLOAT_EQ(t.GetHeight(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(t.GetHeight(1, 0), 1.0f);
}

} // namespace
