// Collider shapes, flags, materials and the layer matrix in a real Bullet world.
#include "PhysicsFixture.h"

#include "platform/physics/TerrainData.h"

using namespace engine;

namespace {

// The low three bits of i choose the signs of x, y and z, so corner 5 is (half, -half, half). The
// indices rely on that numbering: two triangles for each of the six faces, wound so that their
// right-hand normals point outwards.
std::shared_ptr<MeshData> Cube(float half) {
    auto m = std::make_shared<MeshData>();
    for (int i = 0; i < 8; ++i)
        m->vertices.push_back({(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half});
    m->indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return m;
}

// A flat sheet of n by n cells centred on the origin, at the given height. It has (n + 1)^2
// vertices in rows along x: Grid(10, 1, 0) makes 121 vertices from -5 to 5 and 200 triangles.
std::shared_ptr<MeshData> Grid(int n, float cell, float height) {
    auto m = std::make_shared<MeshData>();
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            m->vertices.push_back({(static_cast<float>(x) - n * 0.5f) * cell, height, (static_cast<float>(z) - n * 0.5f) * cell});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // A row is n + 1 vertices long, so c and d lie one row on from a and b. With n = 10, z
            // = 1, x = 2 the four are 13, 14, 24 and 25. Both triangles are wound to face up.
            const int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            m->indices.insert(m->indices.end(), {a, c, b, b, c, d});
        }
    return m;
}

class ShapeTest : public PhysicsFixture {
protected:
    // The collider sits at the body's origin, so a pose read from the returned body gives the
    // height of the shape's origin, which is not its centre when the shape is offset.
    BodyId Drop(const ShapeDesc& shape, const Vector3& at) {
        BodyDesc b;
        const BodyId id = world().CreateBody(b, At(at));
        ColliderDesc c;
        c.shape = shape;
        world().CreateCollider(c, id, At({0, 0, 0}));
        return id;
    }
};

TEST_F(ShapeTest, EachShapeRestsAtItsOwnHeight) {
    struct Case {
        const char* name;
        ShapeDesc shape;
        float restY; // of the object's origin on a floor at 0
    };
    ShapeDesc box;
    box.size = {1, 2, 1};
    ShapeDesc sphere;
    sphere.type = ShapeType::Sphere;
    sphere.radius = 0.3f;
    ShapeDesc capsule;
    capsule.type = ShapeType::Capsule;
    capsule.radius = 0.25f;
    capsule.height = 1.0f;
    capsule.direction = 2; // lying along z
    ShapeDesc hull;
    hull.type = ShapeType::ConvexMesh;
    hull.mesh = Cube(0.5f);
    ShapeDesc scaled = box;
    scaled.scale = {2, 2, 2};
    ShapeDesc offset = sphere;
    offset.center = {0, 1, 0};
    // The rest height is the distance from origin to underside: half of 2 for the box, the radius
    // for the lying capsule, half of 2 * 2 for the scaled box. The offset sphere has its centre 1
    // m above the origin, so 0.3 - 1 = -0.7, below the floor.
    const Case cases[] = {{"box", box, 1.0f},      {"sphere", sphere, 0.3f}, {"capsule", capsule, 0.25f},
                          {"hull", hull, 0.5f},    {"scaled box", scaled, 2.0f}, {"offset sphere", offset, -0.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        CreateFloor(0.0f);
        const BodyId b = Drop(c.shape, {0, 4, 0});
        Simulate(4.0f);
        EXPECT_NEAR(world().GetBodyPose(b).position.y, c.restY, 0.03f);
    }
}

TEST_F(ShapeTest, ConcaveMeshAndTerrainCarryBodies) {
    ColliderDesc mesh;
    mesh.shape.type = ShapeType::ConcaveMesh;
    mesh.shape.mesh = Grid(10, 1.0f, 0.0f);
    world().CreateCollider(mesh, At({0, 1, 0}));
    auto terrain = std::make_shared<TerrainData>();
    terrain->SetSize({20, 4, 20});
    // Nine samples of 0.5 on a 3 by 3 grid, scaled by the 4 m height, make flat ground at 2 m.
    terrain->SetHeights(3, std::vector<float>(9, 0.5f));
    ColliderDesc t;
    t.shape.type = ShapeType::Terrain;
    t.shape.terrain = terrain;
    world().CreateCollider(t, At({20, 0, -10})); // corner; the surface is at 2 m
    ShapeDesc box;
    const BodyId onMesh = Drop(box, {0, 3, 0});
    const BodyId onTerrain = Drop(box, {30, 5, 0});
    Simulate(3.0f);
    EXPECT_NEAR(world().GetBodyPose(onMesh).position.y, 1.5f, 0.03f);
    EXPECT_NEAR(world().GetBodyPose(onTerrain).position.y, 2.5f, 0.03f);
}

TEST_F(ShapeTest, DegenerateShapesAreReportedOnceAndLeftDisabled) {
    struct Case {
        const char* name;
        ShapeDesc shape;
    };
    ShapeDesc flat;
    flat.type = ShapeType::ConvexMesh;
    auto plane = std::make_shared<MeshData>();
    // Four points in one plane enclose no volume, so there is no solid hull to build.
    plane->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    flat.mesh = plane;
    ShapeDesc empty;
    empty.type = ShapeType::ConcaveMesh;
    empty.mesh = std::make_shared<MeshData>();
    ShapeDesc badIndex;
    badIndex.type = ShapeType::ConcaveMesh;
    auto bi = std::make_shared<MeshData>(*Cube(1));
    bi->indices[4] = 99;
    badIndex.mesh = bi;
    ShapeDesc zeroArea;
    zeroArea.type = ShapeType::ConcaveMesh;
    auto za = std::make_shared<MeshData>();
    za->vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    za->indices = {0, 1, 2};
    zeroArea.mesh = za;
    ShapeDesc nanVertex = flat;
    auto nv = std::make_shared<MeshData>(*Cube(1));
    nv->vertices[3].y = NAN;
    nanVertex.mesh = nv;
    ShapeDesc badSphere;
    badSphere.type = ShapeType::Sphere;
    badSphere.radius = -1.0f;
    const Case cases[] = {{"flat hull", flat},           {"no vertices", empty},         {"index out of range", badIndex},
                          {"zero-area triangles", zeroArea}, {"NaN vertex", nanVertex}, {"negative radius", badSphere}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ClearTail();
        ColliderDesc d;
        d.shape = c.shape;
        const ColliderId id = world().CreateCollider(d, At({0, 0, 0}));
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_FALSE(world().IsColliderEnabled(id));
        QueryHit hit;
        // The ray goes down through the area of the flat sheet and of the cubes, so a shape left
        // active there would be hit.
        EXPECT_FALSE(world().Raycast({0.5f, 5, 0.5f}, Vector3::Down(), hit));
        world().DestroyCollider(id);
    }
}

TEST_F(ShapeTest, AConcaveMeshOnAMovingBodyBecomesItsHull) {
    CreateFloor(0.0f);
    BodyDesc b;
    const BodyId id = world().CreateBody(b, At({0, 3, 0}));
    ColliderDesc c;
    c.shape.type = ShapeType::ConcaveMesh;
    c.shape.mesh = Cube(0.5f);
    const ColliderId col = world().CreateCollider(c, id, At({0, 0, 0}));
    EXPECT_TRUE(Log::TailContains("convex hull"));
    EXPECT_TRUE(world().IsColliderEnabled(col));
    Simulate(3.0f);
    EXPECT_NEAR(world().GetBodyPose(id).position.y, 0.5f, 0.03f);
}

TEST_F(ShapeTest, TriggersAndDisabledCollidersDoNotBlock) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant == 0 ? "trigger floor" : "disabled floor");
        ResetWorld();
        const ColliderId floor = CreateFloor(0.0f);
        if (variant == 0)
            world().SetColliderTrigger(floor, true);
        else
            world().SetColliderEnabled(floor, false);
        const BodyId b = CreateBox({0, 2, 0});
        Simulate(1.0f);
        // After 1 s of free fall the box is near 2 - 4.9 = -2.9; a blocking floor would have held
        // it at 0.5.
        EXPECT_LT(world().GetBodyPose(b).position.y, -1.0f);
    }
}

