// CPU cost of a frame: 2,000 static meshes and 50 meshes rebuilt every frame
// (skidmark-sized), with a shadowed sun and a few lamps. Each case reports its
// draw calls; "Unbatched" gives every object its own material, the peer that
// shows what batching by material and mesh saves.
#include "platform/app/Window.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace engine;

namespace {

// At 50 props to a row this makes 40 rows, a field 147 m wide and 117 m deep.
constexpr int StaticCount = 2000;
constexpr int DynamicCount = 50;
// Each rebuilt mesh has 256 vertices and 384 indices, so a frame rewrites 3,200 quads across the
// 50 meshes.
constexpr int QuadsPerDynamic = 64;
// Shared by the hidden window, BeginFrame and Screen, so the target size agrees in every case.
constexpr int Width = 320, Height = 240;

// The same content for every case: meshes, materials, poses, the rebuild.
struct Content {
    std::vector<std::shared_ptr<Mesh>> shapes;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<std::shared_ptr<Material>> ownMaterials; // one per static object, for the unbatched peer
    std::vector<Matrix4x4> poses;
    std::vector<std::shared_ptr<Mesh>> dynamic;
    std::shared_ptr<Material> skid;
    // Scratch arrays shared by all the dynamic meshes. Rebuild writes only v; n, c and idx are
    // filled once in the constructor and handed over unchanged each frame.
    std::vector<Vector3> v;
    std::vector<Vector3> n;
    std::vector<Color> c;
    std::vector<int> idx;
    int frame = 0;

    Content() {
        shapes = {MeshBuilder::Box(), MeshBuilder::Box(Vector3(0.5f, 2, 0.5f)), MeshBuilder::Cylinder(0.4f, 1, 16),
                  MeshBuilder::Cylinder(0.35f, 0.25f, 20, true, MeshBuilder::Axis::X), MeshBuilder::Sphere(0.5f, 12, 8),
                  MeshBuilder::RoundedBox(Vector3(1.8f, 1.2f, 4.2f), 0.2f, 6), MeshBuilder::Plane(Vector2(2, 2), 2, 2),
                  MeshBuilder::Box(Vector3(3, 0.3f, 1))};
        for (int i = 0; i < 4; ++i) {
            auto m = std::make_shared<Material>("Lit", "Prop" + std::to_string(i));
            m->SetColor(Color(0.3f + 0.15f * i, 0.5f, 0.7f - 0.1f * i));
            materials.push_back(m);
        }
        for (int i = 0; i < StaticCount; ++i) {
            // The 50 here is the row length and has nothing to do with DynamicCount. For i = 51
            // the prop stands in column 1 of row 1, at x = -72, z = 3.
            const float x = static_cast<float>(i % 50) * 3.0f - 75.0f, z = static_cast<float>(i / 50) * 3.0f;
            poses.push_back(Matrix4x4::TRS(Vector3(x, 0.5f, z), Quaternion::Euler(0, static_cast<float>(i * 37 % 360), 0), Vector3::One()));
            // The clone comes from the same material the batched case uses for this i, so both
            // cases draw the same colours and differ only in how many material objects there are.
            ownMaterials.push_back(materials[static_cast<std::size_t>(i % 4)]->Clone());
        }
        skid = std::make_shared<Material>("Unlit/Transparent", "Skid");
        for (int i = 0; i < DynamicCount; ++i) {
            auto m = std::make_shared<Mesh>("Skid" + std::to_string(i));
            m->MarkDynamic();
            dynamic.push_back(m);
        }
        v.resize(QuadsPerDynamic * 4);
        n.assign(v.size(), Vector3::Up());
        c.assign(v.size(), Color(0, 0, 0, 0.6f));
        idx.resize(QuadsPerDynamic * 6);
        for (int q = 0; q < QuadsPerDynamic; ++q) {
            const int b = q * 4;
            // Corners b and b + 1 are the near edge, b + 2 and b + 3 the far one. This order makes
            // both triangles wind so that their right-handed normal points up, matching n. For q =
            // 1 the indices are 4, 6, 5 and 6, 7, 5.
            const int t[6] = {b, b + 2, b + 1, b + 2, b + 3, b + 1};
            for (int k = 0; k < 6; ++k) idx[static_cast<std::size_t>(q * 6 + k)] = t[k];
        }
        // Needs v at its full size and the dynamic meshes in place, so it comes last. It leaves
        // geometry in every mesh before first use, and the first timed rebuild is then frame 2.
        Rebuild();
    }

