/*
 * Drives a headless engine frame by frame and judges the render step by the counters of the null
 * renderer: cameras, batches, instances, culled objects, lights, particles. The base fixture joins
 * engine, renderer and render system; a test builds its scene with the helpers, runs Frame, then
 * reads stats(). Those counters describe the latest frame, so a check has to follow the Frame it
 * is about. A second fixture adds a temporary asset folder, for objects built from JSON scene data
 * and the assets they name.
 */
#include "AllocationCounter.h"

#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SceneSerializer.h"
#include "platform/render/Camera.h"
#include "platform/render/LensFlare.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderBounds.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace engine;

namespace {

// A headless engine with the render step on the null back end.
class RenderScene : public ::testing::Test {
protected:
    // The order matters: the render system takes the renderer's raw pointer, and the engine takes
    // the system's, so each must exist before the next step uses it.
    void SetUp() override {
        Log::SetEcho(false);
        // Lines logged by an earlier test would otherwise still be there for a TailContains check.
        Log::ClearTail();
        engineRun = std::make_unique<Engine>();
        renderer = Renderer::CreateNull();
        system = std::make_unique<RenderSystem>(renderer.get());
        engineRun->AddSystem(system.get());
        // The projection test counts on this size: its centre is 320, 240.
        Screen::SetSize(640, 480);
        cube = MeshBuilder::Box();
        paint = std::make_shared<Material>("Lit", "Paint");
    }
    // Members are destroyed in reverse order of declaration, which would end the system and the
    // renderer before the engine. Taking the system out and resetting the engine here makes the
    // engine go first.
    void TearDown() override {
        engineRun->RemoveSystem(system.get());
        engineRun.reset();
        Log::SetEcho(true);
    }

    // Without a material of its own the object gets the fixture's paint, and its mesh is the
    // fixture's cube. Two such objects therefore share both and fall into one batch.
    SceneObject* Drawn(const std::string& name, const Vector3& at, std::shared_ptr<Material> m = nullptr) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().SetPosition(at);
        o->AddComponent<MeshFilter>()->SetSharedMesh(cube);
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(m ? m : paint);
        return o;
    }
    // The default tag makes the camera a candidate for Camera::Main(); pass another tag to keep it
    // out. The camera is not turned, so it looks along +z, and tests place it at a lower z than
    // what it should see.
    Camera* AddCamera(const std::string& name, const Vector3& at, float depth = 0, const std::string& tag = "MainCamera") {
        SceneObject* o = SceneObject::Create(name);
        o->SetTag(tag);
        o->transform().SetPosition(at);
        Camera* c = o->AddComponent<Camera>();
        c->depth = depth;
        return c;
    }
    // A fixed step of a sixtieth of a second, so 60 calls simulate one second whatever the speed
    // of the machine.
    void Frame() { engineRun->Frame(1.0f / 60.0f); }

    std::unique_ptr<Engine> engineRun;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<RenderSystem> system;
    std::shared_ptr<Mesh> cube;
    std::shared_ptr<Material> paint;
};

TEST_F(RenderScene, MainCameraIsTheFirstEnabledOneTaggedMainCamera) {
    EXPECT_EQ(Camera::Main(), nullptr);
    // Created before the others but not tagged, so being first is not enough to become the main
    // camera.
    Camera* side = AddCamera("Side", Vector3::Zero(), 0, "Untagged");
    Camera* first = AddCamera("First", Vector3::Zero());
    Camera* second = AddCamera("Second", Vector3::Zero());
    EXPECT_EQ(Camera::Main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    // Switching off the object counts the same as disabling the camera component, which the line
    // for the first camera did.
    second->sceneObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    first->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), first);
    // The result is checked after a frame has run, not straight after the call.
    Destroy(&first->sceneObject());
    Frame();
    EXPECT_EQ(Camera::Main(), nullptr);
    // The second camera is still on an inactive object and the first is destroyed, so the list
    // holds just the untagged one. It lists cameras in use, not those that exist.
    EXPECT_EQ(Camera::allCameras().size(), 1u);
    EXPECT_EQ(Camera::allCameras()[0], side);
}

TEST_F(RenderScene, CamerasDrawLowestDepthFirstAndDisabledOnesNot) {
    // Created in the order 5, -1, 2, 0, so a list in creation order would fail the check below.
    // The disabled one at depth 0 would have come between the world and the mirror.
    Camera* overlay = AddCamera("Overlay", Vector3::Zero(), 5);
    Camera* world = AddCamera("World", Vector3::Zero(), -1);
    Camera* mirror = AddCamera("Mirror", Vector3::Zero(), 2);
    Camera* off = AddCamera("Off", Vector3::Zero(), 0);
    off->SetEnabled(false);
    Frame();
    EXPECT_EQ(system->lastCameras(), (std::vector<Camera*>{world, mirror, overlay}));
    EXPECT_EQ(renderer->stats().cameras, 3);
}

