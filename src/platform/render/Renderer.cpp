/*
 * Collects a frame's submissions and turns them into one ViewPacket per camera for the device.
 * BeginFrame empties the lists and counters, the Submit calls fill the lists, RenderCamera culls,
 * sorts, batches, picks lights and draws, and EndFrame closes the frame. The submitted lists serve
 * all cameras of the frame, while the batches, instances and vertices are rebuilt for each camera
 * and back the packet's spans. Meshes, materials and emitters are kept by pointer, so they must
 * outlive the frame's last camera.
 */
#include "platform/render/Renderer.h"

#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleEmitter.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Screen.h"
#include "platform/render/null/NullRenderDevice.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
Renderer* g_current = nullptr;

// The strongest channel times the intensity, not below 0. It ranks lights; the colour sent to the
// shaders comes from Scaled.
float Brightness(const Color& c, float intensity) { return std::max(0.0f, c.MaxColorComponent() * intensity); }

// Alpha is left alone, since intensity concerns only the light's colour.
Color Scaled(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// The sign of the linear part's determinant: below zero the transform turns a
// clockwise triangle counter-clockwise.
bool Mirrors(const Matrix4x4& w) {
    // The first index of m is the column, so these are the transformed axes. A scale of (-1, 1, 1)
    // gives -1 and mirrors; (-1, -1, 1) gives 1, as it is just a half turn.
    const Vector3 c0(w.m[0][0], w.m[0][1], w.m[0][2]), c1(w.m[1][0], w.m[1][1], w.m[1][2]), c2(w.m[2][0], w.m[2][1], w.m[2][2]);
    return Vector3::Dot(c0, Vector3::Cross(c1, c2)) < 0.0f;
}
} // namespace

Renderer::Renderer(std::unique_ptr<RenderDevice> device) : device_(std::move(device)) {
    // A missing device becomes the null one, so the other methods use device_ unchecked.
    if (!device_) device_ = std::make_unique<NullRenderDevice>();
}

Renderer::~Renderer() {
    // Only its own registration is withdrawn; another renderer made current since then stays
    // current.
    if (g_current == this) g_current = nullptr;
}

std::unique_ptr<Renderer> Renderer::CreateNull() { return std::make_unique<Renderer>(std::make_unique<NullRenderDevice>()); }

Renderer* Renderer::Current() { return g_current; }
// Stores a plain pointer and takes no ownership.
void Renderer::SetCurrent(Renderer* renderer) { g_current = renderer; }

void Renderer::BeginFrame(int width, int height) {
    // A window of 0 x 0 pixels counts as 1 x 1, which keeps zero sizes out of the viewport
    // arithmetic.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    Screen::SetSize(width_, height_);
    items_.clear();
    lights_.clear();
    particleItems_.clear();
    flares_.clear();
    // Reset before the device begins its frame, so anything the device counts while beginning is
    // kept.
    device_->stats() = FrameStats();
    device_->BeginFrame(width_, height_, QualitySettings::Current());
    inFrame_ = true;
}

// Reports whether the mesh can be drawn on this device. It validates and uploads again only when
// the mesh's version or the device has changed, so calling it for each submission is cheap.
bool Renderer::Prepare(const Mesh& mesh) {
    Mesh::GpuState& g = mesh.gpu();
    if (g.device != device_->serial()) {
        // Another device's ids mean nothing here.
        g.device = device_->serial();
        g.id = 0;
        // Forces a new upload even though the mesh's version is unchanged.
        g.checked = false;
    }
    // A negative answer is remembered too, so a broken mesh is not validated again until its
    // version changes.
    if (g.checked && g.version == mesh.version()) return g.valid;
    std::string error;
    const bool valid = mesh.Validate(error);
    if (!valid) {
        // One message per run of failures: the flag is cleared when the mesh passes validation,
        // not when it merely changes.
        if (!g.errorReported) {
            Log::Error("Mesh " + mesh.name() + ": " + error + "; it is not drawn");
            g.errorReported = true;
        }
    } else {
        g.errorReported = false;
        device_->UploadMesh(mesh);
        ++device_->stats().meshUploads;
    }
    g.version = mesh.version();
    g.checked = true;
    // An id still 0 after the upload means the device holds no copy, so the mesh is skipped
    // although its data is valid.
    g.valid = valid && g.id != 0;
    return g.valid;
}

