#pragma once
#include "platform/core/Reference.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ImDrawList;

namespace engine {

class Canvas;
class Material;
class Mesh;
class MeshRenderer;
class SceneObject;
class Texture2D;

// What the cameras draw for one world-space canvas: a mesh in the canvas's
// own space, one sub-mesh per texture in drawing order ("Unlit/Transparent",
// so it is blended over the scene and hidden by what is in front of it), on
// a mesh renderer that follows the canvas's pose and layer. The renderer
// lives on an object of a scene of its own that never runs, so the game's
// scene, its saves and its copies never see it. The mesh is only touched
// when what is drawn changes; a steady canvas allocates nothing. Owned by its
// canvas; main thread only.
class WorldCanvasSurface {
public:
    WorldCanvasSurface();
    ~WorldCanvasSurface();
    WorldCanvasSurface(const WorldCanvasSurface&) = delete;
    WorldCanvasSurface& operator=(const WorldCanvasSurface&) = delete;

    // Draws `canvas` into `list` (a scratch list of the current ImGui
    // context), turns the result into the mesh and places the renderer where
    // the canvas is. Fails soft: without a scene to live in it draws nothing.
    void Build(Canvas& canvas, ImDrawList& list);

    const Mesh* mesh() const { return mesh_.get(); }
    int graphics() const { return graphics_; }
    // The renderer the cameras draw (null until the first build).
    const MeshRenderer* renderer() const;

private:
    bool Prepare(Canvas& canvas);
    // True when the arrays differ from the mesh's.
    bool Changed() const;
    Material* MaterialFor(Texture2D* texture);

    Ref<SceneObject> holder_;
    bool acquired_ = false;
    std::shared_ptr<Mesh> mesh_;
    int graphics_ = 0;

    // This build's geometry, kept between builds.
    std::vector<Vector3> vertices_;
    std::vector<Color> colors_;
    std::vector<Vector2> uvs_;
    std::vector<std::vector<int>> subMeshes_; // the first subMeshCount_ are this build's
    int subMeshCount_ = 0;

    struct CachedMaterial {
        Texture2D* texture;
        std::shared_ptr<Material> material;
    };
    std::vector<CachedMaterial> materials_;
    std::vector<Material*> slots_;     // what the renderer draws with, per sub-mesh
    std::vector<Material*> wanted_;    // this build's
};

} // namespace engine
