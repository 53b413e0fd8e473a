// torva-meshgen: writes the procedural meshes the scenes and templates name
// ("meshes/Box", "meshes/Ground", ...) as mesh assets into a folder.
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::MeshBuilder;
using engine::Vector2;
using engine::Vector3;

struct Entry {
    const char* name;
    std::function<std::shared_ptr<engine::Mesh>()> make;
};

// Smooth step from 0 at `a` to 1 at `b`.
float Ramp(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A four-door saloon, 4.6 m long, 1.8 m wide and 1.4 m tall, nose along +z:
// a finely cut rounded box whose upper half is pulled down into a bonnet and a
// boot and drawn in at the sides into the cabin. Every panel keeps its dense
// grid of vertices, so a collision can dent it anywhere.
std::shared_ptr<engine::Mesh> SedanBody() {
    const Vector3 size(1.8f, 1.4f, 4.6f);
    std::shared_ptr<engine::Mesh> mesh = MeshBuilder::RoundedBox(size, 0.18f, 32, "SedanBody");
    const float beltline = -0.05f; // m above the mesh centre: top of the doors, bonnet and boot
    const float top = size.y * 0.5f;
    std::vector<Vector3> v = mesh->vertices();
    for (Vector3& p : v) {
        if (p.y <= beltline) continue;
        // Roof over the cabin, falling along the windscreen to the bonnet and
        // along the rear window to the boot.
        const float cabin = Ramp(1.45f, 0.55f, p.z) * Ramp(-1.75f, -0.95f, p.z);
        const float height = 0.12f + (top - beltline - 0.12f) * cabin;
        const float t = (p.y - beltline) / (top - beltline);
        p.y = beltline + t * height;
        // The glasshouse leans in towards the roof.
        p.x *= 1.0f - 0.16f * t * cabin;
    }
    mesh->SetVertices(v);
    mesh->RecalculateNormals();
    mesh->RecalculateTangents();
    mesh->RecalculateBounds();
    return mesh;
}

const std::vector<Entry>& Catalog() {
    static const std::vector<Entry> entries = {
        {"Box", [] { return MeshBuilder::Box(Vector3::One()); }},
        {"Ground", [] { return MeshBuilder::Plane(Vector2(400, 400), 40, 40); }},
        {"Patch", [] { return MeshBuilder::Plane(Vector2(1, 1), 4, 4); }},
        {"Cylinder", [] { return MeshBuilder::Cylinder(0.5f, 1.0f, 32, true); }},
        {"Sphere", [] { return MeshBuilder::Sphere(0.5f, 32, 16); }},
        {"Wheel", [] { return MeshBuilder::Cylinder(0.5f, 1.0f, 40, true); }},
        {"RoundedBox", [] { return MeshBuilder::RoundedBox(Vector3::One(), 0.12f, 12); }},
        {"SedanBody", SedanBody},
    };
    return entries;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: torva-meshgen OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path out = std::filesystem::path(argv[1]) / "meshes";
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    for (const Entry& e : Catalog()) {
        std::shared_ptr<engine::Mesh> mesh = e.make();
        nlohmann::ordered_json json{{"type", "Mesh"}};
        engine::JsonWriter writer(json);
        mesh->Describe(writer);
        const auto file = out / (std::string(e.name) + ".json");
        std::ofstream f(file, std::ios::binary);
        f << json.dump();
        if (!f) {
            std::fprintf(stderr, "torva-meshgen: cannot write %s\n", file.string().c_str());
            return 1;
        }
    }
    return 0;
}