void Renderer::Submit(const MeshDraw& draw) {
    // Without materials no sub-mesh could be drawn, so the mesh is not even uploaded.
    if (!draw.mesh || draw.materials.empty()) return;
    const Mesh& mesh = *draw.mesh;
    if (!Prepare(mesh)) return;
    // The box of the whole mesh serves all its sub-meshes, so they are culled together.
    const Bounds worldBounds = draw.localToWorld.TransformBounds(mesh.bounds());
    const bool mirrored = Mirrors(draw.localToWorld);
    int first = 0;
    const int subMeshes = mesh.subMeshCount();
    for (int s = 0; s < subMeshes; ++s) {
        const int count = static_cast<int>(mesh.GetTriangles(s).size());
        const Material* material = s < static_cast<int>(draw.materials.size()) ? draw.materials[s] : nullptr;
        if (count > 0 && material) {
            items_.push_back(Item{&mesh, material, draw.localToWorld, worldBounds, mesh.gpu().id, first, count,
                                  draw.layer, material->renderQueue(), draw.castShadows, draw.receiveShadows, mirrored});
        }
        // Advances past skipped sub-meshes as well, because their indices still occupy the buffer:
        // after a first sub-mesh of 36 indices the second starts at 36, whether or not the first
        // had a material.
        first += count;
    }
}

void Renderer::SubmitLight(const LightDesc& light) {
    // Written as a negation so that NaN is dropped along with zero and negative values.
    if (!(light.intensity > 0.0f)) return;
    lights_.push_back(light);
}

void Renderer::SubmitParticles(const ParticleEmitter& emitter, const Material* material, int layer) {
    if (emitter.particleCount() == 0) return;
    particleItems_.push_back({&emitter, material, layer});
}

void Renderer::SubmitFlare(const FlareDesc& flare) {
    if (!(flare.brightness > 0.0f)) return;
    flares_.push_back(flare);
}

// The test receives the camera's position and the flare's world position, and returns true to hide
// the flare. An empty function turns the check off.
void Renderer::SetFlareOcclusionTest(std::function<bool(const Vector3&, const Vector3&)> test) { occluded_ = std::move(test); }

// Merges neighbours only, so `order` must already be sorted with equal items side by side.
// Matrices are appended to the shared instances_: from an empty array, A A B gives one batch of 2
// starting at 0 and one of 1 starting at 2.
void Renderer::BuildBatches(std::vector<std::uint32_t>& order, std::vector<DrawBatch>& out, bool forShadow) {
    // Same material and same sub-mesh in a row become one instanced draw.
    const std::size_t n = order.size();
    for (std::size_t i = 0; i < n;) {
        const Item& head = items_[order[i]];
        DrawBatch b;
        b.mesh = head.mesh;
        b.meshId = head.meshId;
        b.firstIndex = head.firstIndex;
        b.indexCount = head.indexCount;
        // In a shadow batch this is just the first item's material, as casters with different
        // materials are merged.
        b.material = head.material;
        b.receiveShadows = head.receiveShadows;
        b.mirrored = head.mirrored;
        // Read before the loop below appends, so it points at the batch's first matrix.
        b.firstInstance = static_cast<std::uint32_t>(instances_.size());
        std::size_t j = i;
        // Starts at the head itself, which always matches, so a batch holds at least one instance
        // and the outer loop moves on.
        for (; j < n; ++j) {
            const Item& it = items_[order[j]];
            if (it.meshId != head.meshId || it.firstIndex != head.firstIndex) break;
            // Shadow maps are drawn without culling, so winding does not split them.
            if (!forShadow && (it.material != head.material || it.receiveShadows != head.receiveShadows ||
                               it.mirrored != head.mirrored))
                break;
            instances_.push_back(it.world);
        }
        b.instanceCount = static_cast<std::uint32_t>(j - i);
        out.push_back(b);
        i = j;
    }
}

