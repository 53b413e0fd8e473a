/*
 * Decides the order in which UI is drawn and which object a pointer hits. Rebuild sorts screen
 * canvases into batches and lists world-space roots separately; Draw goes through the batches
 * forwards and Raycast backwards, so what is drawn last is hit first. Both descend from a batch's
 * canvas, carry the combined group state down, and stop where another canvas leaves the batch. The
 * lists live in static buffers reused between calls, so a returned reference shows new contents
 * after the next call that fills it.
 */
#include "platform/ui/CanvasTree.h"

#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace engine {
namespace {

// Reserved once and cleared rather than freed, so rebuilding allocates only when the list outgrows
// its earlier capacity.
std::vector<CanvasTree::Batch>& Store() {
    static std::vector<CanvasTree::Batch> batches = [] {
        std::vector<CanvasTree::Batch> v;
        v.reserve(64);
        return v;
    }();
    return batches;
}

std::vector<Canvas*>& WorldStore() {
    static std::vector<Canvas*> canvases = [] {
        std::vector<Canvas*> v;
        v.reserve(32);
        return v;
    }();
    return canvases;
}

// Scratch for one world canvas's nested batches, and for world raycast candidates.
std::vector<CanvasTree::Batch>& NestedScratch() {
    static std::vector<CanvasTree::Batch> v = [] {
        std::vector<CanvasTree::Batch> x;
        x.reserve(16);
        return x;
    }();
    return v;
}

struct WorldHit {
    Canvas* canvas;
    float distance;
};

std::vector<WorldHit>& HitScratch() {
    static std::vector<WorldHit> v = [] {
        std::vector<WorldHit> x;
        x.reserve(32);
        return x;
    }();
    return v;
}

// Depth puts an outer canvas before one nested in it when their orders tie, and the sequence
// settles what is left, so the order is the same on every rebuild.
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
    // The walk begins on the owner's own object, which must not count as leaving. A nested canvas
    // that is enabled and does not override sorting stays in the owner's batch.
    if (!c || c == owner) return false;
    return !c->enabled() || c->overrideSorting;
}

// Mirrors DrawObject in reverse: last child first, and children before the object's own graphics,
// so the first hit is the one drawn on top.
SceneObject* RaycastObject(SceneObject& o, const Canvas* owner, const CanvasGroupState& above, Vector2 p) {
    if (!o.activeSelf() || LeavesBatch(o, owner)) return nullptr;
    const CanvasGroupState group = CanvasGroupState::Combine(above, o);
    const auto& children = o.transform().children();
    // The test runs before the decrement, so the unsigned index stops cleanly at 0 and an empty
    // list is skipped.
    for (std::size_t i = children.size(); i-- > 0;)
        if (SceneObject* hit = RaycastObject(children[i]->sceneObject(), owner, group, p)) return hit;
    // Checked after the children, because a group further down that ignores its parents can still
    // block pointers.
    if (!group.blocksRaycasts) return nullptr;
    const auto& comps = o.components();
    for (std::size_t i = comps.size(); i-- > 0;)
        if (const auto* g = dynamic_cast<const Graphic*>(comps[i].get()); g && g->Raycast(p)) return &o;
    return nullptr;
}

// Draws an object's own graphics before its children, so the children land on top. Returns the
// number of graphics drawn in the subtree.
int DrawObject(SceneObject& o, const Canvas* owner, const CanvasGroupState& above, CanvasRenderer& r) {
    if (!o.activeSelf() || LeavesBatch(o, owner)) return 0;
    const CanvasGroupState group = CanvasGroupState::Combine(above, o);
    int drawn = 0;
    const auto& comps = o.components();
    // A separate pass, so a Selectable listed after a graphic on the same object is still
    // refreshed before that graphic draws.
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

// A batch may start deep in the hierarchy, so the groups over it have to be gathered here. It
// starts at the parent because the walk applies the object's own group; counting that twice would
// turn an alpha of 0.5 into 0.25.
CanvasGroupState GroupsAbove(const SceneObject& o) {
    const Transform* parent = o.transform().parent();
    return parent ? CanvasGroupState::Of(parent->sceneObject()) : CanvasGroupState();
}

// Depth is the number of ancestors, so a canvas on a scene root has 0 and one on its grandchild
// has 2.
CanvasTree::Batch MakeBatch(Canvas* c, std::size_t sequence) {
    CanvasTree::Batch b;
    b.canvas = c;
    b.sortOrder = c->sortOrder;
    b.rootIndex = c->transform().root()->sceneObject().RootIndex();
    b.depth = 0;
    for (const Transform* t = c->transform().parent(); t; t = t->parent()) ++b.depth;
    b.sequence = sequence;
    return b;
}

// Insertion keeps a list sorted without a scratch buffer.
void InsertSorted(std::vector<CanvasTree::Batch>& out, const CanvasTree::Batch& b) {
    out.push_back(b);
    // Adding order 3 to 0, 5 appends it and swaps once, giving 0, 3, 5. Only a strictly earlier
    // batch moves, so ties keep their order.
    for (std::size_t j = out.size() - 1; j > 0 && Before(out[j], out[j - 1]); --j) std::swap(out[j], out[j - 1]);
}

// A world canvas's own batch first, then its nested canvases that override the sorting.
const std::vector<CanvasTree::Batch>& WorldBatches(Canvas& root) {
    auto& out = NestedScratch();
    out.clear();
    out.push_back(MakeBatch(&root, 0));
    // The lowest int, written as a sum because 2147483648 does not fit an int. It is set before
    // the inserts so they compare against it; a nested canvas with the same order still sorts
    // later by its greater depth.
    out.front().sortOrder = -2147483647 - 1; // below every nested one
    const auto& canvases = Canvas::Enabled();
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        Canvas* c = canvases[i];
        if (c == &root || !c->overrideSorting || !c->IsActiveAndEnabled() || c->rootCanvas() != &root) continue;
        InsertSorted(out, MakeBatch(c, i + 1));
    }
    return out;
}

