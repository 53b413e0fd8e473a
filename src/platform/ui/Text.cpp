/*
 * Lays out a label and draws it line by line with a font that may still be loading. ResolveFace
 * turns the font name into a face index and yields -1 until the face can be used, in which case
 * drawing is skipped and the preferred sizes are zero. Drawing and measuring share ForEachLine, so
 * breaks follow the same rules in both. OnDraw runs it twice: once to count lines for vertical
 * alignment, once to emit them.
 */
#include "platform/ui/Text.h"

#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Mathf.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/RectTransform.h"

#include <imgui.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>

namespace engine {
namespace {

// Calls `line(begin, end, width)` for each laid-out line; returns the count.
template <class F>
int ForEachLine(ImFont* font, float size, std::string_view text, float wrapWidth, F&& line) {
    const char* s = text.data();
    const char* const end = s + text.size();
    const float scale = size / font->FontSize;
    int count = 0;
    // The test includes `end` so that a trailing line break yields a last empty line: "a\n" gives
    // two lines.
    while (s <= end) {
        const char* eol = static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(end - s)));
        if (!eol) eol = end;
        const char* cursor = s;
        do {
            const char* stop = eol;
            if (wrapWidth > 0.0f) {
                stop = font->CalcWordWrapPositionA(scale, cursor, eol, wrapWidth);
                // When not even one character fits, the wrap position can equal the cursor;
                // without this step the loop would never advance.
                if (stop == cursor && cursor < eol) ++stop; // always take a character
                if (stop > eol) stop = eol;
            }
            const float w = font->CalcTextSizeA(size, FLT_MAX, 0.0f, cursor, stop).x;
            line(cursor, stop, w);
            ++count;
            cursor = stop;
            // A wrapped line does not start with the blanks it was broken at.
            if (cursor < eol)
                while (cursor < eol && (*cursor == ' ' || *cursor == '\t')) ++cursor;
        } while (cursor < eol);
        if (eol == end) break;
        s = eol + 1;
    }
    return count;
}

} // namespace

// Asks the library only while the name is new or no face index is known. A missing font is
// remembered in `missing_`, which keeps later frames from requesting and reporting it again;
// changing the name clears that and the old problem.
int Text::ResolveFace() {
    if (resolvedFont_ != font || face_ < 0) {
        if (resolvedFont_ != font) {
            resolvedFont_ = font;
            missing_ = false;
            problem_.Clear();
        }
        if (missing_) return -1;
        int face = -1;
        const FontLibrary::Status status = FontLibrary::Instance().Request(font, face);
        if (status == FontLibrary::Status::Missing) {
            missing_ = true;
            face_ = -1;
            problem_.Report(*this, "font \"" + font + "\" does not exist; drawn blank");
            return -1;
        }
        face_ = face;
        if (status == FontLibrary::Status::Pending) return -1;
    }
    // Having an index does not mean the font is ready, so the face is handed out only once Pick
    // returns a font for it.
    return FontLibrary::Instance().Pick(face_, 1.0f) ? face_ : -1;
}

void Text::OnDraw(CanvasRenderer& renderer, const Color& c) {
    const int face = ResolveFace();
    if (face < 0 || fontSize < 1 || text.empty()) return;
    const Rect r = rectTransform()->rect();
    // Pick the bake by the size it lands at on screen (in the world, the sharpest).
    const Vector3 sx = transform().TransformVector(Vector3(0.0f, 1.0f, 0.0f));
    // The length of the transformed unit vector is the scale from canvas units to the screen: font
    // size 14 at scale 2 asks for a 28 pixel bake. The layout below still uses the font size in
    // canvas units.
    const float pixelSize =
        renderer.worldSpace() ? FontLibrary::kBakedSizes[2] : static_cast<float>(fontSize) * sx.Magnitude();
    ImFont* f = FontLibrary::Instance().Pick(face, pixelSize);
    if (!f) return;
    const float size = static_cast<float>(fontSize);
    const float lineHeight = size * (lineSpacing > 0.0f ? lineSpacing : 1.0f);
    // At least 1, because ForEachLine reads 0 as no wrapping and a collapsed rect would otherwise
    // put the text on one long line.
    const float wrapWidth = wrap ? std::fmax(r.width, 1.0f) : 0.0f;
    const int lines = ForEachLine(f, size, text, wrapWidth, [](const char*, const char*, float) {});
    // The last line adds only its own size, without spacing below it: three lines of size 10 at
    // spacing 1.5 take 15 * 2 + 10 = 40.
    const float total = lineHeight * static_cast<float>(lines - 1) + size;
    const int a = static_cast<int>(alignment);
    // Relies on the enum listing three columns per row: LowerCenter is 7, so column 7 % 3 = 1 and
    // row 7 / 3 = 2. Reordering TextAnchor would break this.
    const int column = a % 3, row = a / 3;
    // y grows upward, so `top` is the block's upper edge and each line is placed lower by
    // subtraction. A block of 40 centred in a rect from 0 to 100 starts at 50 + 20 = 70.
    float top = r.yMax();
    if (row == 1) top = r.center().y + total * 0.5f;
    if (row == 2) top = r.yMin() + total;
    int index = 0;
    ForEachLine(f, size, text, wrapWidth, [&](const char* b, const char* e, float w) {
        float x = r.xMin();
        if (column == 1) x = r.center().x - w * 0.5f;
        if (column == 2) x = r.xMax() - w;
        renderer.TextRun(f, size, Vector2(x, top - lineHeight * static_cast<float>(index)), c,
                         std::string_view(b, static_cast<std::size_t>(e - b)));
        ++index;
    });
}

float Text::preferredWidth() {
    const int face = ResolveFace();
    if (face < 0 || fontSize < 1) return 0.0f;
    ImFont* f = FontLibrary::Instance().Pick(face, static_cast<float>(fontSize));
    float widest = 0.0f;
    // Passing 0 turns wrapping off, so the result is the widest line between explicit breaks.
    ForEachLine(f, static_cast<float>(fontSize), text, 0.0f, [&](const char*, const char*, float w) { widest = std::fmax(widest, w); });
    return widest;
}

float Text::preferredHeight() {
    const int face = ResolveFace();
    // Empty text is handled here because ForEachLine would count it as one line and give it a
    // height.
    if (face < 0 || fontSize < 1 || text.empty()) return 0.0f;
    ImFont* f = FontLibrary::Instance().Pick(face, static_cast<float>(fontSize));
    const float size = static_cast<float>(fontSize);
    const float wrapWidth = wrap && rectTransform() ? std::fmax(rectTransform()->rect().width, 1.0f) : 0.0f;
    const int lines = ForEachLine(f, size, text, wrapWidth, [](const char*, const char*, float) {});
    return size * (lineSpacing > 0.0f ? lineSpacing : 1.0f) * static_cast<float>(lines - 1) + size;
}

void Text::Describe(FieldVisitor& v) {
    Graphic::Describe(v);
    Visit(v, "text", text);
    Visit(v, "font", font);
    Visit(v, "fontSize", fontSize);
    Visit(v, "alignment", alignment);
    Visit(v, "lineSpacing", lineSpacing);
    Visit(v, "wrap", wrap);
}

} // namespace engine
