/*
 * Tracks the enabled canvases, finds the canvas an object belongs to by walking up its parents,
 * and places each root canvas for its render mode. A screen-space root is fitted in OnEnable and
 * on each later FitToScreen call, while a world-space root builds its geometry in LateUpdate into
 * surface_. OnEnable and OnDisable edit one shared list, which Enabled() hands out by reference,
 * so enabling or disabling a canvas inside a loop over it changes the list being walked.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Mathf.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/WorldCanvasSurface.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Built on first use, so it is ready whichever caller comes first. The pointers are not owned;
// OnDisable takes them out.
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> canvases = [] {
        std::vector<Canvas*> v;
        v.reserve(64);
        return v;
    }();
    return canvases;
}

} // namespace

Canvas* FindCanvasFor(const SceneObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (Canvas* c = t->sceneObject().GetComponent<Canvas>(); c && c->enabled()) return c;
    return nullptr;
}

const std::vector<Canvas*>& Canvas::Enabled() { return Registry(); }

Canvas::Canvas() = default;
Canvas::~Canvas() = default;

bool Canvas::isWorldSpace() { return rootCanvas()->renderMode == RenderMode::WorldSpace; }

Camera* Canvas::eventCamera() const {
    // A chosen camera that is disabled or inactive falls back to the main camera, just as an unset
    // one does.
    if (Camera* c = worldCamera.Get(); c && c->IsActiveAndEnabled()) return c;
    return Camera::Main();
}

const Mesh* Canvas::worldMesh() const { return surface_ ? surface_->mesh() : nullptr; }
int Canvas::worldGraphics() const { return surface_ ? surface_->graphics() : 0; }
const MeshRenderer* Canvas::worldRenderer() const { return surface_ ? surface_->renderer() : nullptr; }

// The search starts at the parent, since FindCanvasFor would otherwise find this canvas itself.
// Disabled canvases above do not count, so disabling an outer canvas can turn a nested one into a
// root.
bool Canvas::isRootCanvas() const {
    const Transform* parent = sceneObject().transform().parent();
    return !parent || !FindCanvasFor(parent->sceneObject());
}

// Keeps overwriting the result up to the top of the hierarchy, so the outermost enabled canvas
// wins, where FindCanvasFor stops at the nearest.
Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (const Transform* t = sceneObject().transform().parent(); t; t = t->parent())
        if (Canvas* c = t->sceneObject().GetComponent<Canvas>(); c && c->enabled()) root = c;
    return root;
}

int Canvas::EffectiveSortOrder() {
    if (overrideSorting || isRootCanvas()) return sortOrder;
    return rootCanvas()->sortOrder;
}

float Canvas::ScaleFor(int screenWidth, int screenHeight) const {
    if (scaleMode == ScaleMode::ScaleWithScreenSize) {
        // The negated comparisons turn away NaN along with zero and negative sizes, none of which
        // would give a usable logarithm below.
        if (!(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f)) return 1.0f;
        // Blending in log space keeps a 2x wider and 2x shorter screen at scale 1 for a match of 0.5.
        const float logW = std::log2(static_cast<float>(std::max(screenWidth, 1)) / referenceResolution.x);
        const float logH = std::log2(static_cast<float>(std::max(screenHeight, 1)) / referenceResolution.y);
        // With an 800x600 reference, a 1600x600 screen gives logs 1 and 0: match 0 yields scale 2,
        // match 1 yields 1, and 0.5 yields about 1.41.
        const float blended = Mathf::LerpUnclamped(logW, logH, Mathf::Clamp01(matchWidthOrHeight));
        return std::exp2(blended);
    }
    return scaleFactor > 0.0f ? scaleFactor : 1.0f;
}

void Canvas::FitToScreen(int screenWidth, int screenHeight) {
    scale_ = ScaleFor(screenWidth, screenHeight);
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    const Vector2 size(static_cast<float>(screenWidth) / scale_, static_cast<float>(screenHeight) / scale_);
    // Each setter is called just when its value differs, so a repeated fit to an unchanged screen
    // leaves the transform alone.
    if (rt->anchorMin() != Vector2::Zero() || rt->anchorMax() != Vector2::Zero()) rt->SetAnchors(Vector2::Zero(), Vector2::Zero());
    if (rt->pivot() != Vector2(0.5f, 0.5f)) rt->SetPivot(Vector2(0.5f, 0.5f));
    if (rt->anchoredPosition() != Vector2::Zero()) rt->SetAnchoredPosition(Vector2::Zero());
    if (rt->sizeDelta() != size) rt->SetSizeDelta(size);
    Transform& t = transform();
    // The position is in pixels but the size is in canvas units. The scale joins them: 800 units
    // at scale 2 reach 800 pixels to each side of the centre of a 1600 pixel screen.
    const Vector3 centre(screenWidth * 0.5f, screenHeight * 0.5f, 0.0f);
    if (t.position() != centre) t.SetPosition(centre);
    if (!t.rotation().ExactlyEquals(Quaternion::Identity())) t.SetRotation(Quaternion::Identity());
    const Vector3 scale(scale_, scale_, 1.0f);
    if (t.localScale() != scale) t.SetLocalScale(scale);
}

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) sceneObject().AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
    auto& r = Registry();
    // A canvas listed twice would get two batches and be drawn twice.
    if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
    // Fitting here gives the canvas a valid scale and size before the next layout pass.
    if (isRootCanvas() && renderMode == RenderMode::ScreenSpaceOverlay) FitToScreen(Screen::width(), Screen::height());
}

void Canvas::OnDisable() {
    std::erase(Registry(), this);
    surface_.reset(); // the cameras stop drawing it at once
}

void Canvas::LateUpdate() {
    if (renderMode != RenderMode::WorldSpace || !isRootCanvas()) {
        // Covers a canvas that changed mode or gained a canvas above it while running; its old
        // surface must not linger.
        surface_.reset();
        return;
    }
    if (billboard)
        if (const Camera* camera = eventCamera()) transform().SetRotation(camera->transform().rotation());
    // Drawn through the UI system's context; without one, UI draws nowhere.
    UiSystem* ui = UiSystem::Current();
    if (!ui) return;
    // Kept for later frames until the canvas is disabled or stops being a world-space root.
    if (!surface_) surface_ = std::make_unique<WorldCanvasSurface>();
    ui->DrawWorldCanvas(*this, *surface_);
}

void Canvas::Describe(FieldVisitor& v) {
    Visit(v, "sortOrder", sortOrder);
    Visit(v, "overrideSorting", overrideSorting);
    Visit(v, "scaleMode", scaleMode);
    Visit(v, "scaleFactor", scaleFactor);
    Visit(v, "referenceResolution", referenceResolution);
    Visit(v, "matchWidthOrHeight", matchWidthOrHeight);
    Visit(v, "renderMode", renderMode);
    Visit(v, "worldCamera", worldCamera);
    Visit(v, "billboard", billboard);
}

} // namespace engine
