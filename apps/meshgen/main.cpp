// torva-meshgen: writes the procedural meshes the scenes and templates name
// ("meshes/Box", "meshes/Ground", ...) as mesh assets into a folder.
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshBuilder.h"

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

const std::vector<Entry>& Catalog() {
    static const std::vector<Entry> entries = {
        {"Box", [] { return MeshBuilder::Box(Vector3::One()); }},
        {"Ground", [] { return MeshBuilder::Plane(Vector2(400, 400), 40, 40); }},
        {"Patch", [] { return MeshBuilder::Plane(Vector2(1, 1), 4, 4); }},
        {"Cylinder", [] { return MeshBuilder::Cylinder(0.5f, 1.0f, 32, true); }},
        {"Sphere", [] { return MeshBuilder::Sphere(0.5f, 32, 16); }},
        {"Wheel", [] { return MeshBuilder::Cylinder(0.5f, 1.0f, 40, true); }},
        {"RoundedBox", [] { return MeshBuilder::RoundedBox(Vector3::One(), 0.12f, 12); }},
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