TEST_F(RenderScene, FramesWithoutACameraLeaveNothingBehindForTheFirstCamera) {
    SceneObject* ahead = Drawn("Ahead", Vector3(0, 0, 5));
    SceneObject* moved = Drawn("Moved", Vector3(1, 0, 5));
    SceneObject* lamp = SceneObject::Create("Lamp");
    lamp->AddComponent<Light>()->type = Light::Type::Point;
    // Several frames without a camera give the render step the chance to use up change marks or
    // queue work that the first camera would then miss or see twice.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(renderer->stats().cameras, 0);
    EXPECT_EQ(renderer->stats().batches, 0);

    // Changed while nobody looked: the first camera sees the scene as it is now.
    moved->transform().SetPosition(Vector3(0, 0, -20));
    // The lamp moves as well, so its new position also has to survive until a camera looks.
    lamp->transform().SetPosition(Vector3(0, 1, 4));
    AddCamera("Cam", Vector3(0, 0, -10));
    Frame();
    EXPECT_EQ(renderer->stats().cameras, 1);
    // The camera at z = -10 looks along +z: the object at z = 5 is ahead of it, the one moved to z
    // = -20 is behind.
    EXPECT_EQ(renderer->stats().instances, 1);
    EXPECT_EQ(renderer->stats().culled, 1); // now behind the camera
    // Both objects share the cube, so one upload serves them. It happens in this frame, although
    // three frames have already run.
    EXPECT_EQ(renderer->stats().meshUploads, 1);
    EXPECT_EQ(renderer->stats().lights, 1);

    // And once it is gone, the renderers and the mesh still draw when it comes back.
    Camera* cam = Camera::Main();
    cam->SetEnabled(false);
    Frame();
    EXPECT_EQ(renderer->stats().cameras, 0);
    // Moved while the camera is off. With this object at z = -30 and the other still at z = -20,
    // both are behind the camera, hence no instance and two culled.
    ahead->transform().SetPosition(Vector3(0, 0, -30));
    cam->SetEnabled(true);
    Frame();
    EXPECT_EQ(renderer->stats().instances, 0);
    EXPECT_EQ(renderer->stats().culled, 2);
}

TEST_F(RenderScene, CameraRaysUseTheFrameSize) {
    Camera* c = AddCamera("Cam", Vector3(0, 1, -10));
    // Seen from the camera the target is 2 to the right, 0.5 up and 15 ahead, so its screen point
    // lies right of and above the centre.
    const Vector3 target(2, 1.5f, 5);
    const Vector3 s = c->WorldToScreenPoint(target);
    EXPECT_GT(s.x, 320.0f);
    EXPECT_GT(s.y, 240.0f);
    // The z of a screen point is the distance along the view direction: 5 - (-10) = 15.
    EXPECT_NEAR(s.z, 15.0f, 1e-4f);
    const Ray r = c->ScreenPointToRay(s);
    // The cross product of the ray's direction with the way from its origin to the target vanishes
    // when the target lies on the ray. This closes the loop from world to screen and back.
    EXPECT_LT(Vector3::Cross(r.direction, target - r.origin).Magnitude(), 1e-3f);
    const Vector3 vp = c->WorldToViewportPoint(target);
    // Viewport coordinates are the screen point divided by the frame size, here 640 by 480.
    EXPECT_NEAR(vp.x, s.x / 640.0f, 1e-5f);
    EXPECT_NEAR(vp.y, s.y / 480.0f, 1e-5f);
}

TEST_F(RenderScene, MaterialCopyOnFirstWriteTintsOneObjectOnly) {
    AddCamera("Cam", Vector3(0, 0, -10));
    SceneObject* a = Drawn("A", Vector3(-1, 0, 0));
    SceneObject* b = Drawn("B", Vector3(1, 0, 0));
    auto* ra = a->GetComponent<MeshRenderer>();
    auto* rb = b->GetComponent<MeshRenderer>();
    Frame();
    EXPECT_EQ(renderer->stats().batches, 1); // same mesh, same material: one instanced draw

    // The first call to material() makes the copy and puts it into the renderer's slot, which is
    // why sharedMaterial() returns the same pointer below.
    Material* own = rb->material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, paint.get());
    EXPECT_EQ(own->name(), "Paint (Instance)");
    EXPECT_EQ(rb->material(), own); // the copy is made once
    EXPECT_EQ(rb->sharedMaterial(), own);
    // Written to the copy alone: the paint stays white, and the first object still points at the
    // paint.
    own->SetColor(Color::Red());
    EXPECT_EQ(paint->color(), Color::White());
    EXPECT_EQ(ra->sharedMaterial(), paint.get());
    Frame();
    // The cube is still shared, but the two materials now differ, and one instanced draw cannot
    // serve both.
    EXPECT_EQ(renderer->stats().batches, 2);

    // Giving it a shared material again drops the copy.
    rb->SetSharedMaterial(paint);
    Frame();
    EXPECT_EQ(renderer->stats().batches, 1);
}