TEST_F(ShapeTest, LayerMatrixAndIgnoredPairsLetBodiesPass) {
    const ColliderId floor = CreateFloor(0.0f);
    world().SetColliderLayer(floor, 9);
    ColliderId c1, c2, c3;
    // Three boxes over one floor: the first passes by its layer, the second by its ignored pair,
    // and the third has neither and shows that the floor still works.
    const BodyId onLayer = CreateBox({0, 2, 0}, {1, 1, 1}, 1.0f, &c1);
    const BodyId ignoredPair = CreateBox({3, 2, 0}, {1, 1, 1}, 1.0f, &c2);
    const BodyId normal = CreateBox({6, 2, 0}, {1, 1, 1}, 1.0f, &c3);
    world().SetColliderLayer(c1, 10);
    world().IgnoreLayerCollision(9, 10);
    world().IgnoreCollision(c2, floor);
    // Both rules are read back with their two arguments swapped, as neither has a direction.
    EXPECT_TRUE(world().GetIgnoreLayerCollision(10, 9));
    EXPECT_TRUE(world().GetIgnoreCollision(floor, c2));
    Simulate(1.0f);
    EXPECT_LT(world().GetBodyPose(onLayer).position.y, -1.0f);
    EXPECT_LT(world().GetBodyPose(ignoredPair).position.y, -1.0f);
    EXPECT_NEAR(world().GetBodyPose(normal).position.y, 0.5f, 0.03f);
    // Undone: the next box lands.
    world().IgnoreLayerCollision(9, 10, false);
    world().SetBodyPose(onLayer, At({0, 2, 0}));
    // The body was falling at nearly 10 m/s; from rest it drops the 1.5 m to the floor as a new
    // box would.
    world().SetVelocity(onLayer, {0, 0, 0});
    Simulate(1.5f);
    EXPECT_NEAR(world().GetBodyPose(onLayer).position.y, 0.5f, 0.03f);
}

