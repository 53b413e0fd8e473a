/*
 * Keeps a chosen index within a list of options, mirrors its text in a caption and builds the
 * pop-up list from scene objects each time it opens. Value changes by code or by click go through
 * Set, which clamps, refreshes the caption and then notifies. Show creates a full-screen blocker
 * under the root canvas and a list under the widget; their DropdownItem components send clicks
 * back to OnItemChosen, which ends in Hide. The handles to those two objects are the only record
 * of the open state.
 */
#include "platform/ui/Dropdown.h"

#include "platform/core/Reflect.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DropdownItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cfloat>

namespace engine {
namespace {

// Above anything authored: the open list and the blocker just under it.
constexpr int kListSortOrder = 30000;
// One below the list, so the blocker covers the rest of the interface while the list's items still
// get their clicks.
constexpr int kBlockerSortOrder = 29999;
constexpr float kListPadding = 2.0f;
constexpr float kTextMargin = 8.0f;

SceneObject* MakeChild(SceneObject& parent, const std::string& name) {
    SceneObject* o = SceneObject::Create(name);
    o->SetLayer(parent.layer());
    o->transform().SetParent(&parent.transform(), false);
    return o;
}

// Anchors to the parent's corners, so the size delta is relative to the parent: an inset of 8 in a
// parent 200 wide gives 184, centred.
RectTransform* Stretch(SceneObject& o, float inset) {
    auto* rt = o.AddComponent<RectTransform>();
    rt->SetAnchors(Vector2::Zero(), Vector2::One());
    rt->SetPivot(Vector2(0.5f, 0.5f));
    rt->SetSizeDelta(Vector2(-2.0f * inset, -2.0f * inset));
    rt->SetAnchoredPosition(Vector2::Zero());
    return rt;
}

} // namespace

void Dropdown::OptionData::Describe(FieldVisitor& v) { Visit(v, "text", text); }

// With three options, 5 becomes 2 and -1 becomes 0. An empty list also gives 0, so callers must
// check for emptiness before indexing.
int Dropdown::Clamp(int v) const {
    if (options.empty() || v < 0) return 0;
    const int last = static_cast<int>(options.size()) - 1;
    return v > last ? last : v;
}

// The comparison uses the clamped value: with three options and the last one chosen, asking for 7
// changes nothing and stays silent. Value and caption are updated before the event, so a listener
// that reads value() sees the new choice.
void Dropdown::Set(int v, bool notify) {
    const int next = Clamp(v);
    const bool changed = next != value_;
    value_ = next;
    RefreshShownValue();
    if (notify && changed) onValueChanged.Invoke(value_);
}

void Dropdown::SetValue(int v) { Set(v, true); }
void Dropdown::SetValueWithoutNotify(int v) { Set(v, false); }

void Dropdown::RefreshShownValue() {
    Text* caption = captionText.Get();
    if (!caption) return;
    // Clamps a copy, because `options` is public and may have shrunk since value_ was set; value_
    // itself is left alone.
    const int v = Clamp(value_);
    caption->text = options.empty() ? std::string() : options[static_cast<std::size_t>(v)].text;
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) options.push_back({t});
    RefreshShownValue();
}

// Resets the choice to 0 without telling listeners.
void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

bool Dropdown::IsExpanded() const { return static_cast<bool>(list_); }
SceneObject* Dropdown::listObject() const { return list_.Get(); }