TEST_F(RenderScene, EveryMaterialSlotDrawsItsSubMesh) {
    AddCamera("Cam", Vector3(0, 0, -10));
    auto twoPart = MeshBuilder::Box()->Clone("TwoPart");
    // A copy of the index list, taken before the sub-meshes are set up, since sub-mesh 0 is about
    // to be overwritten with a part of it.
    const std::vector<int> all = twoPart->GetTriangles(0);
    twoPart->SetSubMeshCount(2);
    // The box has 12 triangles, 36 indices. The first 6 indices, two triangles, go to slot 0 and
    // the other 30, ten triangles, to slot 1.
    twoPart->SetTriangles(std::vector<int>(all.begin(), all.begin() + 6), 0);
    twoPart->SetTriangles(std::vector<int>(all.begin() + 6, all.end()), 1);
    SceneObject* o = SceneObject::Create("Body");
    o->AddComponent<MeshFilter>()->SetSharedMesh(twoPart);
    auto* r = o->AddComponent<MeshRenderer>();
    // SetSharedMaterials is given raw pointers, so this local keeps an owner of the material for
    // the length of the test.
    auto glass = std::make_shared<Material>("Unlit/Transparent", "Glass");
    r->SetSharedMaterials({paint.get(), glass.get()});
    Frame();
    // One batch per slot, and 2 + 10 = 12 triangles: nothing is drawn twice or left out.
    EXPECT_EQ(renderer->stats().batches, 2);
    EXPECT_EQ(renderer->stats().triangles, 12);
    // materials() replaces the slots with copies, which keep the shader of the material they came
    // from.
    std::vector<Material*> copies = r->materials();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[1]->shader().name(), "Unlit/Transparent");
    EXPECT_NE(copies[1], glass.get());
}

TEST_F(RenderScene, EachSlotGetsItsOwnCopyEvenWhenSlotsShareAMaterial) {
    auto threePart = MeshBuilder::Box()->Clone("ThreePart");
    const std::vector<int> all = threePart->GetTriangles(0);
    threePart->SetSubMeshCount(3);
    // The 36 indices are cut into three runs of 12, four triangles each; the last slot takes 24 up
    // to 36.
    for (int s = 0; s < 3; ++s)
        threePart->SetTriangles(std::vector<int>(all.begin() + s * 12, all.begin() + (s + 1) * 12), s);
    SceneObject* o = SceneObject::Create("Body");
    o->AddComponent<MeshFilter>()->SetSharedMesh(threePart);
    auto* r = o->AddComponent<MeshRenderer>();
    auto trim = std::make_shared<Material>("Lit", "Trim");
    // Slots 0 and 2 hold the same pointer. A copy remembered per material instead of per slot
    // would give both the same one, and the test would fail.
    r->SetSharedMaterials({paint.get(), trim.get(), paint.get()});

    // A painter collects this renderer's own copy of every slot that shows the paint.
    std::vector<Material*> painted;
    auto collect = [&] {
        // MaterialAt puts the copy into the slot it is asked for, so the list is read afresh for
        // each slot. A slot is compared before its own copy is made.
        for (int s = 0; s < r->materialCount(); ++s)
            if (r->sharedMaterials()[static_cast<std::size_t>(s)] == paint.get()) painted.push_back(r->MaterialAt(s));
    };
    collect();
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_NE(painted[0], painted[1]);
    EXPECT_NE(painted[0]->instanceId(), painted[1]->instanceId());
    EXPECT_EQ(r->MaterialAt(0), painted[0]); // asked again, the same copy
    EXPECT_EQ(r->MaterialAt(2), painted[1]);
    EXPECT_EQ(r->sharedMaterials()[1], trim.get()); // untouched slots stay shared
    collect();
    EXPECT_EQ(painted.size(), 2u); // a slot holding its copy no longer matches the paint

    // Colour and keyword are both tested, as a copy could share one of them with its source and
    // not the other.
    painted[0]->SetColor(Color::Red());
    painted[0]->EnableKeyword("_EMISSION");
    EXPECT_EQ(painted[1]->color(), Color::White());
    EXPECT_FALSE(painted[1]->IsKeywordEnabled("_EMISSION"));
    EXPECT_FALSE(paint->IsKeywordEnabled("_EMISSION"));
    EXPECT_EQ(paint->color(), Color::White());
    // The draw list follows the slot order and mixes copies with the untouched shared material.
    EXPECT_EQ(r->drawMaterials(), (std::vector<const Material*>{painted[0], trim.get(), painted[1]}));
    // Slots run from 0 to 2. An index past the end or below zero yields null rather than a copy.
    EXPECT_EQ(r->MaterialAt(3), nullptr);
    EXPECT_EQ(r->MaterialAt(-1), nullptr);
}

