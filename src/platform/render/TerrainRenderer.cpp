/*
 * Turns a terrain's height samples and layer weights into a mesh, up to two weight textures and
 * one material to draw with. Prepare() drives the work: it finds the Terrain, creates the mesh and
 * material the first time one is there, rebuilds geometry or weights when the data object or its
 * version numbers change, then pushes the layer settings. BuildMesh(), BuildWeights() and
 * SyncLayers() write into material_, so they depend on Prepare() having created it.
 */
#include "platform/render/TerrainRenderer.h"

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainData.h"
#include "platform/render/ComponentList.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/ProceduralTexture.h"
#include "platform/render/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
ComponentList<TerrainRenderer>& Renderers() {
    static ComponentList<TerrainRenderer> list;
    return list;
}

// An asset of this name wins over a built-in texture. If the asset exists but is not a Texture2D,
// the cast gives null and the built-in is not tried.
Texture2D* FindTexture(const std::string& name) {
    Texture2D::RegisterLoaders();
    if (Asset* a = Assets::TryLoad(name)) return dynamic_cast<Texture2D*>(a);
    return ProceduralTexture::Builtin(name);
}
} // namespace

void TerrainRenderer::Layer::Describe(FieldVisitor& v) {
    Visit(v, "color", color);
    Visit(v, "texture", texture);
    Visit(v, "tileSize", tileSize);
}

void TerrainRenderer::Describe(FieldVisitor& v) {
    Visit(v, "layers", layers);
    Visit(v, "castShadows", castShadows);
    Visit(v, "receiveShadows", receiveShadows);
    Visit(v, "glossiness", glossiness);
    // Freshly read layers must all be sent again: the emptied cache makes SyncLayers() refill it
    // with invalid entries, which also retries textures that were missing before.
    if (v.IsReading()) applied_.clear();
}

void TerrainRenderer::OnEnable() { Renderers().Add(this); }
void TerrainRenderer::OnDisable() { Renderers().Remove(this); }

const std::vector<TerrainRenderer*>& TerrainRenderer::enabledRenderers() { return Renderers().items(); }

// The cached reference is used only while it still points at a Terrain on this same object;
// otherwise the component is looked up again, and a null result is looked up on each call.
Terrain* TerrainRenderer::terrain() const {
    Terrain* t = terrain_.Get();
    if (!t || &t->sceneObject() != &sceneObject()) {
        t = GetComponent<Terrain>();
        terrain_.Reset(t);
    }
    return t;
}

Matrix4x4 TerrainRenderer::localToWorld() const { return Matrix4x4::Translate(transform().position()); }