void Renderer::RenderCamera(const CameraDesc& camera) {
    // A camera drawn outside a frame opens one at the last size, which also empties the submitted
    // lists.
    if (!inFrame_) BeginFrame(width_, height_);
    const CameraMath::Lens lens = CameraMath::Sanitized(camera.lens);
    const CameraMath::PixelRect viewport = CameraMath::ToPixels(lens.rect, width_, height_);
    const float aspect = static_cast<float>(viewport.width) / static_cast<float>(viewport.height);

    ViewPacket view;
    view.view = CameraMath::ViewMatrix(camera.position, camera.rotation);
    view.projection = CameraMath::ProjectionMatrix(lens, aspect);
    // The view applies first: world to camera space, then to clip space.
    view.viewProjection = view.projection * view.view;
    view.cameraPosition = camera.position;
    view.viewport = viewport;
    view.clear = camera.clear;
    view.background = camera.background;
    view.sky = RenderSettings::sky();
    view.fog = RenderSettings::fog();
    view.ambient = RenderSettings::ambient();
    // Built from the combined matrix, so world boxes can be tested directly.
    const CameraMath::Frustum frustum = CameraMath::FrustumOf(view.viewProjection);

    // --- visibility ---
    opaqueOrder_.clear();
    transparentOrder_.clear();
    FrameStats& stats = device_->stats();
    for (std::uint32_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        // The mask keeps the shift within 0..31, as a larger one is undefined; layer 33 therefore
        // tests bit 1. Skipped items count once per camera, so one that two cameras miss adds 2.
        if (((camera.cullingMask >> (it.layer & 31)) & 1u) == 0 || !frustum.Intersects(it.bounds)) {
            ++stats.culled;
            continue;
        }
        (it.queue >= 2500 ? transparentOrder_ : opaqueOrder_).push_back(i);
    }

    // --- opaque: by queue, then material, then mesh, so equal pairs sit together ---
    std::sort(opaqueOrder_.begin(), opaqueOrder_.end(), [this](std::uint32_t a, std::uint32_t b) {
        const Item& x = items_[a];
        const Item& y = items_[b];
        if (x.queue != y.queue) return x.queue < y.queue;
        // Ids rather than addresses, so the order does not depend on where materials lie in
        // memory.
        if (x.material->instanceId() != y.material->instanceId()) return x.material->instanceId() < y.material->instanceId();
        if (x.meshId != y.meshId) return x.meshId < y.meshId;
        if (x.firstIndex != y.firstIndex) return x.firstIndex < y.firstIndex;
        // This and the next key matter because BuildBatches also splits on them; left unsorted,
        // alternating values would break one draw into many.
        if (x.receiveShadows != y.receiveShadows) return x.receiveShadows < y.receiveShadows;
        if (x.mirrored != y.mirrored) return x.mirrored < y.mirrored;
        // std::sort is not stable; falling back to submission order keeps equal items in the same
        // order from frame to frame.
        return a < b;
    });
    // Cleared once per camera and not between the passes: opaque, blended and shadow batches all
    // index into this one array.
    instances_.clear();
    opaque_.clear();
    transparent_.clear();
    casters_.clear();
    BuildBatches(opaqueOrder_, opaque_, false);

    // --- blended: by queue, then farthest first ---
    sortDistance_.resize(items_.size());
    // Squared distances sort the same without a root: boxes at 3 and 5 metres give 9 and 25, and
    // 25 is drawn first. Slots of other items may hold old values, which are not read.
    for (std::uint32_t i : transparentOrder_) sortDistance_[i] = (items_[i].bounds.center - camera.position).SqrMagnitude();
    std::sort(transparentOrder_.begin(), transparentOrder_.end(), [this](std::uint32_t a, std::uint32_t b) {
        if (items_[a].queue != items_[b].queue) return items_[a].queue < items_[b].queue;
        if (sortDistance_[a] != sortDistance_[b]) return sortDistance_[a] > sortDistance_[b];
        return a < b;
    });
    for (std::uint32_t i : transparentOrder_) {
        const Item& it = items_[i];
        // One batch per item, so the far-to-near order survives even between copies of the same
        // mesh.
        DrawBatch b{it.mesh, it.meshId, it.firstIndex, it.indexCount, it.material,
                    static_cast<std::uint32_t>(instances_.size()), 1, it.receiveShadows, it.mirrored};
        instances_.push_back(it.world);
        transparent_.push_back(b);
    }

    // --- lights and shadows ---
    ChooseLights(camera, frustum);
    if (sunIndex_ >= 0) {
        const LightDesc& sun = lights_[static_cast<std::size_t>(sunIndex_)];
        view.hasSun = true;
        view.sunDirection = sun.direction.Normalized();
        // A direction without length would leave the sun undefined, so it shines straight down;
        // PrepareShadow makes the same choice, keeping light and shadow aligned.
        if (view.sunDirection.SqrMagnitude() == 0.0f) view.sunDirection = Vector3::Down();
        view.sunColor = Scaled(sun.color, sun.intensity);
        // Appends the casters' matrices to instances_, so it must run before the spans below are
        // taken.
        if (sun.shadows && QualitySettings::Current().shadows) PrepareShadow(camera, view.shadow);
    }
    view.lights = viewLights_;
    view.vertexLights = viewVertexLights_;
    stats.lights += static_cast<int>(viewLights_.size());
    stats.vertexLights += static_cast<int>(viewVertexLights_.size());

    BuildParticles(camera, frustum);
    BuildFlares(camera, view.viewProjection, viewport);

    // The spans are taken last: an append after this point could move a vector's storage and leave
    // its span dangling.
    view.instances = instances_;
    view.opaque = opaque_;
    view.transparent = transparent_;
    view.shadow.casters = casters_;
    // The buffer only grows, so the used length is passed instead of its size.
    view.particleVertices = std::span<const ParticleVertex>(particleVertices_.data(), particleVerticesUsed_);
    view.particles = particleBatches_;
    view.flareVertices = flareVertices_;

    ++stats.cameras;
    stats.batches += static_cast<int>(opaque_.size() + transparent_.size());
    stats.instances += static_cast<int>(opaqueOrder_.size() + transparentOrder_.size());
    // Ten instances of 36 indices count as 120 triangles. Shadow casters are not included.
    for (const DrawBatch& b : opaque_) stats.triangles += b.indexCount / 3 * static_cast<int>(b.instanceCount);
    for (const DrawBatch& b : transparent_) stats.triangles += b.indexCount / 3;
    device_->DrawView(view);
}

