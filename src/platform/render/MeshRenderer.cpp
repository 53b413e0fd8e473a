/*
 * Keeps a material reference per slot plus two side arrays: shares that keep code-made materials
 * alive, and the private copies this renderer has made. The setters drop the private copies they
 * replace, while MaterialAt() puts a clone into the slot itself, so later reads and
 * drawMaterials() see it through the same reference. Adopt() refreshes a slot's share in Awake, on
 * shared reads and after raw-pointer writes. OnEnable and OnDisable keep the static list of
 * renderers current.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/render/ComponentList.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

namespace engine {

namespace {
ComponentList<MeshRenderer>& Renderers() {
    static ComponentList<MeshRenderer> list;
    return list;
}
} // namespace

void MeshRenderer::Describe(FieldVisitor& v) {
    Visit(v, "materials", materials_);
    Visit(v, "castShadows", castShadows);
    Visit(v, "receiveShadows", receiveShadows);
    // Loading replaces the references, so shares and copies of the old materials are dropped; both
    // arrays are sized again when next used.
    if (v.IsReading()) {
        keepAlive_.clear();
        instances_.clear();
    }
}

void MeshRenderer::Awake() {
    for (std::size_t i = 0; i < materials_.size(); ++i) Adopt(i);
}

void MeshRenderer::OnEnable() { Renderers().Add(this); }
void MeshRenderer::OnDisable() { Renderers().Remove(this); }

const std::vector<MeshRenderer*>& MeshRenderer::enabledRenderers() { return Renderers().items(); }

void MeshRenderer::Adopt(std::size_t slot) const {
    // A copied renderer (a template instance) only receives the references;
    // take a share of materials made in code so they outlive the original.
    if (keepAlive_.size() != materials_.size()) keepAlive_.resize(materials_.size());
    Material* m = materials_[slot].Get();
    if (!m) {
        keepAlive_[slot].reset();
        return;
    }
    // lock() gives null for a material that no shared_ptr owns; the slot then has a reference but
    // no share.
    if (keepAlive_[slot].get() != m) keepAlive_[slot] = m->weak_from_this().lock();
}

Material* MeshRenderer::sharedMaterial() const {
    if (materials_.empty()) return nullptr;
    Adopt(0);
    return materials_[0].Get();
}

void MeshRenderer::SetSharedMaterial(Material* material) {
    if (materials_.empty()) materials_.resize(1);
    materials_[0] = material;
    instances_.resize(materials_.size());
    // Without the old copy, the next material() clones the new material. If the argument is that
    // very copy, keepAlive_[0] still holds it here.
    instances_[0].reset();
    Adopt(0);
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) materials_.resize(1);
    materials_[0] = material.get();
    instances_.resize(materials_.size());
    instances_[0].reset();
    keepAlive_.resize(materials_.size());
    keepAlive_[0] = std::move(material);
}

std::vector<Material*> MeshRenderer::sharedMaterials() const {
    std::vector<Material*> out;
    for (std::size_t i = 0; i < materials_.size(); ++i) {
        Adopt(i);
        out.push_back(materials_[i].Get());
    }
    return out;
}

void MeshRenderer::SetSharedMaterials(const std::vector<Material*>& materials) {
    materials_.clear();
    materials_.resize(materials.size());
    keepAlive_.clear();
    instances_.clear();
    instances_.resize(materials.size());
    for (std::size_t i = 0; i < materials.size(); ++i) {
        materials_[i] = materials[i];
        Adopt(i);
    }
}

Material* MeshRenderer::MaterialAt(int slot) {
    if (slot < 0 || slot >= static_cast<int>(materials_.size())) return nullptr;
    const std::size_t i = static_cast<std::size_t>(slot);
    Material* shared = materials_[i].Get();
    if (!shared) return nullptr;
    instances_.resize(materials_.size());
    // A match means the slot already draws this renderer's own copy, so repeated calls return one
    // object and clone once.
    if (instances_[i].get() == shared) return shared;
    // The copy takes the slot, so it is what draws and what sharedMaterial() reads from now on.
    std::shared_ptr<Material> copy = shared->Clone();
    instances_[i] = copy;
    materials_[i] = copy.get();
    keepAlive_.resize(materials_.size());
    keepAlive_[i] = std::move(copy);
    return instances_[i].get();
}

Material* MeshRenderer::material() { return MaterialAt(0); }

std::vector<Material*> MeshRenderer::materials() {
    std::vector<Material*> out;
    for (int i = 0; i < materialCount(); ++i) out.push_back(MaterialAt(i));
    return out;
}

MeshFilter* MeshRenderer::filter() const {
    MeshFilter* f = filter_.Get();
    // A cached filter that is gone or sits on another object is looked up again, so the result
    // belongs to this object.
    if (!f || &f->sceneObject() != &sceneObject()) {
        f = sceneObject().GetComponent<MeshFilter>();
        filter_.Reset(f);
    }
    return f;
}

Bounds MeshRenderer::bounds() const {
    const MeshFilter* f = filter();
    const Mesh* m = f ? f->sharedMesh() : nullptr;
    if (!m) return Bounds(transform().position(), Vector3::Zero());
    return transform().localToWorldMatrix().TransformBounds(m->bounds());
}

const std::vector<const Material*>& MeshRenderer::drawMaterials() const {
    // One array is reused, so a second call overwrites what the first returned. Empty slots stay
    // as null, keeping indices equal to slots.
    draw_.resize(materials_.size());
    for (std::size_t i = 0; i < materials_.size(); ++i) draw_[i] = materials_[i].Get();
    return draw_;
}

} // namespace engine