TEST_F(ShapeTest, ExcludedLayersStopOneCollidersContactsOnly) {
    // A car body on layer 8 resting on the floor, and a door body that starts inside it.
    constexpr int kCar = 8;
    const ColliderId floor = CreateFloor(0.0f);
    ColliderId hull, doorSkin, lamp;
    const BodyId car = CreateBox({0, 0.5f, 0}, {2, 1, 4}, 100.0f, &hull);
    world().SetColliderLayer(hull, kCar);
    // Frozen, so contacts with the door move the door and not the car.
    world().SetConstraints(car, FreezeAll);
    // The door spans x 0.7 to 0.9 and y 0.2 to 1.0, inside the car's x -1 to 1 and y 0 to 1, with
    // 0.2 m left to fall to the floor.
    const BodyId door = CreateBox({0.8f, 0.6f, 0}, {0.2f, 0.8f, 1.0f}, 10.0f, &doorSkin);
    // A second collider of the door that does not exclude the car.
    ColliderDesc lampDesc;
    lampDesc.shape.size = {0.1f, 0.1f, 0.1f};
    lamp = world().CreateCollider(lampDesc, door, At({0, 0, 0.45f}));
    world().SetColliderExcludeLayers(doorSkin, 1u << kCar);
    // A pair may be reported in either order; Exit is left out because it marks the end of a
    // contact.
    auto touched = [&](ColliderId a, ColliderId b) {
        for (const ContactEvent& e : world().ContactEvents())
            if (e.phase != ContactPhase::Exit && ((e.colliderA == a && e.colliderB == b) || (e.colliderA == b && e.colliderB == a)))
                return true;
        return false;
    };
    bool skinOnHull = false, lampOnHull = false, skinOnFloor = false;
    // The flags latch over the whole run, since a contact may show up in some steps and not in
    // others.
    SimulateWhile(1.0f, [&](int) {
        skinOnHull = skinOnHull || touched(doorSkin, hull);
        lampOnHull = lampOnHull || touched(lamp, hull);
        skinOnFloor = skinOnFloor || touched(doorSkin, floor);
    });
    EXPECT_FALSE(skinOnHull);
    EXPECT_TRUE(lampOnHull);   // the body's other collider still meets the car
    EXPECT_TRUE(skinOnFloor);  // and the excluding one still meets everything else

    // Excluding the car from the lamp too: the door drops through the car onto the floor.
    world().SetColliderExcludeLayers(lamp, 1u << kCar);
    // Back to the start inside the car, now with neither collider of the door able to meet it.
    world().SetBodyPose(door, At({0.8f, 0.6f, 0}));
    world().SetVelocity(door, Vector3::Zero());
    Simulate(1.5f);
    EXPECT_NEAR(world().GetBodyPose(door).position.y, 0.4f, 0.05f); // on the floor, inside the car's box
    // The exclusion is the door's alone: a box on the car's layer elsewhere still lands on the floor,
    // and a box that excludes an unrelated layer still lands on the car.
    ColliderId other;
    const BodyId onCarLayer = CreateBox({5, 2, 0}, {1, 1, 1}, 1.0f, &other);
    world().SetColliderLayer(other, kCar);
    ColliderId unrelated;
    const BodyId onTop = CreateBox({-0.5f, 2, 0}, {0.5f, 0.5f, 0.5f}, 1.0f, &unrelated);
    world().SetColliderExcludeLayers(unrelated, 1u << 5);
    Simulate(1.5f);
    EXPECT_NEAR(world().GetBodyPose(onCarLayer).position.y, 0.5f, 0.03f);
    EXPECT_NEAR(world().GetBodyPose(onTop).position.y, 1.25f, 0.03f);

    // A static collider's own exclusion: the floor lets the car's layer through.
    world().SetColliderExcludeLayers(floor, 1u << kCar);
    // The box may have gone to sleep on the floor, and a sleeping body could stay there though the
    // floor no longer holds it.
    world().WakeUp(onCarLayer);
    Simulate(1.0f);
    EXPECT_LT(world().GetBodyPose(onCarLayer).position.y, -1.0f);
    EXPECT_NEAR(world().GetBodyPose(door).position.y, 0.4f, 0.05f); // layer 0 still rests on it
}