// Scans every height sample on each call, so the cost grows with the heightmap. With samples from
// 0.25 to 0.5 and size.y 40, the box spans 10 to 20 above the corner.
Bounds TerrainRenderer::bounds() const {
    const Vector3 corner = transform().position();
    const Terrain* t = terrain();
    if (!t) return Bounds(corner, Vector3::Zero());
    const TerrainData& d = *t->terrainData();
    float lo = 1.0f, hi = 0.0f;
    for (float h : d.heights()) {
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    // With no samples the inverted start values 1 and 0 survive, and the box becomes flat at the
    // corner's height.
    if (lo > hi) lo = hi = 0.0f;
    Bounds b;
    b.SetMinMax(corner + Vector3(0.0f, lo * d.size().y, 0.0f), corner + Vector3(d.size().x, hi * d.size().y, d.size().z));
    return b;
}

bool TerrainRenderer::Prepare() {
    Terrain* t = terrain();
    if (!t) {
        if (!reportedNoTerrain_) {
            Log::Error("TerrainRenderer on " + sceneObject().name() + ": no Terrain on the object; nothing is drawn");
            reportedNoTerrain_ = true;
        }
        return false;
    }
    // Cleared on success, so losing the terrain later is reported once more.
    reportedNoTerrain_ = false;
    const std::shared_ptr<TerrainData>& d = t->terrainData();
    if (!material_) {
        material_ = std::make_shared<Material>("Terrain", sceneObject().name() + " (Terrain)");
        // draw_ holds a raw pointer, so it must be set again if material_ is ever replaced.
        draw_[0] = material_.get();
        mesh_ = std::make_shared<Mesh>(sceneObject().name() + " (Terrain)");
    }
    // Versions are comparable only within one data object: two objects may both be at version 3,
    // so a swap forces both rebuilds. Because data_ shares ownership, a new object cannot reuse
    // the old one's address and pass for it.
    const bool otherData = d != data_;
    if (otherData || d->version() != heightVersion_) {
        BuildMesh(*d);
        heightVersion_ = d->version();
    }
    if (otherData || d->alphamapVersion() != alphaVersion_) {
        BuildWeights(*d);
        alphaVersion_ = d->alphamapVersion();
    }
    if (otherData) data_ = d;
    SyncLayers();
    return true;
}

void TerrainRenderer::BuildMesh(const TerrainData& d) {
    const int res = d.heightmapResolution();
    const Vector3 size = d.size();
    // Huge heightmaps are drawn from a coarser grid laid on the same surface.
    const int cells = std::min(res - 1, MaxCellsPerSide);
    // 513 samples give 512 cells, one vertex per sample. 2049 samples are capped at 1024 cells,
    // and heights are then sampled by position. GetHeight() is scaled by size.y here while
    // SampleHeight() is used as it comes, so both branches must yield the same unit.
    const bool native = cells == res - 1;
    const int side = cells + 1;
    const float dx = size.x / static_cast<float>(cells), dz = size.z / static_cast<float>(cells);
    auto height = [&](int x, int z) {
        x = std::clamp(x, 0, cells);
        z = std::clamp(z, 0, cells);
        return native ? d.GetHeight(x, z) * size.y : d.SampleHeight(static_cast<float>(x) * dx, static_cast<float>(z) * dz);
    };

    std::vector<Vector3> vertices(static_cast<std::size_t>(side) * side);
    std::vector<Vector3> normals(vertices.size());
    std::vector<Vector2> uv(vertices.size());
    for (int z = 0; z < side; ++z) {
        for (int x = 0; x < side; ++x) {
            const std::size_t i = static_cast<std::size_t>(z) * side + x;
            vertices[i] = Vector3(static_cast<float>(x) * dx, height(x, z), static_cast<float>(z) * dz);
            uv[i] = Vector2(static_cast<float>(x) / static_cast<float>(cells), static_cast<float>(z) / static_cast<float>(cells));
            // Central differences (one-sided at the edges) give smooth shading across the cells.
            const int xl = std::max(x - 1, 0), xr = std::min(x + 1, cells);
            const int zd = std::max(z - 1, 0), zu = std::min(z + 1, cells);
            // A surface y = f(x, z) has the normal (-df/dx, 1, -df/dz). With dx 2 and neighbours
            // at heights 10 and 14, sx is 4 / (2 * 2) = 1, so the normal leans towards -x, away
            // from the rise.
            const float sx = (height(xr, z) - height(xl, z)) / (static_cast<float>(xr - xl) * dx);
            const float sz = (height(x, zu) - height(x, zd)) / (static_cast<float>(zu - zd) * dz);
            normals[i] = Vector3(-sx, 1.0f, -sz).Normalized();
        }
    }
    // Each cell is split along its (x+1, z) - (x, z+1) diagonal, as the collider
    // splits it, and wound clockwise seen from above.
    std::vector<int> indices(static_cast<std::size_t>(cells) * cells * 6);
    std::size_t k = 0;
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            // With side 3, the cell at x 1, z 0 has corners 1, 2, 4 and 5, giving triangles 1-4-2
            // and 5-2-4. They run along the shared edge in opposite directions, which keeps both
            // facing the same way.
            const int v00 = z * side + x, v10 = v00 + 1, v01 = v00 + side, v11 = v01 + 1;
            const int tri[6] = {v00, v01, v10, v11, v10, v01};
            for (int j : tri) indices[k++] = j;
        }
    }
    mesh_->Clear();
    mesh_->SetVertices(vertices);
    mesh_->SetNormals(normals);
    mesh_->SetUVs(uv);
    mesh_->SetTriangles(indices);

    // The extent is sent together with the mesh, so a new size takes effect only when the data's
    // version() changes or the data object is swapped.
    material_->SetFloat(Shader::TerrainIds().sizeX, size.x);
    material_->SetFloat(Shader::TerrainIds().sizeZ, size.z);
}

