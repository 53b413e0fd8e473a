#pragma once
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

#include <memory>
#include <string>

namespace engine {

class Mesh;

// Procedural meshes, so cars, wheels and props need no downloaded models. All
// are centred on the origin, with normals, tangents and UVs, wound clockwise
// seen from outside, and readable (damage can dent them).
class MeshBuilder {
public:
    enum class Axis { X, Y, Z };

    // A box of `size` with every face cut into subdivisions x subdivisions quads (at least 1).
    static std::shared_ptr<Mesh> Box(const Vector3& size = Vector3::One(), int subdivisions = 1, std::string name = "Box");
    // A horizontal plane facing +y, size.x wide along x and size.y deep along z.
    static std::shared_ptr<Mesh> Plane(const Vector2& size = Vector2(10, 10), int xSegments = 1, int zSegments = 1,
                                       std::string name = "Plane");
    // A cylinder along `axis` (X for a wheel) with `segments` sides (at least 3) and optional caps.
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 1.0f, int segments = 24, bool caps = true,
                                          Axis axis = Axis::Y, std::string name = "Cylinder");
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int longitude = 24, int latitude = 16, std::string name = "Sphere");
    // A finely subdivided box with edges and corners rounded by `radius`: a car
    // body or a prop whose vertices dents can move. Radius 0 gives a sharp box.
    static std::shared_ptr<Mesh> RoundedBox(const Vector3& size, float radius, int subdivisions = 16,
                                            std::string name = "RoundedBox");
};

} // namespace engine