// Picks the brightest eligible directional light as the sun, then ranks the rest and deals them
// out to pixel slots, vertex slots or nothing. Item order plays no part, but lights_ must not
// change until PrepareShadow has used sunIndex_.
void Renderer::ChooseLights(const CameraDesc& camera, const CameraMath::Frustum& frustum) {
    viewLights_.clear();
    viewVertexLights_.clear();
    lightOrder_.clear();
    lightScore_.resize(lights_.size());
    sunIndex_ = -1;
    // Below any brightness, so even a black directional light can become the sun.
    float sunScore = -1.0f;
    for (std::uint32_t i = 0; i < lights_.size(); ++i) {
        const LightDesc& l = lights_[i];
        const float b = Brightness(l.color, l.intensity);
        if (l.kind == LightKind::Directional) {
            // A sun asked to light per vertex gives up the shadow with the pixel slot.
            if (l.renderMode != LightRenderMode::Vertex && b > sunScore) {
                // A brighter candidate sends the previous sun back among the ordinary lights.
                // Brightnesses 0.5, 1.0 and 0.8 leave the second as sun and the other two in the
                // list; on a tie the earlier one stays.
                if (sunIndex_ >= 0) lightOrder_.push_back(static_cast<std::uint32_t>(sunIndex_));
                sunIndex_ = static_cast<int>(i);
                sunScore = b;
            } else {
                lightOrder_.push_back(i);
            }
            // Set for the current sun as well, since a later light may still displace it and its
            // score is then needed.
            lightScore_[i] = b * 1000.0f; // an extra sun outranks any lamp
            continue;
        }
        const float range = std::max(1e-3f, l.range);
        // The box reaches `range` to either side of the light. Spots are tested as if they shone
        // all round, which may keep one too many but loses none.
        if (!frustum.Intersects(Bounds(l.position, Vector3(range, range, range) * 2.0f))) continue;
        const float d = Vector3::Distance(l.position, camera.position);
        // Full brightness while the camera is within range, then fading: at range 10 and distance
        // 30 the score is a third.
        lightScore_[i] = b / (1.0f + std::max(0.0f, d - range) / range);
        lightOrder_.push_back(i);
    }
    // Lights forced per pixel first, then by importance.
    std::sort(lightOrder_.begin(), lightOrder_.end(), [this](std::uint32_t a, std::uint32_t b) {
        const bool pa = lights_[a].renderMode == LightRenderMode::Pixel, pb = lights_[b].renderMode == LightRenderMode::Pixel;
        if (pa != pb) return pa;
        if (lightScore_[a] != lightScore_[b]) return lightScore_[a] > lightScore_[b];
        return a < b;
    });
    const int limit = std::clamp(QualitySettings::Current().maxLights, 0, QualitySettings::MaxLights);
    int pixel = 0;
    for (std::uint32_t i : lightOrder_) {
        const LightDesc& l = lights_[i];
        bool perPixel;
        switch (l.renderMode) {
        // Forced lights pass the quality limit and stop at MaxLights, yet still use up slots: with
        // a limit of 4 and five forced lights, no Auto light is lit per pixel.
        case LightRenderMode::Pixel: perPixel = pixel < QualitySettings::MaxLights; break;
        case LightRenderMode::Vertex: perPixel = false; break;
        case LightRenderMode::Auto:
        default: perPixel = pixel < limit; break;
        }
        // Skips this light but goes on, because Vertex lights can fill their slots while a later
        // Auto light still has a pixel slot open.
        if (!perPixel && static_cast<int>(viewVertexLights_.size()) >= QualitySettings::MaxVertexLights) continue;
        LightPacket p;
        p.kind = l.kind;
        p.position = l.position;
        p.direction = l.direction.Normalized();
        if (p.direction.SqrMagnitude() == 0.0f) p.direction = Vector3::Forward();
        p.color = Scaled(l.color, l.intensity);
        p.range = std::max(1e-3f, l.range);
        if (l.kind == LightKind::Spot) {
            // The cone is measured from its axis, so 60 degrees becomes 30, with cosOuter about
            // 0.866. The inner cone is 24 degrees, about 0.914; the narrower angle has the larger
            // cosine.
            const float half = std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad;
            p.cosOuter = std::cos(half);
            p.cosInner = std::cos(half * 0.8f);
        }
        if (perPixel) {
            viewLights_.push_back(p);
            ++pixel;
        } else {
            viewVertexLights_.push_back(p);
        }
    }
}