TEST_F(RenderScene, OwnMeshCopyLeavesTheSharedMeshAlone) {
    SceneObject* a = Drawn("A", Vector3::Zero());
    SceneObject* b = Drawn("B", Vector3::Zero());
    // mesh() works like material() on a renderer: the first call makes a copy for this filter,
    // later calls return the same one.
    Mesh* dented = b->GetComponent<MeshFilter>()->mesh();
    ASSERT_NE(dented, cube.get());
    EXPECT_EQ(b->GetComponent<MeshFilter>()->mesh(), dented);
    // The vertex list is copied out, changed and set back as a whole.
    std::vector<Vector3> v = dented->vertices();
    v[0] = Vector3(0, 0, -3);
    dented->SetVertices(v);
    EXPECT_EQ(a->GetComponent<MeshFilter>()->sharedMesh(), cube.get());
    EXPECT_NE(cube->vertices()[0], Vector3(0, 0, -3));
}

TEST_F(RenderScene, BoundsOfAnObjectCoverItsChildrenButNotParticlesOrInactiveParts) {
    SceneObject* car = Drawn("Car", Vector3(10, 0, 0));
    // The wheel inherits this scale without keeping its world placement, so both its size and its
    // offset are stretched.
    car->transform().SetLocalScale(Vector3(2, 1, 4));
    SceneObject* wheel = Drawn("Wheel", Vector3::Zero());
    wheel->transform().SetParent(&car->transform(), false);
    wheel->transform().SetLocalPosition(Vector3(0, 0, 1)); // 4 m forward in world after the scale
    SceneObject* spare = Drawn("Spare", Vector3(10, 30, 0));
    // With true the world position is kept, so the spare stays at y = 30 and would raise the box
    // clearly if it were counted.
    spare->transform().SetParent(&car->transform(), true);
    spare->SetActive(false);
    SceneObject* smoke = SceneObject::Create("Smoke");
    smoke->transform().SetParent(&car->transform(), false);
    smoke->transform().SetLocalPosition(Vector3(0, 20, 0));
    // The particles start near y = 20, far above the car, so a box that included them would show
    // it in its height.
    smoke->AddComponent<ParticleSystem>()->Emit(10);

    Bounds b;
    ASSERT_TRUE(RenderBounds::Of(*car, b));
    // The car covers z from -2 to 2 and the wheel, also 4 long and centred on 4, from 2 to 6.
    // Together that is -2 to 6: centre 2, length 8.
    EXPECT_EQ(b.center, Vector3(10, 0, 2));
    EXPECT_EQ(b.Size(), Vector3(2, 1, 8));
    // The last argument takes inactive parts in as well; the spare's top is at about 30.5.
    ASSERT_TRUE(RenderBounds::Of(*car, b, true));
    EXPECT_GT(b.Max().y, 29.0f);

    SceneObject* empty = SceneObject::Create("Empty");
    empty->transform().SetPosition(Vector3(1, 2, 3));
    // With nothing to measure the result is false, yet the box is still set, centred on the
    // object's position.
    EXPECT_FALSE(RenderBounds::Of(*empty, b));
    EXPECT_EQ(b.center, Vector3(1, 2, 3));
}

