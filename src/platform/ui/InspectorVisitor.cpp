/*
 * Turns the calls of a Describe walk into ImGui widgets, keeping one stack frame for each record
 * or array it has entered. A record's leaf values wait in its frame until EndObject draws them as
 * one compact widget, or until a fifth leaf or some other kind of item forces the frame open as a
 * tree node. Leaves, tree nodes and buttons are also recorded with the overlay under a
 * slash-separated path. Stack depth, path and ImGui tree nesting move together, so every Begin
 * that returns true needs its matching End.
 */
#include "platform/ui/InspectorVisitor.h"

#include "platform/core/Reference.h"
#include "platform/core/SerializedEvent.h"
#include "platform/ui/DeveloperOverlay.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace engine {
namespace {

// ImGui calls this when the edited text needs a different buffer size. Resizing can move the
// string's storage, so Buf must be pointed at the new data before ImGui writes on.
int ResizeString(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* s = static_cast<std::string*>(data->UserData);
        s->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = s->data();
    }
    return 0;
}

bool Named(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

} // namespace

InspectorVisitor::InspectorVisitor(DeveloperOverlay& overlay, const char* rootPath) : overlay_(overlay) {
    std::snprintf(path_, sizeof(path_), "%s", rootPath ? rootPath : "");
    // Measured on the stored copy, since a root path of 128 characters or more was cut to fit.
    pathLength_ = static_cast<int>(std::strlen(path_));
    Frame& root = stack_[0];
    // The root has no tree node of its own, so it counts as opened and its leaves draw at once
    // instead of waiting.
    root.opened = true;
    root.pathLength = pathLength_;
}

InspectorVisitor::~InspectorVisitor() = default;

const char* InspectorVisitor::Label(const char* name, const char** segment) {
    if (name) {
        *segment = name;
        return name;
    }
    Frame& top = stack_[depth_];
    // Only unnamed items use up an index: the third one gets label "[2]" and segment "2". Both
    // strings live in member buffers that the next unnamed item overwrites.
    const int index = top.nextIndex++;
    std::snprintf(label_, sizeof(label_), "[%d]", index);
    std::snprintf(segment_, sizeof(segment_), "%d", index);
    *segment = segment_;
    return label_;
}

void InspectorVisitor::PushPath(const char* segment) {
    const int room = static_cast<int>(sizeof(path_)) - pathLength_;
    if (room <= 1) return;
    const int n = std::snprintf(path_ + pathLength_, static_cast<std::size_t>(room), "/%s", segment);
    // snprintf returns the length it wanted, not what it wrote. Adding "value" to "Slider" moves
    // the length from 6 to 12; a segment that is cut short leaves it at 127, on the terminator.
    pathLength_ = n < room ? pathLength_ + n : static_cast<int>(sizeof(path_)) - 1;
}

void InspectorVisitor::PopPath(int length) {
    pathLength_ = length;
    path_[length] = '\0';
}

bool InspectorVisitor::Visible() const {
    const Frame& top = stack_[depth_];
    return top.visible && top.expanded;
}

// Reads the rect of the last ImGui item, so it must run right after the widget and before its path
// segment is popped. ImGui's y grows downwards: on a display 1080 high, an item from 100 to 120 is
// recorded as 960 to 980.
void InspectorVisitor::Record() {
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    const float h = ImGui::GetIO().DisplaySize.y;
    overlay_.RecordField(path_, Rect::MinMax(lo.x, h - hi.y, hi.x, h - lo.y));
}

void InspectorVisitor::DrawLeaf(const Pending& p) {
    const char* segment = nullptr;
    const char* label = Label(p.name, &segment);
    const int before = pathLength_;
    PushPath(segment);
    switch (p.kind) {
    case Kind::Bool: ImGui::Checkbox(label, static_cast<bool*>(p.value)); break;
    case Kind::Int: ImGui::DragInt(label, static_cast<int*>(p.value), 0.1f); break;
    case Kind::Float: ImGui::DragFloat(label, static_cast<float*>(p.value), 0.01f, 0.0f, 0.0f, "%.3f"); break;
    case Kind::Double: ImGui::DragScalar(label, ImGuiDataType_Double, p.value, 0.01f); break;
    case Kind::String: {
        auto* s = static_cast<std::string*>(p.value);
        // The size passed includes the terminator, hence the extra one. Longer text goes through
        // ResizeString, which gets the string itself as user data.
        ImGui::InputText(label, s->data(), s->capacity() + 1, ImGuiInputTextFlags_CallbackResize, ResizeString, s);
        break;
    }
    }
    Record();
    PopPath(before);
}

