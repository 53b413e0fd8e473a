// Which entry of the ground materials a wheel stands on: by the material of the
// collider under it, or on a terrain by the texture layer at the wheel.
#include "WheelFixture.h"

#include <cmath>

namespace {

class WheelGroundTest : public WheelFixture {
protected:
    void ExpectGround(int wheel, int index) {
        SCOPED_TRACE(Wheel(wheel)->sceneObject().name());
        EXPECT_TRUE(Wheel(wheel)->isGrounded);
        EXPECT_EQ(Wheel(wheel)->groundIndex, index);
    }
    void ExpectGround(int index) {
        for (int i = 0; i < 4; ++i) ExpectGround(i, index);
    }
    static float Only(int layer, int k) { return k == layer ? 1.0f : 0.0f; }
};

} // namespace

TEST_F(WheelGroundTest, EachListedMaterialGivesItsEntryAndAnUnlistedOneTheDefault) {
    struct Case {
        const char* ground;
        int index;
    };
    const Case cases[] = {{"Asphalt", 0}, {"Grass", 1}, {"Sand", 2}, {"Gravel", 3}, {nullptr, 0}};
    std::vector<TORVA_CarController*> cars;
    float x = 0.0f;
    for (const Case& c : cases) {
        Slab(c.ground ? c.ground : "Plain", {x, 0.0f, 0.0f}, 8.0f, 8.0f, c.ground ? Material(c.ground) : nullptr);
        cars.push_back(Sedan({x, 0.3f, 0.0f}));
        x += 20.0f;
    }
    Frames(50);
    for (std::size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE(cases[i].ground ? cases[i].ground : "no material");
        car = cars[i];
        ExpectGround(cases[i].index);
    }
}

TEST_F(WheelGroundTest, AnAirborneWheelReadsTheDefaultAndItsSlipsDecayAtTenPerSecond) {
    Slab("Grass", {0.0f, 0.0f, 0.0f}, 8.0f, 8.0f, Material("Grass"));
    Sedan({0.0f, 0.3f, 0.0f});
    Frames(50);
    ExpectGround(1);

    car->transform().SetPosition({0.0f, 30.0f, 0.0f});
    car->Rigid()->SetVelocity(engine::Vector3::Zero());
    Frames(2);
    TORVA_WheelCollider& w = *Wheel(FL);
    ASSERT_FALSE(w.isGrounded);
    EXPECT_EQ(w.groundIndex, 0);
    w.wheelSlipAmountForward = 1.0f;
    w.wheelSlipAmountSideways = -1.0f;
    w.totalSlip = 1.0f;
    Frames(3);
    const float left = std::pow(1.0f - 10.0f * kFrame, 3.0f);
    EXPECT_NEAR(w.wheelSlipAmountForward, left, 1e-5f);
    EXPECT_NEAR(w.wheelSlipAmountSideways, -left, 1e-5f);
    EXPECT_NEAR(w.totalSlip, left, 1e-5f);
}

TEST_F(WheelGroundTest, OnATerrainTheLastWeightedLayerUnderTheWheelIsMapped) {
    // Texels are 4 m: the left half carries layers 0 and 2 together, the right half layer 1.
    FlatTerrain("Terrain", {0.0f, 0.0f, 0.0f}, 16.0f,
                [](int x, int, int k) { return x < 2 ? (k == 0 ? 0.6f : k == 2 ? 0.4f : 0.0f) : Only(1, k); },
                Material("Terrain"));
    Registry();
    Sedan({8.0f, 0.35f, 8.0f});
    Frames(50);
    ASSERT_TRUE(Registry()->terrainsInitialized);
    // The shipped map: layer 0 grass (1), layer 1 sand (2), layer 2 gravel (3).
    ExpectGround(FL, 3);
    ExpectGround(RL, 3);
    ExpectGround(FR, 2);
    ExpectGround(RR, 2);
}

TEST_F(WheelGroundTest, AWheelOnTheFarEdgeReadsTheLastSample) {
    // Only the last column of texels is gravel; one past it would be the next
    // row's first texel, which is grass.
    FlatTerrain("Terrain", {0.0f, 0.0f, 0.0f}, 16.0f, [](int x, int, int k) { return Only(x == 3 ? 2 : 0, k); },
                Material("Terrain"));
    Registry();
    // The right-hand wheels stand on the edge, their centres 5 cm past it.
    Sedan({16.05f - 0.78f, 0.35f, 6.0f});
    Frames(50);
    ASSERT_TRUE(Registry()->terrainsInitialized);
    ASSERT_GT(Wheel(FR)->transform().position().x, 16.0f);
    ExpectGround(FR, 3);
    ExpectGround(RR, 3);
    EXPECT_NE(dynamic_cast<engine::TerrainCollider*>(Wheel(FR)->wheelHit.collider), nullptr);
}

TEST_F(WheelGroundTest, TerrainsSharingAMaterialAreToldApartByTheColliderHit) {
    FlatTerrain("Grass terrain", {0.0f, 0.0f, 0.0f}, 16.0f, [](int, int, int k) { return Only(0, k); },
                Material("Terrain"));
    FlatTerrain("Gravel terrain", {40.0f, 0.0f, 0.0f}, 16.0f, [](int, int, int k) { return Only(2, k); },
                Material("Terrain"));
    Registry();
    TORVA_CarController* onGravel = Sedan({48.0f, 0.35f, 8.0f});
    TORVA_CarController* onGrass = Sedan({8.0f, 0.35f, 8.0f});
    Frames(50);
    ASSERT_TRUE(Registry()->terrainsInitialized);
    car = onGravel;
    ExpectGround(3);
    car = onGrass;
    ExpectGround(1);
}

TEST_F(WheelGroundTest, WhereNoLayerHasWeightTheWheelKeepsItsGround) {
    FlatTerrain("Bare terrain", {0.0f, 0.0f, 0.0f}, 16.0f, [](int, int, int) { return 0.0f; }, Material("Terrain"));
    Registry();
    Sedan({8.0f, 0.35f, 8.0f});
    Frames(50);
    ASSERT_TRUE(Registry()->terrainsInitialized);
    ExpectGround(0);
    // A ground index is an entry of the frictions, never a layer to map.
    Wheel(FL)->groundIndex = 2;
    Frames(5);
    ExpectGround(FL, 2);
    ExpectGround(FR, 0);
}
