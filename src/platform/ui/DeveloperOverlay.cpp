/*
 * Builds an ImGui window with frame times, the log tail, line toggles and an object inspector,
 * then draws world-space debug lines behind it. Draw drives everything: it clears the recorded
 * widget rectangles, stores the frame's time, lays out the sections and ends with the lines, so a
 * toggle changed in the window takes effect in the same frame. The widgets drawn on the way report
 * their place through RecordField, and FieldRect answers from that table until the next Draw.
 * Visibility is one flag for the process, while the picked object, the log copy and the line
 * sources belong to the instance.
 */
#include "platform/ui/DeveloperOverlay.h"

#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/InspectorVisitor.h"
#if TORVA_UI_NAV
#include "platform/ui/NavigationLineSource.h"
#endif

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace engine {
namespace {

bool g_visible = false;
constexpr float kTailRefreshSeconds = 0.5f;

// Info leaves the switch and shares the grey fallback, which also covers a value outside the three
// cases.
ImVec4 LevelColor(LogLevel level) {
    switch (level) {
    case LogLevel::Error: return ImVec4(1.0f, 0.45f, 0.4f, 1.0f);
    case LogLevel::Warning: return ImVec4(1.0f, 0.85f, 0.35f, 1.0f);
    case LogLevel::Info: break;
    }
    return ImVec4(0.85f, 0.85f, 0.85f, 1.0f);
}

} // namespace

DeveloperOverlay::DeveloperOverlay() {
    lines_.reserve(256);
    drawn_.reserve(256);
#if TORVA_UI_NAV
    // Added with the default `shown` of false, so the navigation lines stay off until their toggle
    // is ticked.
    AddLineSource("Navigation", NavigationLineSource());
#endif
}

DeveloperOverlay::~DeveloperOverlay() = default;

void DeveloperOverlay::Toggle() { g_visible = !g_visible; }
bool DeveloperOverlay::IsVisible() { return g_visible; }
void DeveloperOverlay::SetVisible(bool visible) { g_visible = visible; }

void DeveloperOverlay::Inspect(SceneObject* object) { inspected_.Reset(object); }
SceneObject* DeveloperOverlay::inspected() const { return inspected_.Get(); }

// Entries past kMaxFields are dropped for this frame. A path is cut to 127 bytes so that the
// terminator still fits in the 128-byte buffer.
void DeveloperOverlay::RecordField(std::string_view path, const Rect& rect) {
    if (fieldCount_ >= kMaxFields) return;
    FieldEntry& e = fields_[static_cast<std::size_t>(fieldCount_++)];
    const std::size_t n = std::min(path.size(), sizeof(e.path) - 1);
    std::memcpy(e.path, path.data(), n);
    e.path[n] = '\0';
    e.rect = rect;
}

// Linear search in drawing order; when two widgets share a path, such as two objects with the same
// name, the first one drawn answers.
bool DeveloperOverlay::FieldRect(std::string_view path, Rect& out) const {
    for (int i = 0; i < fieldCount_; ++i) {
        if (path != fields_[static_cast<std::size_t>(i)].path) continue;
        out = fields_[static_cast<std::size_t>(i)].rect;
        return true;
    }
    return false;
}

void DeveloperOverlay::Draw() {
    fieldCount_ = 0;
    const float dt = Time::unscaledDeltaTime();
    frameMs_[static_cast<std::size_t>(frameHead_)] = dt * 1000.0f;
    // After this step frameHead_ points at the oldest sample, which is also the next one to be
    // overwritten. DrawStats relies on that.
    frameHead_ = (frameHead_ + 1) % kFrameSamples;
    tailAge_ += dt;

    ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f), ImGuiCond_FirstUseEver);
    // Leaves 10 pixels above and below, but never goes under 200: a 1080-pixel display gives 1060.
    // FirstUseEver means that a size or position the user has chosen is kept.
    const float height = std::max(200.0f, ImGui::GetIO().DisplaySize.y - 20.0f);
    ImGui::SetNextWindowSize(ImVec2(480.0f, height), ImGuiCond_FirstUseEver);
    bool open = true;
    if (ImGui::Begin("Developer", &open)) {
        DrawStats();
        DrawLog();
        DrawLineToggles();
        if (ImGui::CollapsingHeader("Inspector", ImGuiTreeNodeFlags_DefaultOpen)) {
            if (Scene::HasCurrent()) {
                ImGui::BeginChild("Objects", ImVec2(0.0f, 120.0f), true);
                for (const auto& root : Scene::Current().roots()) DrawTree(*root);
                ImGui::EndChild();
            }
            if (SceneObject* o = inspected_.Get()) DrawInspected(*o);
        }
    }
    // ImGui wants End after every Begin, even when Begin returned false for a collapsed window, so
    // this stays outside the if.
    ImGui::End();
    // Begin clears `open` when the window's close button is clicked; the flag is changed only
    // after the window has been finished.
    if (!open) g_visible = false;
    DrawLines();
}