TEST_F(RenderScene, TurnedObjectHasAWiderWorldBox) {
    SceneObject* o = Drawn("Crate", Vector3::Zero());
    o->transform().SetRotation(Quaternion::Euler(0, 45, 0));
    const Bounds b = o->GetComponent<MeshRenderer>()->bounds();
    // A unit box turned by 45 degrees about y spans cos 45 + sin 45 = 1.414 along x, while its
    // height stays 1.
    EXPECT_NEAR(b.Size().x, std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(b.Size().y, 1.0f, 1e-4f);
}

TEST_F(RenderScene, OnlyWhatACameraSeesIsDrawn) {
    Camera* c = AddCamera("Cam", Vector3::Zero());
    Drawn("Ahead", Vector3(0, 0, 10));
    Drawn("Behind", Vector3(0, 0, -10));
    SceneObject* ui = Drawn("Hidden layer", Vector3(0, 0, 12));
    ui->SetLayer(5);
    // Clears bit 5, so the camera skips layer 5 and keeps the rest.
    c->cullingMask = ~(1 << 5);
    Frame();
    EXPECT_EQ(renderer->stats().instances, 1);
    // An object left out by the layer mask counts as culled, just like the one behind the camera.
    EXPECT_EQ(renderer->stats().culled, 2);
}

TEST_F(RenderScene, ManyObjectsBatchByMaterialAndMesh) {
    AddCamera("Cam", Vector3(0, 20, -60));
    auto other = std::make_shared<Material>("Lit", "Other");
    // A grid of 20 columns by 10 rows, 2 m apart; i / 20 is an integer division that gives the
    // row. The two materials alternate from object to object, so two batches mean that objects are
    // grouped, not just that equal neighbours are joined.
    for (int i = 0; i < 200; ++i) Drawn("Prop", Vector3(static_cast<float>(i % 20) * 2 - 20, 0, static_cast<float>(i / 20) * 2),
                                        i % 2 ? paint : other);
    Frame();
    EXPECT_EQ(renderer->stats().instances, 200);
    EXPECT_EQ(renderer->stats().batches, 2);
    EXPECT_EQ(renderer->stats().drawCalls, 3); // sky and two batches
}

TEST_F(RenderScene, SteadyFrameAllocatesNothing) {
    AddCamera("Cam", Vector3(0, 5, -30));
    for (int i = 0; i < 100; ++i) Drawn("Prop", Vector3(static_cast<float>(i % 10), 0, static_cast<float>(i / 10)));
    SceneObject* sun = SceneObject::Create("Sun");
    sun->transform().SetRotation(Quaternion::Euler(50, -30, 0));
    Light* l = sun->AddComponent<Light>();
    l->type = Light::Type::Directional;
    l->shadows = Light::Shadows::Soft;
    for (int i = 0; i < 4; ++i) {
        SceneObject* lamp = SceneObject::Create("Lamp");
        lamp->transform().SetPosition(Vector3(static_cast<float>(i) * 3, 2, 0));
        lamp->AddComponent<Light>()->type = i % 2 ? Light::Type::Spot : Light::Type::Point;
        lamp->AddComponent<LensFlare>();
    }
    SceneObject* dust = SceneObject::Create("Dust");
    auto* ps = dust->AddComponent<ParticleSystem>();
    ps->emission().rateOverTime = 100;
    // A skidmark-like mesh rebuilt every frame at the same size.
    SceneObject* marks = SceneObject::Create("Marks");
    auto skid = std::make_shared<Mesh>("Skid");
    // Set once before the first rebuild, as the mesh is refilled in each frame of both loops.
    skid->MarkDynamic();
    marks->AddComponent<MeshFilter>()->SetSharedMesh(skid);
    marks->AddComponent<MeshRenderer>()->SetSharedMaterial(paint);
    std::vector<Vector3> v(400);
    // The indices are all zero, so the triangles have no area. The test needs the load of 600
    // indices, not a picture.
    std::vector<int> idx(600, 0);
    // Refills v in place, captured by reference, so the lambda itself needs no new memory as long
    // as the sizes stay the same. Clear comes before the new vertices and triangles.
    auto rebuild = [&](int frame) {
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = Vector3(static_cast<float>(i) * 0.01f, 0, static_cast<float>(frame) * 0.01f);
        skid->Clear();
        skid->SetVertices(v);
        skid->SetTriangles(idx);
    };
    // Two seconds of warm-up let buffers and the particle count grow before counting starts. A
    // frame may allocate here without failing the test.
    for (int f = 0; f < 120; ++f) {
        rebuild(f);
        Frame();
    }
    testsupport::AllocationScope scope;
    for (int f = 0; f < 60; ++f) {
        rebuild(f);
        Frame();
    }
    EXPECT_EQ(scope.Allocations(), 0u);
    // These two checks show that shadows and particles were really at work, so that zero
    // allocations is not the result of drawing nothing.
    EXPECT_GT(renderer->stats().shadowDrawCalls, 0);
    EXPECT_GT(renderer->stats().particles, 0);
}

TEST_F(RenderScene, QualityLevelDecidesShadowsAndHowManyLampsLight) {
    AddCamera("Cam", Vector3(0, 5, -20));
    Drawn("Crate", Vector3::Zero());
    SceneObject* sun = SceneObject::Create("Sun");
    sun->transform().SetRotation(Quaternion::Euler(50, 0, 0));
    Light* l = sun->AddComponent<Light>();
    l->type = Light::Type::Directional;
    l->shadows = Light::Shadows::Hard;
    for (int i = 0; i < 20; ++i) {
        SceneObject* lamp = SceneObject::Create("Lamp");
        lamp->transform().SetPosition(Vector3(static_cast<float>(i) - 10, 1, 0));
        // Twenty lamps of rising brightness, more than the highest count expected below, so the
        // level sets the number and not the scene.
        lamp->AddComponent<Light>()->intensity = 1.0f + static_cast<float>(i);
    }
    // A quality level with what it should give: whether shadows are drawn, and the value of the
    // lights counter.
    struct Case { int level; bool shadows; int lights; };
    for (const Case& c : {Case{0, false, 2}, Case{3, true, 8}, Case{5, true, 16}}) {
        SCOPED_TRACE(QualitySettings::Levels()[static_cast<std::size_t>(c.level)].name);
        QualitySettings::SetQualityLevel(c.level);
        Frame();
        EXPECT_EQ(renderer->stats().shadowDrawCalls > 0, c.shadows);
        EXPECT_EQ(renderer->stats().lights, c.lights);
    }
    QualitySettings::SetQualityLevel(9);
    // The unknown level is refused with a log line, and the level from the last case, 5, stays in
    // force.
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 5);
    EXPECT_TRUE(Log::TailContains("level 9 does not exist"));
    // The quality level is shared by the whole process and this fixture's TearDown does not
    // restore it, so a test that changes it has to.
    QualitySettings::Reset();
}