    // Every dynamic mesh gets new positions, as skidmarks do while driving.
    void Rebuild() {
        ++frame;
        for (int m = 0; m < DynamicCount; ++m) {
            const float x0 = static_cast<float>(m) * 2.0f - 50.0f;
            for (int q = 0; q < QuadsPerDynamic; ++q) {
                // The quads lie end to end, 0.3 m each, and the whole strip slides 1 cm per frame.
                // Frame 99 is shifted by 0.99 m and frame 100 starts again at 0, so the strips
                // never drift out of view.
                const float z = static_cast<float>(q) * 0.3f + static_cast<float>(frame % 100) * 0.01f;
                const std::size_t b = static_cast<std::size_t>(q) * 4;
                v[b] = Vector3(x0, 0.02f, z);
                v[b + 1] = Vector3(x0 + 0.25f, 0.02f, z);
                v[b + 2] = Vector3(x0, 0.02f, z + 0.3f);
                v[b + 3] = Vector3(x0 + 0.25f, 0.02f, z + 0.3f);
            }
            // v is refilled for the next mesh, so this one has to be given its data before the
            // loop moves on.
            Mesh& mesh = *dynamic[static_cast<std::size_t>(m)];
            mesh.Clear();
            mesh.SetVertices(v);
            mesh.SetNormals(n);
            mesh.SetTriangles(idx);
            mesh.SetColors(c);
        }
    }