int DeveloperOverlay::AddLineSource(std::string name, DebugLineSource source, bool shown) {
    // Ids count up and are not reused, so an old id cannot remove a source added later.
    const int id = nextSourceId_++;
    sources_.push_back({id, std::move(name), std::move(source), shown});
    return id;
}

void DeveloperOverlay::RemoveLineSource(int id) {
    std::erase_if(sources_, [id](const LineSource& s) { return s.id == id; });
}

void DeveloperOverlay::SetLinesShown(std::string_view name, bool shown) {
    // Names need not be unique: this switches every source with the name, while LinesShown reports
    // the first match.
    for (LineSource& s : sources_)
        if (s.name == name) s.shown = shown;
}

bool DeveloperOverlay::LinesShown(std::string_view name) const {
    for (const LineSource& s : sources_)
        if (s.name == name) return s.shown;
    return false;
}

void DeveloperOverlay::DrawLineToggles() {
    if (sources_.empty() || !ImGui::CollapsingHeader("Debug lines", ImGuiTreeNodeFlags_DefaultOpen)) return;
    const float h = ImGui::GetIO().DisplaySize.y;
    char path[96];
    for (LineSource& s : sources_) {
        // The id keeps the checkboxes of two sources with the same name apart, since ImGui
        // otherwise identifies a widget by its label.
        ImGui::PushID(s.id);
        ImGui::Checkbox(s.name.c_str(), &s.shown);
        const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
        std::snprintf(path, sizeof(path), "lines/%s", s.name.c_str());
        // ImGui measures y downwards and the recorded rectangles upwards, so the edges swap. On a
        // 1080-pixel display, a widget from y 100 to 120 is stored as 960 to 980.
        RecordField(path, Rect::MinMax(lo.x, h - hi.y, hi.x, h - lo.y));
        ImGui::PopID();
    }
}

void DeveloperOverlay::DrawLines() {
    // Cleared before the camera check, so drawnLines() is empty rather than left over from an
    // earlier frame when there is no main camera.
    drawn_.clear();
    lines_.clear();
    const Camera* camera = Camera::Main();
    if (!camera) return;
    // Index walk: a source may add or remove sources (its own included).
    for (std::size_t i = 0; i < sources_.size(); ++i)
        if (sources_[i].shown && sources_[i].fill) sources_[i].fill(lines_);
    if (lines_.empty()) return;

    const Vector3 eye = camera->transform().position();
    const Vector3 forward = camera->transform().forward();
    // The floor keeps the cut in front of the eye even if the camera's near plane is set to zero
    // or less.
    const float nearPlane = std::max(camera->nearClipPlane, 1e-4f);
    const float height = ImGui::GetIO().DisplaySize.y;
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    for (const DebugLine& line : lines_) {
        Vector3 a = line.a, b = line.b;
        // One NaN or infinite end would spoil the distances and the projection, so the whole
        // segment is skipped.
        if (!a.IsFinite() || !b.IsFinite()) continue;
        // Signed distances along the view direction, not straight-line distances from the eye;
        // that is the measure the near plane uses.
        const float da = Vector3::Dot(a - eye, forward), db = Vector3::Dot(b - eye, forward);
        // Past this check at most one end is nearer than the plane, so only one of the two cuts
        // below can run and db - da is not zero. With the plane at 0.1, da = -0.9 and db = 1.1,
        // the factor is 1.0 / 2.0, so `a` moves halfway to `b`.
        if (da < nearPlane && db < nearPlane) continue;
        // Cut at the near plane: a point behind the eye would project mirrored.
        if (da < nearPlane) a = Vector3::LerpUnclamped(a, b, (nearPlane - da) / (db - da));
        if (db < nearPlane) b = Vector3::LerpUnclamped(a, b, (nearPlane - da) / (db - da));
        const Vector3 sa = camera->WorldToScreenPoint(a), sb = camera->WorldToScreenPoint(b);
        // Kept with y up, as drawnLines() promises; only the ImGui call below flips y.
        drawn_.push_back({Vector2(sa.x, sa.y), Vector2(sb.x, sb.y), line.color});
        list->AddLine(ImVec2(sa.x, height - sa.y), ImVec2(sb.x, height - sb.y), PackColor(line.color), 1.5f);
    }
}