TEST_F(RenderScene, LightRenderModeDecidesWhoTakesThePixelSlots) {
    AddCamera("Cam", Vector3(0, 5, -20));
    Drawn("Crate", Vector3::Zero());
    // Builds a lamp at the given x and returns the component, so that its mode can be changed
    // between frames.
    auto lamp = [](const char* name, float x, float intensity, Light::RenderMode mode) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().SetPosition(Vector3(x, 1, 0));
        Light* l = o->AddComponent<Light>();
        l->intensity = intensity;
        l->renderMode = mode;
        return l;
    };
    Light* headlight = lamp("Headlight", -2, 4, Light::RenderMode::Auto);
    Light* street = lamp("Street", 0, 3, Light::RenderMode::Auto);
    Light* flame = lamp("Flame", 2, 8, Light::RenderMode::ForceVertex);
    // One slot for three lamps, so that the choice between them becomes visible.
    QualitySettings::Mutable().maxLights = 1;
    Frame();
    // The brightest automatic lamp gets the one pixel slot; the flame, brighter
    // still, stays per vertex as asked; the other lamp is lit per vertex, not lost.
    EXPECT_EQ(renderer->stats().lights, 1);
    // The street lamp and the flame: a lamp without a slot moves to the other counter.
    EXPECT_EQ(renderer->stats().vertexLights, 2);

    street->renderMode = Light::RenderMode::ForcePixel;
    Frame();
    EXPECT_EQ(renderer->stats().lights, 1); // the forced lamp displaces the headlight
    EXPECT_EQ(renderer->stats().vertexLights, 2);
    headlight->renderMode = Light::RenderMode::ForcePixel;
    Frame();
    // Two lamps although the limit is still 1: the limit holds back automatic lamps, not forced
    // ones.
    EXPECT_EQ(renderer->stats().lights, 2); // forced lamps do not wait for a free slot
    EXPECT_EQ(renderer->stats().vertexLights, 1);
    flame->renderMode = Light::RenderMode::Auto;
    // Back on the default limit the three lamps fit, the flame included now that it is automatic.
    QualitySettings::Reset();
    Frame();
    EXPECT_EQ(renderer->stats().lights, 3);
    EXPECT_EQ(renderer->stats().vertexLights, 0);
}

