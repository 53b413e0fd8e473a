/*
 * Covers mesh data from three sides: what the renderer accepts, how the mesh stores its arrays,
 * and what the shape builders produce. The fixture draws single frames with a null renderer, which
 * needs no window, and reads batches and uploads from its statistics. Mesh setters accept
 * inconsistent arrays, because the check happens when the mesh is drawn; a faulty mesh then gives
 * no batch and one error line until it changes. The remaining tests work on the mesh directly,
 * without a renderer.
 */
#include "AllocationCounter.h"

#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/Renderer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;

namespace {

// Four corners of a unit square at z = 0, with two triangles that share the edge 1-2. The cross
// product of the edges points to -z, towards the fixture's camera at z = -3. Normals, colours and
// UVs are left unset, so a test can add one array of the wrong length and know that it is the only
// fault.
std::shared_ptr<Mesh> Quad(const std::string& name = "Quad") {
    auto m = std::make_shared<Mesh>(name);
    const std::vector<Vector3> v = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    const std::vector<int> idx = {0, 1, 2, 1, 3, 2};
    m->SetVertices(v);
    m->SetTriangles(idx);
    return m;
}

class MeshSubmission : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::ClearTail();
        renderer = Renderer::CreateNull();
        material = std::make_shared<Material>("Lit", "Grey");
        camera.position = Vector3(0.5f, 0.5f, -3);
    }
    void TearDown() override { Log::SetEcho(true); }

    // Draws one frame with `mesh`; returns the batches drawn.
    int Frame(const Mesh& mesh) {
        renderer->BeginFrame(320, 240);
        // This array has to live until the frame ends, because the draw is submitted first and
        // rendered by a later call.
        const Material* mats[1] = {material.get()};
        Renderer::MeshDraw d;
        d.mesh = &mesh;
        d.materials = mats;
        renderer->Submit(d);
        renderer->RenderCamera(camera);
        renderer->EndFrame();
        // The statistics describe the latest frame, not a running total, so they are read straight
        // after it.
        return renderer->stats().batches;
    }

    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<Material> material;
    Renderer::CameraDesc camera;
};

