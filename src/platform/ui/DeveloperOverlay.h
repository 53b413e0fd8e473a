#pragma once
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/ui/Rect.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

// A segment a system wants to see over the 3D view, world space (metres).
struct DebugLine {
    Vector3 a, b;
    Color color;
};

// A debug line as it was drawn: screen pixels, origin at the lower left, y up.
struct DrawnDebugLine {
    Vector2 a, b;
    Color color;
};

// Appends this frame's lines; called once per drawn frame while its toggle is on.
using DebugLineSource = std::function<void(std::vector<DebugLine>& out)>;

// The developer window over the game (toggled by F1): frame time, the tail of
// the log, and an inspector that edits the reflected fields of any object
// picked from the scene (floats as drag fields, bools as checkboxes, strings,
// vectors and colours; curves, references and events read-only). Drawn by
// the UI system inside its ImGui frame while visible.
//
// It also draws world-space debug lines projected through the main camera,
// over the game's UI and under the window, from named sources that systems
// add; each has a toggle in the window ("Navigation", the navigation mesh and
// the agents' paths, is built in when the navigation library is). Segments
// are cut at the camera's near plane, so a line passing behind the viewer
// still ends where it leaves the view.
class DeveloperOverlay {
public:
    DeveloperOverlay();
    ~DeveloperOverlay();
    DeveloperOverlay(const DeveloperOverlay&) = delete;
    DeveloperOverlay& operator=(const DeveloperOverlay&) = delete;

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

    // --- debug lines ---
    // Adds a source under `name` (its toggle's label; the widget's path is
    // "lines/<name>"). Returns an id for RemoveLineSource. A source must not
    // outlive what it reads: remove it first.
    int AddLineSource(std::string name, DebugLineSource source, bool shown = false);
    void RemoveLineSource(int id);
    // By name; an unknown name does nothing (false when read).
    void SetLinesShown(std::string_view name, bool shown);
    bool LinesShown(std::string_view name) const;
    // What the last drawn frame showed; empty with no main camera or nothing shown.
    const std::vector<DrawnDebugLine>& drawnLines() const { return drawn_; }

private:
    struct LineSource {
        int id;
        std::string name;
        DebugLineSource fill;
        bool shown;
    };
    void DrawStats();
    void DrawLog();
    void DrawLineToggles();
    void DrawLines();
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

    std::vector<LineSource> sources_;
    std::vector<DebugLine> lines_;      // this frame's, reused
    std::vector<DrawnDebugLine> drawn_; // reused
    int nextSourceId_ = 1;
};

} // namespace engine
