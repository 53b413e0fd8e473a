#pragma once
#include "platform/ui/Graphic.h"

#include <string>

namespace engine {

// Where text sits in its rect.
enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

// A text label: one font face at a size in canvas units, aligned in the rect,
// wrapped at its width unless told not to. Line breaks ("\n") are kept. A
// font that does not exist is reported once and the label draws blank.
class Text : public Graphic {
public:
    static constexpr const char* TypeNameStatic() { return "Text"; }

    Text() { color = Color(0.196f, 0.196f, 0.196f, 1.0f); }

    std::string text;
    std::string font = "DejaVuSans"; // a face of the font library (file name without extension)
    int fontSize = 14;               // canvas units; values below 1 draw nothing
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;        // multiple of the font size
    bool wrap = true;                // break lines at the rect's width

    // Size of the text laid out without wrapping (width) and wrapped at the
    // rect's width (height), canvas units; zero until the font is baked.
    float preferredWidth();
    float preferredHeight();

    void Describe(FieldVisitor& v) override;

protected:
    void OnDraw(CanvasRenderer& renderer, const Color& finalColor) override;

private:
    // The face to use, or -1 when it is not ready (missing faces are reported here).
    int ResolveFace();
    std::string resolvedFont_;
    int face_ = -1;
    bool missing_ = false;
};

} // namespace engine
