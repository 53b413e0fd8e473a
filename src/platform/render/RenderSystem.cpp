/*
 * Turns the live scene into one frame. OnRender opens the frame, lets Gather copy the enabled
 * components into the renderer's descriptors, draws the cameras by rising depth, closes the frame
 * and runs the overlays. The renderer is borrowed from the caller or from Renderer::Current(),
 * with a private null renderer as the fallback. Constructing the system also registers the
 * component and asset types that scenes name.
 */
#include "platform/render/RenderSystem.h"

#include "platform/core/Asset.h"
#include "platform/core/ComponentType.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/LensFlare.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/TerrainRenderer.h"
#include "platform/render/Texture2D.h"

#include <algorithm>

namespace engine {

// Renderer::Current() is read here once; a later change of the current renderer reaches this
// system only through SetRenderer.
RenderSystem::RenderSystem(Renderer* renderer) : renderer_(renderer ? renderer : Renderer::Current()) {
    if (!renderer_) {
        // ownNull_ keeps the fallback alive while renderer_ merely points at it, so renderer_ is
        // set whichever way the constructor goes.
        ownNull_ = Renderer::CreateNull();
        renderer_ = ownNull_.get();
    }
    RegisterTypes();
}

// Defined here, where Renderer is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
RenderSystem::~RenderSystem() = default;

void RenderSystem::SetRenderer(Renderer* renderer) {
    // Ignoring null lets OnRender use renderer_ without a check.
    if (!renderer) return;
    renderer_ = renderer;
    ownNull_.reset();
}

void RenderSystem::RegisterTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    ComponentTypes::Of<Camera>();
    ComponentTypes::Of<MeshFilter>();
    ComponentTypes::Of<MeshRenderer>();
    ComponentTypes::Of<Light>();
    ComponentTypes::Of<ParticleSystem>();
    ComponentTypes::Of<LensFlare>();
    ComponentTypes::Of<TerrainRenderer>();
    AssetTypes::Register<Material>();
    AssetTypes::Register<Mesh>();
    Texture2D::RegisterLoaders();
}

// Must run after BeginFrame, which empties the renderer's lists, and before the first camera,
// which reads them.
void RenderSystem::Gather(Renderer& r) {
    for (MeshRenderer* mr : MeshRenderer::enabledRenderers()) {
        const MeshFilter* f = mr->filter();
        const Mesh* mesh = f ? f->sharedMesh() : nullptr;
        if (!mesh) continue;
        const std::vector<const Material*>& mats = mr->drawMaterials();
        Renderer::MeshDraw d;
        d.mesh = mesh;
        d.materials = mats;
        d.localToWorld = mr->transform().localToWorldMatrix();
        d.layer = mr->sceneObject().layer();
        d.castShadows = mr->castShadows;
        d.receiveShadows = mr->receiveShadows;
        r.Submit(d);
    }
    for (TerrainRenderer* t : TerrainRenderer::enabledRenderers()) {
        // Prepare comes before mesh() is read, as it brings the mesh up to date; a terrain that
        // returns false is left out of the frame.
        if (!t->Prepare()) continue;
        Renderer::MeshDraw d;
        d.mesh = t->mesh();
        d.materials = t->drawMaterials();
        d.localToWorld = t->localToWorld();
        d.layer = t->sceneObject().layer();
        d.castShadows = t->castShadows;
        d.receiveShadows = t->receiveShadows;
        r.Submit(d);
    }
    for (Light* l : Light::enabledLights()) {
        Renderer::LightDesc d;
        // Whatever is neither Directional nor Spot becomes a point light; in the same way an
        // unmatched render mode below becomes Auto.
        d.kind = l->type == Light::Type::Directional ? LightKind::Directional
                 : l->type == Light::Type::Spot      ? LightKind::Spot
                                                     : LightKind::Point;
        d.position = l->transform().position();
        d.direction = l->transform().forward();
        d.color = l->color;
        d.intensity = l->intensity;
        d.range = l->range;
        d.spotAngle = l->spotAngle;
        d.shadows = l->shadows != Light::Shadows::None;
        d.shadowStrength = l->shadowStrength;
        d.renderMode = l->renderMode == Light::RenderMode::ForcePixel    ? LightRenderMode::Pixel
                       : l->renderMode == Light::RenderMode::ForceVertex ? LightRenderMode::Vertex
                                                                         : LightRenderMode::Auto;
        r.SubmitLight(d);
    }
    // The renderer keeps the emitter's address, not a copy, so the emitter must stay alive until
    // the last camera is drawn.
    for (ParticleSystem* p : ParticleSystem::enabledSystems())
        r.SubmitParticles(p->emitter(), p->material(), p->sceneObject().layer());
    for (LensFlare* f : LensFlare::enabledFlares()) {
        Renderer::FlareDesc d;
        // Position and direction are both filled in; the renderer picks one of them by
        // `directional`.
        d.position = f->transform().position();
        d.directional = f->directional;
        d.direction = f->transform().forward();
        d.color = f->color;
        d.brightness = f->brightness;
        r.SubmitFlare(d);
    }
}

void RenderSystem::OnRender() {
    Renderer& r = *renderer_;
    // Comes first because it drops earlier submissions and resets the frame's counters.
    r.BeginFrame(Screen::width(), Screen::height());
    // What is submitted is drawn once per camera and nowhere else, so a frame
    // without a camera (headless runs and benchmarks usually have none) draws
    // the same without it. Terrains still bring their meshes up to date: a
    // caller may read those.
    if (Camera::allCameras().empty()) {
        for (TerrainRenderer* t : TerrainRenderer::enabledRenderers()) t->Prepare();
    } else {
        Gather(r);
    }

    // A copy, so sorting leaves the camera registry alone. It stays behind for lastCameras(),
    // whose pointers hold only while those cameras live.
    order_.assign(Camera::allCameras().begin(), Camera::allCameras().end());
    // Insertion sort: stable, in place (stable_sort takes a buffer), and cameras are few.
    for (std::size_t i = 1; i < order_.size(); ++i) {
        Camera* c = order_[i];
        std::size_t j = i;
        // The strict comparison keeps cameras of equal depth in registry order. Depths 2, 0, 1
        // become 0, 2, 1 and then 0, 1, 2.
        for (; j > 0 && order_[j - 1]->depth > c->depth; --j) order_[j] = order_[j - 1];
        order_[j] = c;
    }
    for (Camera* c : order_) {
        Renderer::CameraDesc d;
        d.lens = c->lens();
        d.position = c->transform().position();
        d.rotation = c->transform().rotation();
        d.clear = c->clearFlags;
        d.background = c->backgroundColor;
        // Unsigned, so the renderer can shift it and test any bit; -1 becomes all 32 layers.
        d.cullingMask = static_cast<std::uint32_t>(c->cullingMask);
        r.RenderCamera(d);
    }
    r.EndFrame();
    // After EndFrame, so the overlays land on top of the finished picture, in the order they were
    // added.
    for (auto& draw : overlays_) draw();
}

} // namespace engine