void DeveloperOverlay::DrawStats() {
    float sum = 0.0f;
    for (float ms : frameMs_) sum += ms;
    const float average = sum / static_cast<float>(kFrameSamples);
    // The newest sample sits just before the head; adding kFrameSamples first avoids a negative
    // index. With the head at 0 this reads slot 119.
    const float last = frameMs_[static_cast<std::size_t>((frameHead_ + kFrameSamples - 1) % kFrameSamples)];
    ImGui::Text("Frame %.2f ms (average %.2f ms, %.0f fps)", last, average, average > 0.0f ? 1000.0f / average : 0.0f);
    // Passing frameHead_ as the offset makes the plot start at the oldest sample, so time runs
    // from left to right.
    ImGui::PlotLines("##frames", frameMs_.data(), kFrameSamples, frameHead_, nullptr, 0.0f, 50.0f, ImVec2(-1.0f, 40.0f));
}

void DeveloperOverlay::DrawLog() {
    if (!ImGui::CollapsingHeader("Log", ImGuiTreeNodeFlags_DefaultOpen)) return;
    // The tail is copied a few times a second, not every frame.
    if (tailAge_ >= kTailRefreshSeconds) {
        tail_ = Log::Tail();
        tailAge_ = 0.0f;
    }
    ImGui::BeginChild("LogLines", ImVec2(0.0f, 120.0f), true, ImGuiWindowFlags_HorizontalScrollbar);
    for (const Log::Line& line : tail_) {
        ImGui::PushStyleColor(ImGuiCol_Text, LevelColor(line.level));
        // Takes the text as a range without format parsing, so a percent sign in a log message is
        // printed as it is.
        ImGui::TextUnformatted(line.text.c_str(), line.text.c_str() + line.text.size());
        ImGui::PopStyleColor();
    }
    // Follows new lines only while the view is already at the bottom; a reader who has scrolled up
    // stays there.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

// Draws one row and recurses into the children only while the row is open. Each row is recorded as
// a widget, so rows under a closed parent have no rectangle that frame.
void DeveloperOverlay::DrawTree(SceneObject& object) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (object.transform().childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (inspected_.Get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
    if (!object.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // The object's address is the ImGui id, so siblings with the same name open and close
    // separately.
    const bool open = ImGui::TreeNodeEx(&object, flags, "%s", object.name().c_str());
    if (!object.activeInHierarchy()) ImGui::PopStyleColor();
    char path[96];
    std::snprintf(path, sizeof(path), "objects/%s", object.name().c_str());
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    const float h = ImGui::GetIO().DisplaySize.y;
    RecordField(path, Rect::MinMax(lo.x, h - hi.y, hi.x, h - lo.y));
    // A click on the arrow only opens or closes the row; a click elsewhere on it picks the object.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) Inspect(&object);
    if (!open) return;
    for (Transform* child : object.transform().children()) DrawTree(child->sceneObject());
    // Reached for leaves as well, because ImGui reports a leaf node as open and expects the
    // matching pop.
    ImGui::TreePop();
}

void DeveloperOverlay::DrawInspected(SceneObject& object) {
    ImGui::Separator();
    ImGui::PushID(&object);
    bool active = object.activeSelf();
    if (ImGui::Checkbox("##active", &active)) object.SetActive(active);
    ImGui::SameLine();
    ImGui::Text("%s  (layer %d, tag %s)", object.name().c_str(), object.layer(), object.tag().c_str());

    Transform& t = object.transform();
    if (ImGui::TreeNodeEx("Transform", ImGuiTreeNodeFlags_DefaultOpen)) {
        Vector3 p = t.localPosition();
        // DragFloat3 edits three consecutive floats starting at x, here in a local copy. The
        // setter runs only on a change, so merely showing an object does not write to its
        // transform.
        if (ImGui::DragFloat3("position", &p.x, 0.1f)) t.SetLocalPosition(p);
        Vector3 e = t.localEulerAngles();
        if (ImGui::DragFloat3("rotation", &e.x, 0.5f)) t.SetLocalEulerAngles(e);
        Vector3 s = t.localScale();
        if (ImGui::DragFloat3("scale", &s.x, 0.01f)) t.SetLocalScale(s);
        ImGui::TreePop();
    }
    const auto& comps = object.components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
        Component& c = *comps[i];
        if (!c.IsAlive()) continue;
        // The index separates two components of the same type, whose checkbox and tree labels
        // would otherwise collide.
        ImGui::PushID(static_cast<int>(i));
        bool enabled = c.enabled();
        if (ImGui::Checkbox("##enabled", &enabled)) c.SetEnabled(enabled);
        ImGui::SameLine();
        if (ImGui::TreeNodeEx(c.TypeName(), ImGuiTreeNodeFlags_DefaultOpen)) {
            InspectorVisitor visitor(*this, c.TypeName());
            // The component names its own fields to the visitor, which draws a widget for each;
            // the type name forms the first part of the recorded paths.
            c.Describe(visitor);
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    ImGui::PopID();
}

} // namespace engine