// Needs a valid sunIndex_ from ChooseLights. Fills the packet and casters_, and adds the casters'
// matrices to instances_.
void Renderer::PrepareShadow(const CameraDesc& camera, ShadowPacket& shadow) {
    const QualitySettings::Level& q = QualitySettings::Current();
    const LightDesc& sun = lights_[static_cast<std::size_t>(sunIndex_)];
    Vector3 dir = sun.direction.Normalized();
    if (dir.SqrMagnitude() == 0.0f) dir = Vector3::Down();

    // Fit a sphere around the camera's frustum up to the shadow distance: its
    // size does not change as the camera turns, so shadow edges do not swim.
    CameraMath::Lens lens = CameraMath::Sanitized(camera.lens);
    // At least 1 metre of depth beyond the near plane, but not past the lens's own far plane: near
    // 0.3, far 1000 and a shadow distance of 60 give 60.
    const float farPlane = std::min(lens.farClipPlane, std::max(lens.nearClipPlane + 1.0f, q.shadowDistance));
    const CameraMath::PixelRect vp = CameraMath::ToPixels(lens.rect, width_, height_);
    const float aspect = static_cast<float>(vp.width) / vp.height;
    Vector3 corners[8];
    // The bits of k choose the corner: 1 for right, 2 for top, 4 for far. So 5 is the lower right
    // far corner.
    for (int k = 0; k < 8; ++k) {
        const float z = (k & 4) ? farPlane : lens.nearClipPlane;
        float hx, hy;
        if (lens.orthographic) {
            // An orthographic view is as wide at the far plane as at the near one, so depth plays
            // no part.
            hy = lens.orthographicSize;
            hx = hy * aspect;
        } else {
            // Half the height at depth z: a 60 degree view at 10 metres gives about 5.77.
            hy = std::tan(lens.fieldOfView * Mathf::Deg2Rad * 0.5f) * z;
            hx = hy * aspect;
        }
        const Vector3 local((k & 1) ? hx : -hx, (k & 2) ? hy : -hy, z);
        corners[k] = camera.position + camera.rotation * local;
    }
    Vector3 centre;
    for (const Vector3& c : corners) centre += c;
    centre = centre / 8.0f;
    float radius = 0.0f;
    for (const Vector3& c : corners) radius = std::max(radius, Vector3::Distance(c, centre));
    // Rounding up hides the small float differences between frames, which would otherwise change
    // the texel size and make the edges crawl.
    radius = std::ceil(radius);

    const int res = std::clamp(q.shadowResolution, 128, 8192);
    // LookRotation needs an up vector that is not parallel to the direction, so a nearly vertical
    // sun uses Forward.
    const Quaternion rot = Quaternion::LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vector3::Forward() : Vector3::Up());
    // Snap the centre to whole texels in light space.
    const float texel = 2.0f * radius / static_cast<float>(res);
    // In light axes x and y run along the map's texels, so snapping them makes the map move in
    // whole texels as the camera moves. With radius 64 and 2048 texels a texel is 0.0625, and 10.1
    // becomes 10.0625. Depth does not shift the grid, so z stays.
    Vector3 ls = Quaternion::Inverse(rot) * centre;
    ls.x = std::floor(ls.x / texel) * texel;
    ls.y = std::floor(ls.y / texel) * texel;
    centre = rot * ls;

    const float behind = 100.0f; // casters this far towards the sun still cast
    // The sphere then lies between depths 100 and 100 + 2 * radius, which is where the far plane
    // below ends. For radius 64 the eye is 164 back and the far plane at 228.
    const Vector3 eye = centre - dir * (radius + behind);
    const Matrix4x4 lightView = CameraMath::ViewMatrix(eye, rot);
    const Matrix4x4 lightProj = Matrix4x4::Orthographic(radius, 1.0f, 0.0f, 2.0f * radius + behind);
    shadow.enabled = true;
    shadow.lightViewProjection = lightProj * lightView;
    shadow.resolution = res;
    shadow.strength = Mathf::Clamp01(sun.shadowStrength);
    // Scales with the texel, since coarser texels misjudge depth more: 0.0625 gives about 0.094
    // metres.
    shadow.normalBias = texel * 1.5f;

    const CameraMath::Frustum lightFrustum = CameraMath::FrustumOf(shadow.lightViewProjection);
    casterOrder_.clear();
    // Goes through all items, not just those the camera sees: something behind the camera can
    // still throw its shadow into view.
    for (std::uint32_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        // The same limit that sends items to the blended list, so blended surfaces cast no shadow.
        if (!it.castShadows || it.queue >= 2500) continue;
        if (!lightFrustum.Intersects(it.bounds)) continue;
        casterOrder_.push_back(i);
    }
    // Material is left out of the keys because BuildBatches ignores it for shadows.
    std::sort(casterOrder_.begin(), casterOrder_.end(), [this](std::uint32_t a, std::uint32_t b) {
        const Item& x = items_[a];
        const Item& y = items_[b];
        if (x.meshId != y.meshId) return x.meshId < y.meshId;
        if (x.firstIndex != y.firstIndex) return x.firstIndex < y.firstIndex;
        return a < b;
    });
    BuildBatches(casterOrder_, casters_, true);
}

