#pragma once
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/ui/Rect.h"

#include <array>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

// The developer window over the game (toggled by F1): frame time, the tail of
// the log, and an inspector that edits the reflected fields of any object
// picked from the scene (floats as drag fields, bools as checkboxes, strings,
// vectors and colours; curves, references and events read-only). Drawn by
// the UI system inside its ImGui frame while visible.
class DeveloperOverlay {
public:
    static void Toggle();
    static bool IsVisible();
    static void SetVisible(bool visible);

    // Chooses the object the inspector shows (null: none). Its children and
    // the other roots stay pickable in the window.
    void Inspect(SceneObject* object);
    SceneObject* inspected() const;

    // Draws the window; the UI system calls it between ImGui's NewFrame and Render.
    void Draw();

    // Where the widget of a field of the inspected object was drawn in the last
    // frame, in screen pixels with y up. Paths are "Component/field" with
    // nested records and array elements below ("Slider/colors/normalColor",
    // "Animator/states/0/name"); the object list's entries are "objects/<name>".
    // False when it was not drawn.
    bool FieldRect(std::string_view path, Rect& out) const;

    // Called by the inspector for every widget it draws.
    void RecordField(std::string_view path, const Rect& rect);

private:
    void DrawStats();
    void DrawLog();
    void DrawTree(SceneObject& object);
    void DrawInspected(SceneObject& object);

    static constexpr int kFrameSamples = 120;
    std::array<float, kFrameSamples> frameMs_{};
    int frameHead_ = 0;
    std::vector<Log::Line> tail_;
    float tailAge_ = 1e9f;
    Ref<SceneObject> inspected_;

    struct FieldEntry {
        char path[128];
        Rect rect;
    };
    static constexpr int kMaxFields = 256;
    std::array<FieldEntry, kMaxFields> fields_{};
    int fieldCount_ = 0;
};

} // namespace engine