TEST_F(MeshSubmission, BadMeshesGetOneErrorLineAndAreNotDrawn) {
    struct Case {
        const char* name;
        std::function<void(Mesh&)> spoil;
        const char* fragment; // what the error line must say
    };
    // The quad has four vertices, so valid indices are 0..3 and 4 is the first one past the end.
    // In the last case two vertices remain while the old indices still reach 3, which is why the
    // message names the range 0..1.
    const Case cases[] = {
        {"index past the last vertex", [](Mesh& m) { m.SetTriangles(std::vector<int>{0, 1, 4}); }, "index 4"},
        {"negative index", [](Mesh& m) { m.SetTriangles(std::vector<int>{0, -1, 2}); }, "index -1"},
        {"partial triangle", [](Mesh& m) { m.SetTriangles(std::vector<int>{0, 1, 2, 1}); }, "not whole triangles"},
        {"too few normals", [](Mesh& m) { m.SetNormals(std::vector<Vector3>(3, Vector3::Back())); }, "3 normals for 4 vertices"},
        {"too many colours", [](Mesh& m) { m.SetColors(std::vector<Color>(5, Color::Red())); }, "5 colours for 4 vertices"},
        {"too few UVs", [](Mesh& m) { m.SetUVs(std::vector<Vector2>(1)); }, "1 UVs for 4 vertices"},
        {"too few tangents", [](Mesh& m) { m.SetTangents(std::vector<Tangent>(2)); }, "2 tangents for 4 vertices"},
        {"vertices shrunk under the indices", [](Mesh& m) { m.SetVertices(std::vector<Vector3>(2)); }, "outside 0..1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ClearTail();
        auto mesh = Quad(std::string("Bad ") + c.name);
        // The mesh is drawn while it is still good. That proves the zero below comes from the
        // damage, and that a mesh which passed once is checked again after a change.
        ASSERT_EQ(Frame(*mesh), 1);
        c.spoil(*mesh);
        EXPECT_EQ(Frame(*mesh), 0);
        // Nothing changed since the last frame, so the mesh is still refused but must not add a
        // second error line.
        EXPECT_EQ(Frame(*mesh), 0);
        EXPECT_EQ(Log::ErrorCount(), 1u);
        EXPECT_TRUE(Log::TailContains(mesh->name()));
        EXPECT_TRUE(Log::TailContains(c.fragment)) << Log::Tail().back().text;
    }
}

TEST_F(MeshSubmission, FixedMeshDrawsAgainAndANewFaultIsReportedAgain) {
    auto mesh = Quad();
    mesh->SetTriangles(std::vector<int>{0, 1, 9});
    EXPECT_EQ(Frame(*mesh), 0);
    // A valid index list clears the refusal. The single normal set next is a new fault on the same
    // mesh, so it earns its own line and brings the count to 2.
    mesh->SetTriangles(std::vector<int>{0, 1, 2});
    EXPECT_EQ(Frame(*mesh), 1);
    mesh->SetNormals(std::vector<Vector3>(1));
    EXPECT_EQ(Frame(*mesh), 0);
    EXPECT_EQ(Log::ErrorCount(), 2u);
}

TEST_F(MeshSubmission, ArraysSetInAnyOrderAreCheckedOnlyWhenDrawn) {
    // A rebuild that clears, then sets positions before triangles and colours last.
    auto mesh = Quad();
    mesh->Clear();
    // At this moment the mesh has no vertices, so each index is out of range. A check inside the
    // setter would report an error for a rebuild that ends up valid.
    mesh->SetTriangles(std::vector<int>{0, 1, 2, 1, 3, 2});
    mesh->SetVertices(std::vector<Vector3>{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
    mesh->SetColors(std::vector<Color>(4, Color::Black()));
    EXPECT_EQ(Frame(*mesh), 1);
    EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(MeshSubmission, UnchangedMeshIsUploadedOnce) {
    auto mesh = Quad();
    Frame(*mesh);
    EXPECT_EQ(renderer->stats().meshUploads, 1);
    Frame(*mesh);
    // The second frame reuses the data uploaded by the first. The count is 0 rather than 1 because
    // it starts afresh with the frame.
    EXPECT_EQ(renderer->stats().meshUploads, 0);
    mesh->SetUVs(std::vector<Vector2>(4));
    mesh->SetColors(std::vector<Color>(4));
    Frame(*mesh);
    EXPECT_EQ(renderer->stats().meshUploads, 1); // two changes, one refresh
}

TEST(Mesh, SetTrianglesOnAMissingSubMeshIsRefused) {
    Log::SetEcho(false);
    Log::ClearTail();
    auto mesh = Quad("TwoPart");
    // A new mesh has sub-mesh 0 only, so index 1 is refused and must not create a part or
    // overwrite the six indices already there. Once the count is raised to 2 the same call works,
    // giving 6 + 3 = 9 indices in total.
    mesh->SetTriangles(std::vector<int>{0, 1, 2}, 1);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    EXPECT_TRUE(Log::TailContains("TwoPart"));
    EXPECT_EQ(mesh->GetTriangles(0).size(), 6u);
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles(std::vector<int>{0, 1, 2}, 1);
    EXPECT_EQ(mesh->GetTriangles(1).size(), 3u);
    EXPECT_EQ(mesh->indexCount(), 9);
    Log::SetEcho(true);
}

TEST(Mesh, RebuildingAtTheSameSizeDoesNotAllocate) {
    auto mesh = std::make_shared<Mesh>("Skid");
    std::vector<Vector3> v(4096, Vector3(1, 2, 3));
    std::vector<Vector3> n(4096, Vector3::Up());
    std::vector<Color> c(4096, Color(0, 0, 0, 0.5f));
    std::vector<Vector2> uv(4096);
    // The index values do not matter here, since the mesh is not drawn; only the array length
    // affects memory.
    std::vector<int> idx(6144, 0);
    auto rebuild = [&] {
        mesh->Clear();
        mesh->SetVertices(v);
        mesh->SetNormals(n);
        mesh->SetTriangles(idx);
        mesh->SetColors(c);
        mesh->SetUVs(uv);
    };
    // The first rebuild may allocate, so it runs before counting starts. The five after it must
    // fit in the memory already held, which means Clear has to keep the capacity of its arrays.
    rebuild();
    testsupport::AllocationScope scope;
    for (int i = 0; i < 5; ++i) rebuild();
    EXPECT_EQ(scope.Allocations(), 0u);
}

TEST(Mesh, CloneIsIndependent) {
    auto a = MeshBuilder::Box();
    auto b = a->Clone();
    EXPECT_EQ(b->name(), "Box (Instance)");
    std::vector<Vector3> v = b->vertices();
    for (Vector3& p : v) p *= 2.0f;
    b->SetVertices(v);
    // Bounds are recalculated explicitly after the vertices are replaced. The clone grows to 2 on
    // each axis while the original must still report its size of 1.
    b->RecalculateBounds();
    EXPECT_EQ(a->bounds().Size(), Vector3::One());
    EXPECT_EQ(b->bounds().Size(), Vector3(2, 2, 2));
}

// Every builder's mesh is valid, its normals point outwards and agree with the
// winding (clockwise seen from outside), and its bounds are the asked size.
TEST(MeshBuilder, ShapesAreClosedOutwardAndSized) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Vector3 size;
        // Enables the facing-outwards check. For the flat plane the bounds centre lies in the
        // plane itself, so the dot product would be 0 and each triangle would count as wrong.
        bool convex;
    };
    const Case cases[] = {
        {"box", MeshBuilder::Box(Vector3(2, 1, 4)), Vector3(2, 1, 4), true},
        {"subdivided box", MeshBuilder::Box(Vector3(1, 1, 1), 8), Vector3(1, 1, 1), true},
        {"plane", MeshBuilder::Plane(Vector2(6, 3), 3, 2), Vector3(6, 0, 3), false},
        {"cylinder", MeshBuilder::Cylinder(0.5f, 2.0f, 16), Vector3(1, 2, 1), true},
        {"wheel (x axis)", MeshBuilder::Cylinder(0.35f, 0.25f, 24, true, MeshBuilder::Axis::X), Vector3(0.25f, 0.7f, 0.7f), true},
        {"sphere", MeshBuilder::Sphere(0.5f, 16, 12), Vector3(1, 1, 1), true},
        {"rounded body", MeshBuilder::RoundedBox(Vector3(1.8f, 1.2f, 4.2f), 0.3f, 12), Vector3(1.8f, 1.2f, 4.2f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh& m = *c.mesh;
        std::string error;
        EXPECT_TRUE(m.Validate(error)) << error;
        EXPECT_EQ(m.normals().size(), m.vertices().size());
        EXPECT_EQ(m.uv().size(), m.vertices().size());
        EXPECT_EQ(m.tangents().size(), m.vertices().size());
        EXPECT_NEAR(m.bounds().Size().x, c.size.x, 1e-3f);
        EXPECT_NEAR(m.bounds().Size().y, c.size.y, 1e-3f);
        EXPECT_NEAR(m.bounds().Size().z, c.size.z, 1e-3f);
        const auto& idx = m.GetTriangles(0);
        int wrong = 0, outward = 0;
        for (std::size_t i = 0; i < idx.size(); i += 3) {
            const Vector3& a = m.vertices()[idx[i]];
            const Vector3& b = m.vertices()[idx[i + 1]];
            const Vector3& d = m.vertices()[idx[i + 2]];
            const Vector3 face = Vector3::Cross(b - a, d - a);
            // A triangle with almost no area has no dependable direction. The limit is on the
            // squared length, so it skips cross products shorter than 1e-6.
            if (face.SqrMagnitude() < 1e-12f) continue;
            // The sum is not normalised, because only the sign of the dot product is used.
            const Vector3 n = m.normals()[idx[i]] + m.normals()[idx[i + 1]] + m.normals()[idx[i + 2]];
            if (Vector3::Dot(face, n) <= 0.0f) ++wrong;
            // Compares the face direction with the line from the bounds centre to the triangle's
            // centroid. On a convex shape the two must point the same way.
            if (c.convex && Vector3::Dot(face, (a + b + d) / 3.0f - m.bounds().center) <= 0.0f) ++outward;
        }
        EXPECT_EQ(wrong, 0) << "triangles wound against their normals";
        EXPECT_EQ(outward, 0) << "triangles facing inwards";
    }
}

TEST(MeshBuilder, RecalculatedNormalsOfABoxMatchItsFaces) {
    auto box = MeshBuilder::Box(Vector3(1, 2, 3), 2);
    const std::vector<Vector3> built = box->normals();
    box->RecalculateNormals();
    ASSERT_EQ(box->normals().size(), built.size());
    // A dot product of 0.999 allows about 2.6 degrees of difference. Averaging normals across the
    // box's edges would tilt them far more than that, so the faces must stay separate.
    for (std::size_t i = 0; i < built.size(); ++i) EXPECT_GT(Vector3::Dot(box->normals()[i], built[i]), 0.999f) << i;
}

TEST(MeshBuilder, BodyHasEnoughVerticesToDent) {
    auto body = MeshBuilder::RoundedBox(Vector3(1.8f, 1.2f, 4.2f), 0.25f, 16);
    // Sixteen subdivisions give 17 x 17 vertices on a side, and six sides make 1734.
    EXPECT_GE(body->vertexCount(), 6 * 17 * 17);
    EXPECT_TRUE(body->isReadable());
    // Every vertex sits on the rounded surface: within the box, and the corners cut.
    for (const Vector3& v : body->vertices()) ASSERT_TRUE(Bounds(Vector3::Zero(), Vector3(1.8f, 1.2f, 4.2f) * 1.0001f).Contains(v));
    // This is the sharp corner of the box, half of each size. Rounding must have pulled the
    // vertices away from it.
    EXPECT_FALSE(std::any_of(body->vertices().begin(), body->vertices().end(),
                             [](const Vector3& v) { return v == Vector3(0.9f, 0.6f, 2.1f); }));
}

} // namespace