// Where a pointer's ray meets a world canvas's plane, metres from the camera;
// false when it does not, or meets it from behind.
bool WorldDistance(Canvas& canvas, Vector2 p, float& distance) {
    const Camera* camera = canvas.eventCamera();
    if (!camera) return false;
    const Ray ray = camera->ScreenPointToRay(Vector3(p.x, p.y, 0.0f));
    const Transform& t = canvas.transform();
    const Vector3 normal = t.forward(); // the UI is seen looking along +z
    const float facing = Vector3::Dot(ray.direction, normal);
    // Rejects rays from behind, rays nearly parallel to the plane, and NaN, which also keeps the
    // divisor below away from zero.
    if (!(facing > 1e-6f)) return false;
    // A plane 10 units ahead along its normal is at distance 10 for a head-on ray (facing 1) and
    // 20 for a slanted one with facing 0.5.
    const float d = Vector3::Dot(t.position() - ray.origin, normal) / facing;
    // A negative distance puts the plane behind the ray's start.
    if (!(d >= 0.0f)) return false;
    distance = d;
    return true;
}

} // namespace

const std::vector<CanvasTree::Batch>& CanvasTree::batches() { return Store(); }
const std::vector<Canvas*>& CanvasTree::worldCanvases() { return WorldStore(); }

const std::vector<CanvasTree::Batch>& CanvasTree::Rebuild() {
    auto& out = Store();
    auto& world = WorldStore();
    out.clear();
    world.clear();
    const auto& canvases = Canvas::Enabled();
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        Canvas* c = canvases[i];
        if (!c->IsActiveAndEnabled()) continue;
        const bool root = c->isRootCanvas();
        // Such a canvas is drawn within the batch it sits in; listing it as well would draw it
        // twice.
        if (!root && !c->overrideSorting) continue;
        // Nested world canvases are dropped here, since WorldBatches finds them again from their
        // root.
        if (c->isWorldSpace()) {
            if (root) world.push_back(c);
            continue;
        }
        InsertSorted(out, MakeBatch(c, i));
    }
    return out;
}

void CanvasTree::Layout(int screenWidth, int screenHeight) {
    const auto& canvases = Canvas::Enabled();
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        Canvas* c = canvases[i];
        if (!c->IsActiveAndEnabled() || !c->isRootCanvas()) continue;
        // The root's size is set before the layout runs down from it. Nested canvases are skipped
        // because they lie in their root's subtree.
        if (c->renderMode == Canvas::RenderMode::ScreenSpaceOverlay) c->FitToScreen(screenWidth, screenHeight);
        if (auto* rt = c->GetComponent<RectTransform>()) rt->ApplyLayoutToSubtree();
    }
}

SceneObject* CanvasTree::Raycast(Vector2 p) {
    // Rebuilding also refreshes the world list read further down, so a hit reflects the canvases
    // enabled now.
    const auto& list = Rebuild();
    for (std::size_t i = list.size(); i-- > 0;) {
        SceneObject& root = list[i].canvas->sceneObject();
        if (SceneObject* hit = RaycastObject(root, list[i].canvas, GroupsAbove(root), p)) return hit;
    }
    // World canvases the pointer's ray meets, nearest first.
    auto& hits = HitScratch();
    hits.clear();
    for (Canvas* c : WorldStore()) {
        float d = 0.0f;
        // The plane has no edges, so passing this test does not mean the pointer is over the
        // canvas; RaycastObject settles that.
        if (!WorldDistance(*c, p, d)) continue;
        hits.push_back({c, d});
        for (std::size_t j = hits.size() - 1; j > 0 && hits[j].distance < hits[j - 1].distance; --j)
            std::swap(hits[j], hits[j - 1]);
    }
    for (const WorldHit& h : hits) {
        // Each call refills the same scratch list, so one canvas must be finished with before the
        // next is asked for.
        const auto& nested = WorldBatches(*h.canvas);
        for (std::size_t i = nested.size(); i-- > 0;) {
            SceneObject& root = nested[i].canvas->sceneObject();
            if (SceneObject* hit = RaycastObject(root, nested[i].canvas, GroupsAbove(root), p)) return hit;
        }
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

// Builds its batches from the given root alone, so it needs no Rebuild first and leaves the lists
// from the last one untouched.
int CanvasTree::DrawWorld(Canvas& root, CanvasRenderer& r) {
    int drawn = 0;
    for (const Batch& b : WorldBatches(root)) {
        SceneObject& o = b.canvas->sceneObject();
        drawn += DrawObject(o, b.canvas, GroupsAbove(o), r);
    }
    return drawn;
}

} // namespace engine