    // Call between BeginFrame and RenderCamera, once per frame. The draws carry raw pointers into
    // this object, which therefore has to outlive the frame.
    void Submit(Renderer& r, bool batched) {
        for (int i = 0; i < StaticCount; ++i) {
            // With 8 shapes and 4 materials, i % 8 fixes i % 4, so the batched case has just 8
            // mesh and material pairs of 250 props each; prop 13 is shape 5 with material 1.
            // Changing either count changes how many pairs there are. Unbatched, all 2,000 pairs
            // differ.
            const Material* mat = batched ? materials[static_cast<std::size_t>(i % 4)].get() : ownMaterials[static_cast<std::size_t>(i)].get();
            const Material* mats[1] = {mat};
            Renderer::MeshDraw d;
            d.mesh = shapes[static_cast<std::size_t>(i % static_cast<int>(shapes.size()))].get();
            d.materials = mats;
            d.localToWorld = poses[static_cast<std::size_t>(i)];
            r.Submit(d);
        }
        for (const auto& m : dynamic) {
            const Material* mats[1] = {skid.get()};
            Renderer::MeshDraw d;
            d.mesh = m.get();
            d.materials = mats;
            // localToWorld keeps its default because Rebuild writes positions already placed in
            // the world.
            d.castShadows = false;
            r.Submit(d);
        }
        Renderer::LightDesc sun;
        sun.kind = LightKind::Directional;
        sun.direction = Vector3(-0.4f, -1, 0.3f).Normalized();
        sun.shadows = true;
        r.SubmitLight(sun);
        for (int i = 0; i < 6; ++i) {
            Renderer::LightDesc lamp;
            // Even lamps are points and odd ones spots, three of each, from x = -30 to x = 20.
            lamp.kind = i % 2 ? LightKind::Spot : LightKind::Point;
            lamp.position = Vector3(static_cast<float>(i) * 10 - 30, 2, 10);
            lamp.direction = Vector3(0, -0.3f, 1).Normalized();
            r.SubmitLight(lamp);
        }
    }
};

Renderer::CameraDesc ViewOverTheYard() {
    Renderer::CameraDesc cam;
    cam.position = Vector3(0, 25, -40);
    cam.rotation = Quaternion::LookRotation(Vector3(0, 0, 40) - cam.position);
    // The farthest props are about 176 m from the camera, so the far plane cuts none of them off.
    cam.lens.farClipPlane = 400;
    return cam;
}

// The window is opened on the first call only and kept until exit, so both GL cases share it. A
// failed open is remembered as null, and later calls return false without trying again.
bool EnsureGl() {
    static std::unique_ptr<Window> window = [] {
        const char* display = std::getenv("DISPLAY");
        // SDL reads this variable when video starts, so it has to be set before Open. A driver
        // already chosen in the environment is left alone.
        if ((!display || !*display) && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        auto w = std::make_unique<Window>();
        WindowSettings s;
        s.width = Width;
        s.height = Height;
        s.hidden = true;
        s.vsync = false;
        if (!w->Open(s)) w.reset();
        return w;
    }();
    return window != nullptr;
}

// Called once after the timed loop. The counters are plain values, not divided by the iteration
// count, so they show what stats() holds after the last frame.
void Report(benchmark::State& state, const Renderer& r) {
    const FrameStats& s = r.stats();
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["shadowDraws"] = s.shadowDrawCalls;
    state.counters["batches"] = s.batches;
    state.counters["instances"] = s.instances;
    state.counters["uploads"] = s.meshUploads;
}

void Frames(benchmark::State& state, Renderer& r, bool batched, bool finish) {
    // Built outside the loop, so creating meshes and materials is not timed; the rebuild inside it
    // is part of the frame's cost.
    Content content;
    const Renderer::CameraDesc cam = ViewOverTheYard();
    for (auto _ : state) {
        content.Rebuild();
        r.BeginFrame(Width, Height);
        content.Submit(r, batched);
        r.RenderCamera(cam);
        r.EndFrame();
        if (finish) r.device().Finish(); // the driver's work too, not just the queueing
    }
    Report(state, r);
}

void BM_Frame_Null_Batched(benchmark::State& state) {
    auto r = Renderer::CreateNull();
    Frames(state, *r, true, false);
}
void BM_Frame_Null_Unbatched(benchmark::State& state) {
    auto r = Renderer::CreateNull();
    Frames(state, *r, false, false);
}
void BM_Frame_Gl_Batched(benchmark::State& state) {
    // GL calls need a current context, so the window comes before the renderer. Skipping marks
    // only this case as failed and the rest still run.
    if (!EnsureGl()) return state.SkipWithError("no GL context");
    auto r = Renderer::CreateGl();
    if (!r) return state.SkipWithError("no GL renderer");
    Frames(state, *r, true, true);
}
void BM_Frame_Gl_Unbatched(benchmark::State& state) {
    if (!EnsureGl()) return state.SkipWithError("no GL context");
    auto r = Renderer::CreateGl();
    if (!r) return state.SkipWithError("no GL renderer");
    Frames(state, *r, false, true);
}

// The same scene as components: what the frame's render step adds in
// gathering renderers from the scene graph (null back end).
void BM_RenderSystem_Null(benchmark::State& state) {
    Content content;
    Engine run;
    auto r = Renderer::CreateNull();
    // system holds a raw pointer to the renderer, so r is declared first and destroyed after it.
    RenderSystem system(r.get());
    Screen::SetSize(Width, Height);
    for (int i = 0; i < StaticCount; ++i) {
        SceneObject* o = SceneObject::Create("Prop");
        // The translation sits in m[3], which is where x and z are read from.
        o->transform().SetPosition(Vector3(content.poses[static_cast<std::size_t>(i)].m[3][0], 0.5f,
                                           content.poses[static_cast<std::size_t>(i)].m[3][2]));
        o->AddComponent<MeshFilter>()->SetSharedMesh(content.shapes[static_cast<std::size_t>(i) % content.shapes.size()]);
        // Uses the shared materials, so the batched null case is the one to compare with.
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(content.materials[static_cast<std::size_t>(i % 4)]);
    }
    for (const auto& m : content.dynamic) {
        SceneObject* o = SceneObject::Create("Marks");
        o->AddComponent<MeshFilter>()->SetSharedMesh(m);
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(content.skid);
    }
    SceneObject* sun = SceneObject::Create("Sun");
    sun->transform().SetRotation(Quaternion::Euler(60, 20, 0));
    Light* l = sun->AddComponent<Light>();
    l->type = Light::Type::Directional;
    l->shadows = Light::Shadows::Soft;
    SceneObject* cam = SceneObject::Create("Camera");
    const Renderer::CameraDesc view = ViewOverTheYard();
    cam->transform().SetPositionAndRotation(view.position, view.rotation);
    // Only position and rotation are copied from view; this value has to be kept equal to the one
    // in ViewOverTheYard by hand.
    cam->AddComponent<Camera>()->farClipPlane = 400;
    for (auto _ : state) {
        content.Rebuild();
        system.OnRender();
    }
    Report(state, *r);
}

} // namespace

BENCHMARK(BM_Frame_Null_Batched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_Null_Unbatched)->Unit(benchmark::kMillisecond);
// Time spent waiting in Finish, or in driver threads, is not CPU time of this thread, so the GL
// cases are measured by the wall clock.
BENCHMARK(BM_Frame_Gl_Batched)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Frame_Gl_Unbatched)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderSystem_Null)->Unit(benchmark::kMillisecond);
