#pragma once
#include "platform/core/Reflect.h"

#include <array>

namespace engine {

class DeveloperOverlay;

// Draws a Describe walk as ImGui widgets that edit the fields in place.
// Leaf fields of a record wait until the record ends, so a record of x, y
// (z, w) floats becomes one vector field and r, g, b, a one colour; a curve's
// keys are shown, not edited. Anything else nests as a tree. Only for use
// inside an ImGui window.
class InspectorVisitor : public FieldVisitor {
public:
    // `rootPath` starts the paths recorded with the overlay ("Slider").
    InspectorVisitor(DeveloperOverlay& overlay, const char* rootPath);
    ~InspectorVisitor() override;

    void Field(const char* name, bool& value) override;
    void Field(const char* name, int& value) override;
    void Field(const char* name, float& value) override;
    void Field(const char* name, double& value) override;
    void Field(const char* name, std::string& value) override;
    bool BeginObject(const char* name) override;
    void EndObject() override;
    bool BeginArray(const char* name, std::size_t& size) override;
    void EndArray() override;
    void Reference(const char* name, ReferenceField& ref) override;
    void Event(const char* name, EventField& event) override;
    void Operation(const char* name, const OperationBinding& op) override;
    bool IsReading() const override { return false; }

private:
    enum class Kind { Bool, Int, Float, Double, String };
    struct Pending {
        Kind kind;
        const char* name;
        void* value;
    };
    struct Frame {
        char label[32] = {};
        bool array = false;
        bool opened = false;   // drawn as a tree node already
        bool expanded = true;  // its tree node is open (children are drawn)
        bool visible = true;   // every tree node above it is open
        int nextIndex = 0;     // array: index of the next element
        int pathLength = 0;    // path length before this frame's segment
        std::array<Pending, 4> pending{};
        int pendingCount = 0;
    };

    // The label of the next item under the current frame ("[3]" inside arrays)
    // and its path segment ("3"); array indices advance with each call.
    const char* Label(const char* name, const char** segment);
    void PushPath(const char* segment);
    void PopPath(int length);
    void Leaf(Kind kind, const char* name, void* value);
    void DrawLeaf(const Pending& p);
    void Open(Frame& f);
    bool DrawCompact(Frame& f);
    bool Visible() const;
    void Record();

    DeveloperOverlay& overlay_;
    std::array<Frame, 16> stack_{};
    int depth_ = 0;
    char path_[128] = {};
    int pathLength_ = 0;
    char label_[32] = {};
    char segment_[16] = {};
    int overflow_ = 0; // records nested deeper than the stack, walked but not drawn
};

} // namespace engine