// Waiting leaves keep only pointers, so the name and value must stay valid until the record ends
// or opens.
void InspectorVisitor::Leaf(Kind kind, const char* name, void* value) {
    if (overflow_) return;
    Frame& top = stack_[depth_];
    if (!top.opened) {
        if (top.pendingCount < static_cast<int>(top.pending.size())) {
            top.pending[static_cast<std::size_t>(top.pendingCount++)] = {kind, name, value};
            return;
        }
        // A fifth leaf rules out a compact widget. Opening the frame draws the four waiting leaves
        // first, which keeps the fields in order.
        Open(top);
    }
    if (Visible()) DrawLeaf({kind, name, value});
}

void InspectorVisitor::Field(const char* name, bool& value) { Leaf(Kind::Bool, name, &value); }
void InspectorVisitor::Field(const char* name, int& value) { Leaf(Kind::Int, name, &value); }
void InspectorVisitor::Field(const char* name, float& value) { Leaf(Kind::Float, name, &value); }
void InspectorVisitor::Field(const char* name, double& value) { Leaf(Kind::Double, name, &value); }
void InspectorVisitor::Field(const char* name, std::string& value) { Leaf(Kind::String, name, &value); }

void InspectorVisitor::Open(Frame& f) {
    f.opened = true;
    // TreeNode is skipped under a closed ancestor, as calling it would draw the node there.
    f.expanded = f.visible && ImGui::TreeNode(f.label);
    if (f.visible) Record();
    const int count = f.pendingCount;
    // Cleared even when the node is closed: its leaves are then dropped for this walk.
    f.pendingCount = 0;
    if (!f.expanded) return;
    for (int i = 0; i < count; ++i) DrawLeaf(f.pending[static_cast<std::size_t>(i)]);
}

// One widget for a small record of floats laid out in a row: a vector, a
// colour, a curve key.
bool InspectorVisitor::DrawCompact(Frame& f) {
    const int n = f.pendingCount;
    if (n < 2) return false;
    for (int i = 0; i < n; ++i) {
        const Pending& p = f.pending[static_cast<std::size_t>(i)];
        if (p.kind != Kind::Float) return false;
        // The vector and colour widgets take one pointer to consecutive floats, so the values must
        // be neighbours in memory and in the order they were visited.
        if (static_cast<float*>(p.value) != static_cast<float*>(f.pending[0].value) + i) return false;
    }
    auto* v = static_cast<float*>(f.pending[0].value);
    auto names = [&](std::initializer_list<const char*> want) {
        // Comparing the counts first stops x, y from matching an x, y, z record and keeps the
        // index below within the waiting leaves.
        if (static_cast<int>(want.size()) != n) return false;
        int i = 0;
        for (const char* w : want)
            if (!Named(f.pending[static_cast<std::size_t>(i++)].name, w)) return false;
        return true;
    };
    if (names({"x", "y"})) {
        ImGui::DragFloat2(f.label, v, 0.1f);
    } else if (names({"x", "y", "z"})) {
        ImGui::DragFloat3(f.label, v, 0.1f);
    } else if (names({"x", "y", "z", "w"})) {
        ImGui::DragFloat4(f.label, v, 0.01f);
    } else if (names({"r", "g", "b", "a"})) {
        ImGui::ColorEdit4(f.label, v, ImGuiColorEditFlags_Float | ImGuiColorEditFlags_AlphaPreviewHalf);
    } else if (names({"time", "value", "inTangent", "outTangent"})) {
        ImGui::TextDisabled("%s  t %.3f  v %.3f  in %.3f  out %.3f", f.label, v[0], v[1], v[2], v[3]);
    } else {
        // The leaves are still waiting, so EndObject can fall back to Open.
        return false;
    }
    Record();
    f.pendingCount = 0;
    return true;
}

