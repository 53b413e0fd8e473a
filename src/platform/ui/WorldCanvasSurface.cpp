#include "platform/ui/WorldCanvasSurface.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture2D.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/CanvasTree.h"
#include "platform/ui/FontLibrary.h"

#include <imgui.h>

#include <cfloat>
#include <cstring>

namespace engine {
namespace {

// Stands for the font atlas in draw commands: text and flat colours sample it.
char g_atlasMark;
void* AtlasId() { return &g_atlasMark; }

// What every surface shares: the scene their renderers live in and the font
// atlas as a texture. Made with the first surface, gone with the last.
struct Shared {
    std::unique_ptr<Scene> scene;
    std::shared_ptr<Texture2D> atlas;
    std::uint32_t atlasGeneration = 0;
    int users = 0;
};
Shared* g_shared = nullptr;

Shared* Acquire() {
    if (!g_shared) {
        // A scene made while none is current would become the current one.
        if (!Scene::HasCurrent()) return nullptr;
        g_shared = new Shared();
        g_shared->scene = std::make_unique<Scene>();
    }
    ++g_shared->users;
    return g_shared;
}

void Release() {
    if (!g_shared || --g_shared->users > 0) return;
    delete g_shared;
    g_shared = nullptr;
}

// The atlas's pixels, again after each rebuild of the font atlas. ImGui's rows
// run top down with v = 0 at the top, and texture rows are stored from v = 0
// on, so they copy straight across.
Texture2D* Atlas() {
    Shared& s = *g_shared;
    FontLibrary& fonts = FontLibrary::Instance();
    if (s.atlas && s.atlasGeneration == fonts.generation()) return s.atlas.get();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    fonts.atlas()->GetTexDataAsRGBA32(&pixels, &w, &h);
    if (!pixels || w <= 0 || h <= 0) return nullptr;
    if (!s.atlas || s.atlas->width() != w || s.atlas->height() != h) {
        s.atlas = std::make_shared<Texture2D>(w, h, "UI font atlas");
        s.atlas->filter = Texture2D::Filter::Bilinear;
        s.atlas->wrap = Texture2D::Wrap::Clamp;
    }
    std::memcpy(s.atlas->mutablePixels().data(), pixels, static_cast<std::size_t>(w) * h * 4);
    s.atlas->Apply();
    s.atlasGeneration = fonts.generation();
    return s.atlas.get();
}

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

Color Unpack(ImU32 c) {
    constexpr float k = 1.0f / 255.0f;
    return Color(static_cast<float>((c >> IM_COL32_R_SHIFT) & 0xFF) * k, static_cast<float>((c >> IM_COL32_G_SHIFT) & 0xFF) * k,
                 static_cast<float>((c >> IM_COL32_B_SHIFT) & 0xFF) * k, static_cast<float>((c >> IM_COL32_A_SHIFT) & 0xFF) * k);
}

} // namespace

WorldCanvasSurface::WorldCanvasSurface() : mesh_(std::make_shared<Mesh>("World canvas")) { mesh_->MarkDynamic(); }

WorldCanvasSurface::~WorldCanvasSurface() {
    if (SceneObject* o = holder_.Get()) {
        Scene& scene = o->scene();
        scene.Destroy(o);
        scene.FlushDestroyed();
    }
    if (acquired_) Release();
}

const MeshRenderer* WorldCanvasSurface::renderer() const {
    const SceneObject* o = holder_.Get();
    return o ? o->GetComponent<MeshRenderer>() : nullptr;
}

bool WorldCanvasSurface::Prepare(Canvas& canvas) {
    if (holder_) return true;
    if (!acquired_) {
        if (!Acquire()) return false;
        acquired_ = true;
    }
    SceneObject* o = g_shared->scene->CreateObject(canvas.sceneObject().name() + " (world canvas)");
    o->AddComponent<MeshFilter>()->SetSharedMesh(mesh_);
    auto* r = o->AddComponent<MeshRenderer>();
    r->castShadows = false;
    r->receiveShadows = false;
    holder_.Reset(o);
    slots_.clear();
    return true;
}

Material* WorldCanvasSurface::MaterialFor(Texture2D* texture) {
    for (CachedMaterial& m : materials_) {
        if (m.texture != texture) continue;
        // A texture gone and another made at its address: point at the new one.
        if (m.material->mainTexture() != texture) m.material->SetMainTexture(texture);
        return m.material.get();
    }
    auto material = std::make_shared<Material>("Unlit/Transparent", "World canvas");
    material->SetMainTexture(texture);
    materials_.push_back({texture, material});
    return material.get();
}

bool WorldCanvasSurface::Changed() const {
    if (!SameBytes(vertices_, mesh_->vertices()) || !SameBytes(colors_, mesh_->colors()) || !SameBytes(uvs_, mesh_->uv()))
        return true;
    if (subMeshCount_ != mesh_->subMeshCount() && !(subMeshCount_ == 0 && mesh_->indexCount() == 0)) return true;
    for (int i = 0; i < subMeshCount_; ++i)
        if (!SameBytes(subMeshes_[static_cast<std::size_t>(i)], mesh_->GetTriangles(i))) return true;
    return false;
}

void WorldCanvasSurface::Build(Canvas& canvas, ImDrawList& list) {
    if (!Prepare(canvas)) return;
    Texture2D* atlas = Atlas();

    list._ResetForNewFrame();
    // Large panels may pass 65536 vertices; commands then carry a vertex offset.
    list.Flags |= ImDrawListFlags_AllowVtxOffset;
    list.PushClipRect(ImVec2(-FLT_MAX, -FLT_MAX), ImVec2(FLT_MAX, FLT_MAX));
    list.PushTextureID(AtlasId());
    // With no screen height the y flip only negates: vertices come out in the canvas's space, y down.
    CanvasRenderer renderer(&list, 0.0f, nullptr);
    renderer.SetWorldCanvas(canvas.transform().worldToLocalMatrix());
    graphics_ = CanvasTree::DrawWorld(canvas, renderer);

    vertices_.clear();
    colors_.clear();
    uvs_.clear();
    for (const ImDrawVert& v : list.VtxBuffer) {
        vertices_.emplace_back(v.pos.x, -v.pos.y, 0.0f);
        colors_.push_back(Unpack(v.col));
        uvs_.emplace_back(v.uv.x, v.uv.y);
    }
    // One sub-mesh per run of commands on one texture, in drawing order.
    subMeshCount_ = 0;
    wanted_.clear();
    Texture2D* current = nullptr;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.ElemCount == 0 || cmd.UserCallback) continue;
        Texture2D* texture = cmd.TextureId == AtlasId() ? atlas : static_cast<Texture2D*>(cmd.TextureId);
        if (!texture) continue;
        if (subMeshCount_ == 0 || texture != current) {
            if (static_cast<std::size_t>(subMeshCount_) == subMeshes_.size()) subMeshes_.emplace_back();
            subMeshes_[static_cast<std::size_t>(subMeshCount_)].clear();
            wanted_.push_back(MaterialFor(texture));
            ++subMeshCount_;
            current = texture;
        }
        std::vector<int>& indices = subMeshes_[static_cast<std::size_t>(subMeshCount_ - 1)];
        for (unsigned int k = 0; k < cmd.ElemCount; ++k)
            indices.push_back(static_cast<int>(list.IdxBuffer[static_cast<int>(cmd.IdxOffset + k)]) +
                              static_cast<int>(cmd.VtxOffset));
    }

    if (Changed()) {
        mesh_->Clear();
        mesh_->SetVertices(vertices_);
        mesh_->SetColors(colors_);
        mesh_->SetUVs(uvs_);
        mesh_->SetSubMeshCount(std::max(subMeshCount_, 1));
        for (int i = 0; i < subMeshCount_; ++i) mesh_->SetTriangles(subMeshes_[static_cast<std::size_t>(i)], i, i + 1 == subMeshCount_);
    }
    SceneObject* o = holder_.Get();
    auto* r = o->GetComponent<MeshRenderer>();
    if (wanted_ != slots_) {
        slots_ = wanted_;
        r->SetSharedMaterials(slots_);
    }

    // Where the canvas is now (its late step has run): the cameras draw it there.
    const Transform& t = canvas.transform();
    Transform& h = o->transform();
    if (!h.position().ExactlyEquals(t.position())) h.SetPosition(t.position());
    if (!h.rotation().ExactlyEquals(t.rotation())) h.SetRotation(t.rotation());
    const Vector3 scale = t.lossyScale();
    if (!h.localScale().ExactlyEquals(scale)) h.SetLocalScale(scale);
    if (o->layer() != canvas.sceneObject().layer()) o->SetLayer(canvas.sceneObject().layer());
}

} // namespace engine
