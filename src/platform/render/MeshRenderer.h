#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reference.h"
#include "platform/math/Bounds.h"
#include "platform/render/Material.h"

#include <memory>
#include <vector>

namespace engine {

class MeshFilter;

// Draws its object's MeshFilter mesh, one material per sub-mesh. Materials are
// shared assets; material() and materials() give this renderer its own copies
// on first use ("<name> (Instance)"), so one object can be tinted without
// touching the others.
class MeshRenderer : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "MeshRenderer"; }

    bool castShadows = true;
    bool receiveShadows = true;

    void Describe(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // --- shared materials (slot 0 for the single forms) ---
    Material* sharedMaterial() const;
    void SetSharedMaterial(Material* material);
    void SetSharedMaterial(std::shared_ptr<Material> material);
    std::vector<Material*> sharedMaterials() const;
    void SetSharedMaterials(const std::vector<Material*>& materials);
    int materialCount() const { return static_cast<int>(materials_.size()); }

    // --- this renderer's own copies, made on first write access ---
    // The copy of slot 0 (null when the renderer has no material).
    Material* material();
    // Copies of every slot.
    std::vector<Material*> materials();
    // The copy of one slot; null when the slot does not exist.
    Material* MaterialAt(int slot);

    // The mesh's box in world space; a zero box at the object when there is no mesh.
    Bounds bounds() const;
    // The filter beside it; null when none.
    MeshFilter* filter() const;

    // Enabled renderers on active objects, in the order they were enabled.
    static const std::vector<MeshRenderer*>& enabledRenderers();

    // Materials to draw with, one per slot (copies where made); valid until the next change.
    const std::vector<const Material*>& drawMaterials() const;

private:
    // Sizes the side arrays to the slots and takes a share of materials made in code.
    void Adopt(std::size_t slot) const;

    std::vector<ObjectRef<Material>> materials_;              // serialized: what each slot draws
    mutable std::vector<std::shared_ptr<Material>> keepAlive_; // per slot, materials made in code
    std::vector<std::shared_ptr<Material>> instances_;         // per slot, this renderer's copy
    mutable std::vector<const Material*> draw_;
    mutable Ref<MeshFilter> filter_;
};

} // namespace engine