TEST_F(RenderScene, CopiedObjectKeepsACodeMadeMeshAndMaterialAlive) {
    // The material is passed as a temporary, so after this line the renderer is what keeps it
    // alive.
    SceneObject* original = Drawn("Original", Vector3::Zero(), std::make_shared<Material>("Lit", "OnlyHere"));
    auto temp = MeshBuilder::Sphere(0.5f, 8, 6, "OnlyHereToo");
    original->GetComponent<MeshFilter>()->SetSharedMesh(temp);
    // Drops the test's own reference, which leaves the mesh to the filter.
    temp.reset();
    SceneObject* copy = SceneSerializer::Copy(*original, Scene::Current());
    ASSERT_NE(copy, nullptr);
    Destroy(original);
    // The copy is looked at after a frame, when the original is gone. If the copy held no owning
    // references of its own, its mesh and material would have gone with it.
    Frame();
    ASSERT_NE(copy->GetComponent<MeshFilter>()->sharedMesh(), nullptr);
    EXPECT_EQ(copy->GetComponent<MeshFilter>()->sharedMesh()->name(), "OnlyHereToo");
    ASSERT_NE(copy->GetComponent<MeshRenderer>()->sharedMaterial(), nullptr);
    EXPECT_EQ(copy->GetComponent<MeshRenderer>()->sharedMaterial()->name(), "OnlyHere");
}

} // namespace

namespace {

// Adds a temporary folder as the one asset root, with a red material and a mesh of a single
// triangle in it.
class RenderSceneData : public RenderScene {
protected:
    void SetUp() override {
        RenderScene::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() / ("torva_render_scene_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Assets::SetRoots({dir});
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before a test loads it.
        std::ofstream(dir / "Paint.json") << R"({"type": "Material", "colors": [{"name": "_Color", "value": {"r": 1, "g": 0, "b": 0, "a": 1}}]})";
        std::ofstream(dir / "Tri.json") << R"({"type": "Mesh", "vertices": [{"x": 0, "y": 0, "z": 0}, {"x": 0, "y": 1, "z": 0},
            {"x": 1, "y": 0, "z": 0}], "subMeshes": [[0, 1, 2]]})";
    }
    // The engine with its objects ends first, then the assets they used are unloaded, and the
    // folder goes last.
    void TearDown() override {
        RenderScene::TearDown();
        Assets::UnloadAll();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

TEST_F(RenderSceneData, ComponentsLoadTheirFieldsAndAssetsFromSceneData) {
    // Enum fields are plain numbers in the data. The checks below show their meaning: clearFlags 1
    // is a solid colour, lightType 0 a spot light, shadows 2 soft, simulationSpace 1 world.
    const auto entry = nlohmann::ordered_json::parse(R"({"name": "Rig", "tag": "MainCamera", "components": [
        {"type": "Camera", "fieldOfView": 45, "depth": 2, "rect": {"x": 0, "y": 0, "width": 0.5, "height": 1},
         "clearFlags": 1, "cullingMask": 3},
        {"type": "MeshFilter", "mesh": {"asset": "Tri"}},
        {"type": "MeshRenderer", "materials": [{"asset": "Paint"}], "castShadows": false},
        {"type": "Light", "lightType": 0, "intensity": 2.5, "spotAngle": 50, "range": 30, "shadows": 2},
        {"type": "LensFlare", "brightness": 0.4},
        {"type": "ParticleSystem", "main": {"maxParticles": 77, "simulationSpace": 1, "startLifetime": {"min": 1, "max": 2}},
         "emission": {"rateOverDistance": 3, "bursts": [{"time": 0.5, "count": 12}]}, "material": {"asset": "Paint"}}]})");
    SceneObject* o = SceneSerializer::BuildTree(Scene::Current(), entry, "test scene");
    ASSERT_NE(o, nullptr);
    // A field or asset that fails to load is expected to log an error; on failure the last line
    // logged is printed.
    EXPECT_EQ(Log::ErrorCount(), 0u) << (Log::Tail().empty() ? "" : Log::Tail().back().text);
    Camera* c = o->GetComponent<Camera>();
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->fieldOfView, 45);
    EXPECT_FLOAT_EQ(c->rect.width, 0.5f);
    EXPECT_EQ(c->clearFlags, ClearFlags::SolidColor);
    // The tag comes from the data too, and makes this the main camera.
    EXPECT_EQ(Camera::Main(), c);
    ASSERT_NE(o->GetComponent<MeshFilter>()->sharedMesh(), nullptr);
    EXPECT_EQ(o->GetComponent<MeshFilter>()->sharedMesh()->vertexCount(), 3);
    // The corners (0,0,0), (0,1,0) and (1,0,0) span 1 by 1 with no depth.
    EXPECT_EQ(o->GetComponent<MeshFilter>()->sharedMesh()->bounds().Size(), Vector3(1, 1, 0));
    ASSERT_NE(o->GetComponent<MeshRenderer>()->sharedMaterial(), nullptr);
    EXPECT_EQ(o->GetComponent<MeshRenderer>()->sharedMaterial()->color(), Color::Red());
    EXPECT_FALSE(o->GetComponent<MeshRenderer>()->castShadows);
    Light* l = o->GetComponent<Light>();
    EXPECT_EQ(l->type, Light::Type::Spot);
    EXPECT_EQ(l->shadows, Light::Shadows::Soft);
    EXPECT_FLOAT_EQ(l->spotAngle, 50);
    EXPECT_FLOAT_EQ(o->GetComponent<LensFlare>()->brightness, 0.4f);
    ParticleSystem* ps = o->GetComponent<ParticleSystem>();
    EXPECT_EQ(ps->main().maxParticles, 77);
    EXPECT_EQ(ps->main().simulationSpace, ParticleEmitter::SimulationSpace::World);
    ASSERT_EQ(ps->emission().bursts.size(), 1u);
    EXPECT_EQ(ps->emission().bursts[0].count, 12);
    EXPECT_NE(ps->material(), nullptr);
    EXPECT_TRUE(ps->isPlaying()); // plays on awake

    // Written out and read back, the tree is the same.
    const auto written = SceneSerializer::Write(*o);
    SceneObject* again = SceneSerializer::BuildTree(Scene::Current(), written, "round trip");
    ASSERT_NE(again, nullptr);
    // Compares two written forms with each other, not with the input, which leaves many fields
    // out.
    EXPECT_EQ(SceneSerializer::Write(*again), written);
}