TEST_F(ShapeTest, WheelsPassThroughCollidersThatExcludeTheirLayer) {
    constexpr int kWheels = 11;
    for (bool excluded : {false, true}) {
        SCOPED_TRACE(excluded ? "bump excludes the wheel layer" : "bump collides");
        ResetWorld();
        CreateFloor(0.0f);
        // A 10 cm bump under the wheel.
        ColliderDesc bump;
        bump.shape.size = {1, 0.1f, 1};
        bump.excludeLayers = excluded ? 1u << kWheels : 0u;
        world().CreateCollider(bump, At({0, 0.05f, 0}));
        BodyDesc bd;
        bd.mass = 50.0f;
        const BodyId b = world().CreateBody(bd, At({0, 0.6f, 0}));
        world().SetConstraints(b, FreezeAll);
        WheelSettings w;
        // Radius and travel add up to 0.7 m, more than the 0.6 m from the body's origin to the
        // floor, so that ground can be found with or without the bump.
        w.radius = 0.3f;
        w.suspensionDistance = 0.4f;
        w.layer = kWheels;
        const WheelId wheel = world().CreateWheel(b, w);
        Simulate(0.2f);
        WheelGroundHit hit;
        ASSERT_TRUE(world().GetWheelGroundHit(wheel, hit));
        EXPECT_NEAR(hit.point.y, excluded ? 0.0f : 0.1f, 0.01f);
    }
}

