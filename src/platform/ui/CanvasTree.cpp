#include "platform/ui/CanvasTree.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace engine {
namespace {

std::vector<CanvasTree::Batch>& Store() {
    static std::vector<CanvasTree::Batch> batches = [] {
        std::vector<CanvasTree::Batch> v;
        v.reserve(64);
        return v;
    }();
    return batches;
}

bool Before(const CanvasTree::Batch& a, const CanvasTree::Batch& b) {
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    if (a.rootIndex != b.rootIndex) return a.rootIndex < b.rootIndex;
    if (a.depth != b.depth) return a.depth < b.depth;
    return a.sequence < b.sequence;
}

// Whether `object` starts a batch of its own (or is hidden) rather than
// belonging to the batch of `owner`.
bool LeavesBatch(const SceneObject& object, const Canvas* owner) {
    const Canvas* c = object.GetComponent<Canvas>();
    if (!c || c == owner) return false;
    return !c->enabled() || c->overrideSorting;
}

SceneObject* RaycastObject(SceneObject& o, const Canvas* owner, const CanvasGroupState& above, Vector2 p) {
    if (!o.activeSelf() || LeavesBatch(o, owner)) return nullptr;
    const CanvasGroupState group = CanvasGroupState::Combine(above, o);
    const auto& children = o.transform().children();
    for (std::size_t i = children.size(); i-- > 0;)
        if (SceneObject* hit = RaycastObject(children[i]->sceneObject(), owner, group, p)) return hit;
    if (!group.blocksRaycasts) return nullptr;
    const auto& comps = o.components();
    for (std::size_t i = comps.size(); i-- > 0;)
        if (const auto* g = dynamic_cast<const Graphic*>(comps[i].get()); g && g->Raycast(p)) return &o;
    return nullptr;
}

int DrawObject(SceneObject& o, const Canvas* owner, const CanvasGroupState& above, CanvasRenderer& r) {
    if (!o.activeSelf() || LeavesBatch(o, owner)) return 0;
    const CanvasGroupState group = CanvasGroupState::Combine(above, o);
    int drawn = 0;
    const auto& comps = o.components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!c->IsActiveAndEnabled()) continue;
        if (auto* s = dynamic_cast<Selectable*>(c)) s->RefreshTint();
    }
    for (std::size_t i = 0; i < comps.size(); ++i) {
        auto* g = dynamic_cast<Graphic*>(comps[i].get());
        if (!g || !g->IsActiveAndEnabled()) continue;
        g->Draw(r, group.alpha);
        ++drawn;
    }
    for (Transform* child : o.transform().children()) drawn += DrawObject(child->sceneObject(), owner, group, r);
    return drawn;
}

CanvasGroupState GroupsAbove(const SceneObject& o) {
    const Transform* parent = o.transform().parent();
    return parent ? CanvasGroupState::Of(parent->sceneObject()) : CanvasGroupState();
}

} // namespace

const std::vector<CanvasTree::Batch>& CanvasTree::batches() { return Store(); }

const std::vector<CanvasTree::Batch>& CanvasTree::Rebuild() {
    auto& out = Store();
    out.clear();
    const auto& canvases = Canvas::Enabled();
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        Canvas* c = canvases[i];
        if (!c->IsActiveAndEnabled()) continue;
        if (!c->isRootCanvas() && !c->overrideSorting) continue;
        Batch b;
        b.canvas = c;
        b.sortOrder = c->sortOrder;
        b.rootIndex = c->transform().root()->sceneObject().RootIndex();
        b.depth = 0;
        for (const Transform* t = c->transform().parent(); t; t = t->parent()) ++b.depth;
        b.sequence = i;
        // Insertion keeps the list sorted without a scratch buffer.
        out.push_back(b);
        for (std::size_t j = out.size() - 1; j > 0 && Before(out[j], out[j - 1]); --j) std::swap(out[j], out[j - 1]);
    }
    return out;
}

void CanvasTree::Layout(int screenWidth, int screenHeight) {
    const auto& canvases = Canvas::Enabled();
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        Canvas* c = canvases[i];
        if (!c->IsActiveAndEnabled() || !c->isRootCanvas()) continue;
        c->FitToScreen(screenWidth, screenHeight);
        if (auto* rt = c->GetComponent<RectTransform>()) rt->ApplyLayoutToSubtree();
    }
}

SceneObject* CanvasTree::Raycast(Vector2 p) {
    const auto& list = Rebuild();
    for (std::size_t i = list.size(); i-- > 0;) {
        SceneObject& root = list[i].canvas->sceneObject();
        if (SceneObject* hit = RaycastObject(root, list[i].canvas, GroupsAbove(root), p)) return hit;
    }
    return nullptr;
}

int CanvasTree::Draw(CanvasRenderer& r) {
    const auto& list = Rebuild();
    int drawn = 0;
    for (const Batch& b : list) {
        SceneObject& root = b.canvas->sceneObject();
        drawn += DrawObject(root, b.canvas, GroupsAbove(root), r);
    }
    return drawn;
}

} // namespace engine