// Writes the quads of all visible emitters into one buffer, then orders the batches. The quads
// stay where they were written; only the batch records move.
void Renderer::BuildParticles(const CameraDesc& camera, const CameraMath::Frustum& frustum) {
    particleBatches_.clear();
    particleDistance_.clear();
    // The camera's own axes, so the quads face it.
    const Vector3 right = camera.rotation * Vector3::Right();
    const Vector3 up = camera.rotation * Vector3::Up();
    std::size_t quads = 0;
    for (const ParticleItem& p : particleItems_) quads += static_cast<std::size_t>(p.emitter->particleCount());
    // Sized for all emitters, visible or not, before pointers into it are handed out; growing it
    // halfway would invalidate them.
    if (particleVertices_.size() < quads * 4) particleVertices_.resize(quads * 4);
    std::uint32_t used = 0;
    FrameStats& stats = device_->stats();
    for (const ParticleItem& p : particleItems_) {
        if (((camera.cullingMask >> (p.layer & 31)) & 1u) == 0) continue;
        if (!frustum.Intersects(p.emitter->bounds())) continue;
        // Each emitter writes behind the previous one and is told how many quads still fit.
        const int n = p.emitter->BuildQuads(right, up, particleVertices_.data() + used * 4,
                                            static_cast<int>(quads - used));
        if (n <= 0) continue;
        particleBatches_.push_back({p.material, used, static_cast<std::uint32_t>(n)});
        // Pushed together with its batch, so both share an index for the sort below.
        particleDistance_.push_back((p.emitter->bounds().center - camera.position).SqrMagnitude());
        used += static_cast<std::uint32_t>(n);
        stats.particles += n;
    }
    // Farthest emitter first, so blending composes.
    particleOrder_.resize(particleBatches_.size());
    for (std::uint32_t i = 0; i < particleOrder_.size(); ++i) particleOrder_[i] = i;
    std::sort(particleOrder_.begin(), particleOrder_.end(), [this](std::uint32_t a, std::uint32_t b) {
        if (particleDistance_[a] != particleDistance_[b]) return particleDistance_[a] > particleDistance_[b];
        return a < b;
    });
    // Apply the order in place through a rotation of the small batch records.
    for (std::uint32_t i = 0; i < particleOrder_.size(); ++i) {
        // Slot i wants old batch order[i], but earlier swaps may have moved it; following the
        // chain to an index of at least i finds it. For A B C and order 2, 0, 1 the first swap
        // gives C B A. Then slot 1 wants 0, follows it to 2 and swaps, giving C A B.
        std::uint32_t j = particleOrder_[i];
        while (j < i) j = particleOrder_[j];
        std::swap(particleBatches_[i], particleBatches_[j]);
    }
    particleVerticesUsed_ = static_cast<std::size_t>(used) * 4;
}