// Returns true even when the stack is full, so that the walk still reaches EndObject and the
// overflow count falls back to zero. With 16 frames, one of them the root, records nest 15 deep
// before that happens.
bool InspectorVisitor::BeginObject(const char* name) {
    if (overflow_ || depth_ + 1 >= static_cast<int>(stack_.size())) {
        ++overflow_;
        return true;
    }
    Frame& parent = stack_[depth_];
    // Must come before the child's label and path: the parent's node and waiting leaves belong
    // above the child, and Open records the parent under the current path.
    if (!parent.opened) Open(parent);
    const char* segment = nullptr;
    const char* label = Label(name, &segment);
    const bool visible = Visible();
    Frame& f = stack_[static_cast<std::size_t>(++depth_)];
    // The slot may still hold an earlier sibling's state.
    f = Frame();
    std::snprintf(f.label, sizeof(f.label), "%s", label);
    f.visible = visible;
    f.pathLength = pathLength_;
    PushPath(segment);
    return true;
}

void InspectorVisitor::EndObject() {
    if (overflow_) {
        --overflow_;
        return;
    }
    if (depth_ == 0) return;
    Frame& f = stack_[static_cast<std::size_t>(depth_)];
    // A record still unopened here held at most four leaves and nothing nested. An empty one
    // becomes a tree node without children.
    if (!f.opened && f.visible && !DrawCompact(f)) Open(f);
    // Only a TreeNode that returned true may be popped. A compact record was never opened, and its
    // expanded flag is still true by default, so both flags are needed.
    if (f.opened && f.expanded) ImGui::TreePop();
    PopPath(f.pathLength);
    --depth_;
}

// Returns false without pushing a frame when the array is hidden, collapsed or too deep, so
// EndArray may only follow a true result.
bool InspectorVisitor::BeginArray(const char* name, std::size_t& size) {
    if (overflow_ || depth_ + 1 >= static_cast<int>(stack_.size())) return false;
    Frame& parent = stack_[depth_];
    if (!parent.opened) Open(parent);
    const char* segment = nullptr;
    const char* label = Label(name, &segment);
    if (!Visible()) return false;
    const int before = pathLength_;
    PushPath(segment);
    // The label alone is the ImGui id, so the node stays open when the element count in its text
    // changes.
    const bool open = ImGui::TreeNode(label, "%s [%zu]", label, size);
    Record();
    PopPath(before);
    if (!open) return false;
    Frame& f = stack_[static_cast<std::size_t>(++depth_)];
    f = Frame();
    std::snprintf(f.label, sizeof(f.label), "%s", label);
    f.array = true;
    f.opened = true;
    f.pathLength = pathLength_;
    PushPath(segment);
    return true;
}

void InspectorVisitor::EndArray() {
    if (depth_ == 0) return;
    Frame& f = stack_[static_cast<std::size_t>(depth_)];
    // No check is needed, as an array frame exists only if its tree node was open.
    ImGui::TreePop();
    PopPath(f.pathLength);
    --depth_;
}

void InspectorVisitor::Reference(const char* name, ReferenceField& ref) {
    if (overflow_) return;
    Frame& top = stack_[depth_];
    if (!top.opened) Open(top);
    const char* segment = nullptr;
    const char* label = Label(name, &segment);
    if (!Visible()) return;
    const Object* o = ref.GetObject();
    if (Exists(o)) {
        ImGui::TextDisabled("%s: %s (%s)", label, o->name().c_str(), o->TypeName());
    } else {
        ImGui::TextDisabled("%s: none", label);
    }
}

void InspectorVisitor::Event(const char* name, EventField& event) {
    if (overflow_) return;
    Frame& top = stack_[depth_];
    if (!top.opened) Open(top);
    const char* segment = nullptr;
    const char* label = Label(name, &segment);
    if (!Visible()) return;
    ImGui::TextDisabled("%s: %d receivers", label, event.GetPersistentEventCount());
}

void InspectorVisitor::Operation(const char* name, const OperationBinding& op) {
    if (overflow_) return;
    Frame& top = stack_[depth_];
    if (!top.opened) Open(top);
    if (!Visible() || !name) return;
    if (op.argType) return; // operations that need an argument are for events, not buttons
    const int before = pathLength_;
    PushPath(name);
    // The button comes first in the condition, so it is drawn even without a thunk. A click runs
    // the operation at once, in the middle of the walk.
    if (ImGui::SmallButton(name) && op.thunk) op.thunk(op.self, op.fn, nullptr);
    Record();
    PopPath(before);
}

} // namespace engine