TEST_F(ShapeTest, MaterialsCombineFrictionAndBounce) {
    struct Case {
        const char* name;
        float friction;
        PhysicMaterialCombine mode;
        bool slides;
    };
    // On a 30 degree slope a block slides when the combined friction is below tan(30) = 0.58.
    const Case cases[] = {{"ice", 0.0f, PhysicMaterialCombine::Average, true},
                          {"rubber", 1.0f, PhysicMaterialCombine::Average, false},
                          {"ice wins at minimum", 0.0f, PhysicMaterialCombine::Minimum, true},
                          {"grip wins at maximum", 0.0f, PhysicMaterialCombine::Maximum, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        PhysicMaterial slopeMat("Slope"), blockMat("Block");
        // The slope stays at 1 and the block varies. The average of 1 and 0 is 0.5, under 0.58, so
        // ice slides; the average of 1 and 1 holds. The block's own mode decides the last two
        // pairs: minimum gives 0, maximum gives 1.
        slopeMat.dynamicFriction = 1.0f;
        blockMat.dynamicFriction = c.friction;
        blockMat.frictionCombine = c.mode;
        const Quaternion q = Quaternion::AngleAxis(-30.0f, Vector3::Right());
        ColliderDesc s;
        s.shape.size = {20, 1, 20};
        s.material.Reset(&slopeMat);
        // Half the thickness below the origin along the tilted normal, which puts the top face
        // through the origin. The block starts half its size above on the same normal, already
        // lying flat on the slope.
        world().CreateCollider(s, At(q * Vector3(0, -0.5f, 0), q));
        BodyDesc bd;
        // A threshold of 0 is there to keep a slow block from being put to sleep, so that standing
        // still comes from friction.
        bd.sleepThreshold = 0.0f;
        const BodyId b = world().CreateBody(bd, At(q * Vector3(0, 0.5f, 0), q));
        ColliderDesc bc;
        bc.material.Reset(&blockMat);
        world().CreateCollider(bc, b, At({0, 0, 0}));
        Simulate(2.0f);
        const float moved = Vector3::Distance(world().GetBodyPose(b).position, q * Vector3(0, 0.5f, 0));
        if (c.slides) {
            const float mu = c.mode == PhysicMaterialCombine::Minimum ? 0.0f : 0.5f * (1.0f + c.friction);
            // a = g * (sin 30 - mu * cos 30). For mu 0.5 that is 0.66 m/s^2 and 1.3 m in 2 s; for
            // mu 0 it is 4.9 m/s^2 and 9.8 m, just short of the slab's edge 10 m from the middle.
            const float a = 9.81f * (0.5f - mu * 0.8660254f);
            EXPECT_NEAR(moved, 0.5f * a * 4.0f, 0.2f * 0.5f * a * 4.0f);
        } else {
            EXPECT_LT(moved, 0.05f);
        }
    }
    // Bounciness 1 against 1 keeps most of the drop height; 0 does not bounce.
    for (float bounce : {0.0f, 1.0f}) {
        SCOPED_TRACE(bounce);
        ResetWorld();
        PhysicMaterial m("Bouncy");
        m.bounciness = bounce;
        ColliderDesc f;
        f.shape.size = {20, 1, 20};
        f.material.Reset(&m);
        world().CreateCollider(f, At({0, -0.5f, 0}));
        BodyDesc bd;
        const BodyId b = world().CreateBody(bd, At({0, 3, 0}));
        ColliderDesc sc;
        sc.shape.type = ShapeType::Sphere;
        sc.shape.radius = 0.25f;
        sc.material.Reset(&m);
        world().CreateCollider(sc, b, At({0, 0, 0}));
        float top = 0.0f;
        bool landed = false;
        SimulateWhile(2.0f, [&](int) {
            const float y = world().GetBodyPose(b).position.y;
            // Heights before the first landing are left out, or the 3 m drop itself would count as
            // the bounce.
            if (y < 0.3f) landed = true;
            if (landed) top = std::max(top, y);
        });
        // A drop of 2.75 m takes about 0.75 s and a full rise back as long, so the top of the
        // bounce falls within the 2 s run.
        if (bounce > 0.0f)
            EXPECT_GT(top, 2.0f);
        else
            EXPECT_LT(top, 0.35f);
    }
}

} // namespace