TEST_F(RenderSceneData, AMeshMarkedUnreadableStaysSoInEveryCopy) {
    std::ofstream(dir / "Sealed.json") << R"({"type": "Mesh", "readable": false, "vertices": [{"x": 0, "y": 0, "z": 0},
        {"x": 0, "y": 1, "z": 0}, {"x": 1, "y": 0, "z": 0}], "subMeshes": [[0, 1, 2]]})";
    const auto entry = nlohmann::ordered_json::parse(R"({"name": "Body", "components": [
        {"type": "MeshFilter", "mesh": {"asset": "Sealed"}}, {"type": "MeshRenderer", "materials": [{"asset": "Paint"}]}]})");
    SceneObject* o = SceneSerializer::BuildTree(Scene::Current(), entry, "test scene");
    ASSERT_NE(o, nullptr);
    MeshFilter* f = o->GetComponent<MeshFilter>();
    ASSERT_NE(f->sharedMesh(), nullptr);
    EXPECT_FALSE(f->sharedMesh()->isReadable());
    // This mesh file says nothing about being readable, so it shows the default, and that the flag
    // belongs to one mesh.
    EXPECT_TRUE(Assets::Load<Mesh>("Tri")->isReadable());
    // The object's own copy (what damage would dent) keeps the flag, so it is refused the same way.
    Mesh* own = f->mesh();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, Assets::Find("Sealed"));
    EXPECT_FALSE(own->isReadable());
    // A copy of the object shares the sealed copy until it makes its own, also sealed.
    SceneObject* twin = SceneSerializer::Copy(*o, Scene::Current());
    ASSERT_NE(twin, nullptr);
    EXPECT_FALSE(twin->GetComponent<MeshFilter>()->mesh()->isReadable());
    // The twin was copied after the original had its own mesh, so it starts from that one and
    // still has to end up with a different pointer.
    EXPECT_NE(twin->GetComponent<MeshFilter>()->mesh(), own);
}

TEST_F(RenderScene, ParticleSystemsSimulateWithTheFrameAndClearWhenSwitchedOff) {
    AddCamera("Cam", Vector3(0, 0, -10));
    SceneObject* o = SceneObject::Create("Exhaust");
    ParticleSystem* ps = o->AddComponent<ParticleSystem>();
    ps->emission().rateOverTime = 60;
    // Both ends of the range are 5 seconds. That is longer than the one second simulated below, so
    // no particle dies before it is counted.
    ps->main().startLifetime = {5, 5};
    for (int i = 0; i < 60; ++i) Frame();
    // 60 per second over 60 frames of 1/60 s gives 60; the margin of 2 allows for rounding at
    // either end.
    EXPECT_NEAR(ps->particleCount(), 60, 2);
    EXPECT_EQ(renderer->stats().particles, ps->particleCount());
    EXPECT_EQ(renderer->stats().drawCalls, 2); // sky and one batch of quads
    o->SetActive(false);
    // Cleared at once, without a frame in between.
    EXPECT_EQ(ps->particleCount(), 0);
    Frame();
    EXPECT_EQ(renderer->stats().particles, 0);
    o->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    // With emission off, the five particles asked for by hand are the only ones, which also shows
    // that the old ones did not return.
    ps->emission().enabled = false;
    ps->Emit(5);
    Frame();
    EXPECT_EQ(ps->particleCount(), 5);
}

} // namespace