void TerrainRenderer::BuildWeights(const TerrainData& d) {
    const int w = d.alphamapWidth(), h = d.alphamapHeight(), layerCount = d.alphamapLayers();
    splatLayers_ = layerCount;
    if (layerCount > MaxLayers && !reportedLayerCount_) {
        Log::Error("TerrainRenderer on " + sceneObject().name() + ": the splat map has " + std::to_string(layerCount) +
                   " layers; the first " + std::to_string(MaxLayers) + " are drawn");
        reportedLayerCount_ = true;
    }
    const Shader::TerrainPropertyIds& ids = Shader::TerrainIds();
    // Texture k carries layers k * 4 to k * 4 + 3. Four layers fill only the first; a fifth brings
    // in the second.
    for (int k = 0; k < 2; ++k) {
        // Without weights for these layers, the material's missing texture reads as none painted.
        if (layerCount <= k * 4 || w < 1 || h < 1) {
            weights_[k].reset();
            material_->SetTexture(ids.control[k], std::shared_ptr<Texture2D>());
            continue;
        }
        // A texture of the right size is kept and refilled; the material is given it again below
        // in either case.
        if (!weights_[k] || weights_[k]->width() != w || weights_[k]->height() != h) {
            weights_[k] = std::make_shared<Texture2D>(w, h, sceneObject().name() + " splat " + std::to_string(k), Color::Clear());
            // Clamping keeps bilinear filtering at the terrain's border from mixing in weights
            // from the opposite edge.
            weights_[k]->filter = Texture2D::Filter::Bilinear;
            weights_[k]->wrap = Texture2D::Wrap::Clamp;
        }
        std::vector<std::uint8_t>& px = weights_[k]->mutablePixels();
        for (int z = 0; z < h; ++z)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = &px[(static_cast<std::size_t>(z) * w + x) * 4];
                for (int c = 0; c < 4; ++c) {
                    // Layer 6 lands in texture 1, channel 2. A weight of 0.5 becomes 127.5 and is
                    // stored as 128.
                    const float v = std::clamp(d.GetAlphamap(x, z, k * 4 + c), 0.0f, 1.0f);
                    p[c] = static_cast<std::uint8_t>(std::lround(v * 255.0f));
                }
            }
        weights_[k]->Apply();
        material_->SetTexture(ids.control[k], weights_[k]);
    }
}

void TerrainRenderer::SyncLayers() {
    const Shader::TerrainPropertyIds& ids = Shader::TerrainIds();
    // The unclamped value is remembered, so a setting of 3 is sent once as 1 and not again on
    // every call.
    if (appliedGlossiness_ != glossiness) {
        material_->SetFloat(Shader::GlossinessId(), std::clamp(glossiness, 0.0f, 1.0f));
        appliedGlossiness_ = glossiness;
    }
    if (applied_.size() != static_cast<std::size_t>(MaxLayers)) applied_.assign(static_cast<std::size_t>(MaxLayers), Applied());
    static const Layer unset;
    // Runs over all the slots, not just the described ones, so a layer removed from the list falls
    // back to the defaults.
    for (int i = 0; i < MaxLayers; ++i) {
        // A painted layer nobody described draws white rather than not at all.
        const Layer& l = i < static_cast<int>(layers.size()) ? layers[static_cast<std::size_t>(i)] : unset;
        Applied& a = applied_[static_cast<std::size_t>(i)];
        if (a.valid && a.color == l.color && a.tileSize == l.tileSize && a.texture == l.texture) continue;
        material_->SetColor(ids.layerColor[i], l.color);
        // Zero, negative, infinite or NaN sizes are replaced by 10 metres, the same as the field's
        // default.
        material_->SetFloat(ids.tileSize[i], l.tileSize > 0.0f && std::isfinite(l.tileSize) ? l.tileSize : 10.0f);
        if (!a.valid || a.texture != l.texture) {
            Texture2D* tex = l.texture.empty() ? nullptr : FindTexture(l.texture);
            if (!l.texture.empty() && !tex)
                Log::Error("TerrainRenderer on " + sceneObject().name() + ": texture \"" + l.texture + "\" of layer " +
                           std::to_string(i) + " is missing; the layer is drawn in its plain colour");
            material_->SetTexture(ids.splat[i], tex);
            // Remembered even when the lookup failed, so a missing texture is not searched for and
            // logged on every call. It is tried again once the name changes or the component is
            // read anew.
            a.texture = l.texture;
        }
        a.color = l.color;
        a.tileSize = l.tileSize;
        a.valid = true;
    }
    // splatLayers_ comes from the last BuildWeights(). Three splat layers with two described give
    // the warning; once all eight slots are described it stays silent, since further layers are
    // not drawn anyway.
    if (!reportedUndescribed_ && splatLayers_ > static_cast<int>(layers.size()) && static_cast<int>(layers.size()) < MaxLayers) {
        Log::Warning("TerrainRenderer on " + sceneObject().name() + ": the splat map has " + std::to_string(splatLayers_) +
                     " layers but " + std::to_string(layers.size()) + " are described; the others are drawn white");
        reportedUndescribed_ = true;
    }
}

} // namespace engine