// Projects each flare to the screen and lays four sprites along the line from it through the
// middle of the view.
void Renderer::BuildFlares(const CameraDesc& camera, const Matrix4x4& vp, const CameraMath::PixelRect& viewport) {
    flareVertices_.clear();
    const float aspect = static_cast<float>(viewport.width) / static_cast<float>(viewport.height);
    FrameStats& stats = device_->stats();
    const CameraMath::Lens lens = CameraMath::Sanitized(camera.lens);
    for (const FlareDesc& f : flares_) {
        Vector3 world = f.position;
        if (f.directional) {
            Vector3 d = f.direction.Normalized();
            if (d.SqrMagnitude() == 0.0f) continue;
            // Placed against the light's direction and relative to the camera, so it keeps its
            // bearing as the camera moves; 0.9 keeps it inside the far plane.
            world = camera.position - d * (lens.farClipPlane * 0.9f);
        }
        // The matrix product written out, without the z row, which nothing here uses.
        const float cx = vp.m[0][0] * world.x + vp.m[1][0] * world.y + vp.m[2][0] * world.z + vp.m[3][0];
        const float cy = vp.m[0][1] * world.x + vp.m[1][1] * world.y + vp.m[2][1] * world.z + vp.m[3][1];
        const float cw = vp.m[0][3] * world.x + vp.m[1][3] * world.y + vp.m[2][3] * world.z + vp.m[3][3];
        if (cw <= 1e-4f) continue; // behind the camera
        const float nx = cx / cw, ny = cy / cw;
        // Allows a centre slightly outside the view, as the sprites have width and can still reach
        // into it.
        if (std::fabs(nx) > 1.1f || std::fabs(ny) > 1.1f) continue;
        // Asked last, so flares already rejected cost no occlusion query.
        if (occluded_ && occluded_(camera.position, world)) continue;
        // Dimmer towards the edge of the view, as a lens would.
        const float edge = Mathf::Clamp01(1.0f - std::max(std::fabs(nx), std::fabs(ny)) * 0.5f);
        const float b = std::min(f.brightness, 4.0f) * edge;
        struct Element { float along; float size; float alpha; bool ring; };
        // `along` scales the flare's position: 1 sits on the source, 0 would be the middle, and
        // negative values fall on the opposite side. A source at 0.8 puts them at 0.8, 0.36, -0.2
        // and -0.56.
        static constexpr Element elements[] = {
            {1.0f, 0.35f, 1.0f, false}, {0.45f, 0.06f, 0.35f, false}, {-0.25f, 0.10f, 0.25f, true}, {-0.7f, 0.16f, 0.2f, false}};
        for (const Element& e : elements) {
            const float px = nx * e.along, py = ny * e.along;
            // The root makes the sprite's area, not its side, grow with brightness: 4 doubles the
            // side. Dividing by the aspect keeps it square in pixels.
            const float sy = e.size * std::sqrt(b), sx = sy / aspect;
            // Rings take the right half of the sprite image, the other elements the left.
            const float u0 = e.ring ? 0.5f : 0.0f, u1 = e.ring ? 1.0f : 0.5f;
            const Color c(f.color.r * b * e.alpha, f.color.g * b * e.alpha, f.color.b * b * e.alpha, 1.0f);
            const FlareVertex quad[4] = {{px - sx, py - sy, u0, 0, c.r, c.g, c.b, c.a},
                                         {px + sx, py - sy, u1, 0, c.r, c.g, c.b, c.a},
                                         {px - sx, py + sy, u0, 1, c.r, c.g, c.b, c.a},
                                         {px + sx, py + sy, u1, 1, c.r, c.g, c.b, c.a}};
            flareVertices_.insert(flareVertices_.end(), quad, quad + 4);
        }
        // Counts flares, not sprites: one flare adds 1 here and 16 vertices above.
        ++stats.flares;
    }
}

void Renderer::EndFrame() {
    // Without an open frame this does nothing, so the device sees its begin and end calls in
    // pairs.
    if (!inFrame_) return;
    device_->EndFrame();
    inFrame_ = false;
}

bool Renderer::Capture(std::vector<std::uint8_t>& rgba, int& width, int& height, CaptureSource source) {
    if (!device_->ReadPixels(rgba, width, height, source)) return false;
    // GL rows run bottom-up; images top-down.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // Half the rows are enough, since each swap settles two: at height 5 rows 0 and 4, then 1 and
    // 3, change places and row 2 stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    return true;
}

} // namespace engine