// Does nothing when the list is already open or the widget cannot be used. Both pop-up objects are
// built from scratch, so options edited while the list is open appear only the next time.
void Dropdown::Show() {
    if (IsExpanded() || !IsActiveAndEnabled() || !IsInteractable()) return;
    Canvas* canvas = FindCanvasFor(sceneObject());
    RectTransform* own = GetComponent<RectTransform>();
    if (!canvas || !own) {
        problem_.Report(*this, "cannot open its list: it is not under a Canvas");
        return;
    }
    Canvas* root = canvas->rootCanvas();

    // The blocker covers the screen just under the list: a click beside the list closes it.
    SceneObject* blocker = MakeChild(root->sceneObject(), "Blocker");
    Stretch(*blocker, 0.0f);
    auto* blockerCanvas = blocker->AddComponent<Canvas>();
    blockerCanvas->overrideSorting = true;
    blockerCanvas->sortOrder = kBlockerSortOrder;
    // Invisible, but it gives raycasts something to hit.
    blocker->AddComponent<Image>()->color = Color::Clear();
    auto* blockerItem = blocker->AddComponent<DropdownItem>();
    blockerItem->owner = this;
    // Outside the range of options, so OnItemChosen closes the list without choosing anything.
    blockerItem->index = -1;
    blocker_.Reset(blocker);

    // Three options at the default height of 30 need 3 * 30 + 2 * 2 = 94 units.
    const float listHeight = itemHeight * static_cast<float>(options.size()) + 2.0f * kListPadding;
    SceneObject* list = MakeChild(sceneObject(), "Dropdown List");
    auto* listRect = list->AddComponent<RectTransform>();
    // Below the widget, its full width; above it when only there is room
    // inside the root canvas (the screen, or a world panel's edges).
    const RectTransform* rootRect = root->GetComponent<RectTransform>();
    const Rect canvasRect = rootRect ? rootRect->rect() : Rect();
    Vector3 corners[4];
    own->GetWorldCorners(corners);
    float below = FLT_MAX, above = -FLT_MAX; // the widget's extent in canvas units
    for (const Vector3& c : corners) {
        // The corners are brought into the root canvas's own space, so they can be compared with
        // its rectangle whatever the canvas's scale or rotation.
        const float y = root->transform().InverseTransformPoint(c).y;
        below = std::min(below, y);
        above = std::max(above, y);
    }
    // Opens upwards only if the list does not fit below and does fit above. With 94 units needed
    // and 50 free below, it flips when at least 94 are free above; if neither side has room it
    // stays below.
    const bool flip = below - canvasRect.yMin() < listHeight && canvasRect.yMax() - above >= listHeight;
    // Anchored to the widget's bottom edge and hung from its own top edge, or the reverse when
    // flipped. The zero width delta below keeps it as wide as the widget.
    listRect->SetAnchors(Vector2(0.0f, flip ? 1.0f : 0.0f), Vector2(1.0f, flip ? 1.0f : 0.0f));
    listRect->SetPivot(Vector2(0.5f, flip ? 0.0f : 1.0f));
    listRect->SetSizeDelta(Vector2(0.0f, listHeight));
    listRect->SetAnchoredPosition(Vector2::Zero());
    auto* listCanvas = list->AddComponent<Canvas>();
    listCanvas->overrideSorting = true;
    listCanvas->sortOrder = kListSortOrder;
    list->AddComponent<Image>()->color = listColor;
    list_.Reset(list);

    const Text* caption = captionText.Get();
    for (std::size_t i = 0; i < options.size(); ++i) {
        SceneObject* item = MakeChild(*list, "Item " + std::to_string(i) + ": " + options[i].text);
        auto* rt = item->AddComponent<RectTransform>();
        rt->SetAnchors(Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
        rt->SetPivot(Vector2(0.5f, 1.0f));
        rt->SetSizeDelta(Vector2(-2.0f * kListPadding, itemHeight));
        // Rows are measured down from the list's top edge: with the defaults, row 2 starts at -2 -
        // 60 = -62.
        rt->SetAnchoredPosition(Vector2(0.0f, -kListPadding - itemHeight * static_cast<float>(i)));
        item->AddComponent<Image>()->color = static_cast<int>(i) == value_ ? selectedItemColor : itemColor;
        auto* di = item->AddComponent<DropdownItem>();
        di->owner = this;
        di->index = static_cast<int>(i);

        SceneObject* label = MakeChild(*item, "Item Label");
        Stretch(*label, 0.0f);
        // Replaces the size from Stretch to leave a margin of 8 at the left and right only.
        label->GetComponent<RectTransform>()->SetSizeDelta(Vector2(-2.0f * kTextMargin, 0.0f));
        auto* text = label->AddComponent<Text>();
        text->text = options[i].text;
        text->fontSize = itemFontSize;
        text->color = itemTextColor;
        text->alignment = TextAnchor::MiddleLeft;
        text->wrap = false;
        // Lets the raycast pass the label and hit the item's image behind it.
        text->raycastTarget = false;
        if (caption) text->font = caption->font;
    }
}

// Harmless when nothing is open. Dropping both handles makes IsExpanded false straight away, so
// Show can run again.
void Dropdown::Hide() {
    if (SceneObject* l = list_.Get()) Destroy(l);
    if (SceneObject* b = blocker_.Get()) Destroy(b);
    list_.Reset();
    blocker_.Reset();
}

void Dropdown::OnItemChosen(int index) {
    // The value is set first, so listeners run while the list still exists; Hide then closes it,
    // even if the same option was picked again.
    if (index >= 0 && index < static_cast<int>(options.size())) SetValue(index);
    Hide();
}

// The list is a child of this object and its background has no click handler, so a click on the
// padding around the items climbs to here and closes the list.
void Dropdown::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left || !CanAct()) return;
    if (IsExpanded()) {
        Hide();
    } else {
        Show();
    }
}

void Dropdown::Start() {
    Selectable::Start();
    // The value and options may have been loaded separately through Describe, which does not
    // clamp. This brings them into line without raising the event.
    value_ = Clamp(value_);
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The blocker lives under the root canvas, not under this widget, so it would stay behind and
    // swallow clicks if it were not removed here.
    Hide();
}

void Dropdown::Describe(FieldVisitor& v) {
    Selectable::Describe(v);
    Visit(v, "captionText", captionText);
    Visit(v, "options", options);
    Visit(v, "value", value_);
    Visit(v, "onValueChanged", onValueChanged);
    Visit(v, "itemHeight", itemHeight);
    Visit(v, "itemFontSize", itemFontSize);
    Visit(v, "listColor", listColor);
    Visit(v, "itemColor", itemColor);
    Visit(v, "selectedItemColor", selectedItemColor);
    Visit(v, "itemTextColor", itemTextColor);
    VisitOperation(v, "SetValue", this, &Dropdown::SetValue);
    VisitOperation(v, "SetValueWithoutNotify", this, &Dropdown::SetValueWithoutNotify);
    VisitOperation(v, "Show", this, &Dropdown::Show);
    VisitOperation(v, "Hide", this, &Dropdown::Hide);
}

} // namespace engine
