#pragma once

namespace engine {

// Size of the frame being drawn, in pixels. The window sets it on resize; the
// null renderer keeps a fixed size so camera maths works the same headless.
class Screen {
public:
    static int width();
    static int height();
    // Sizes below 1 are taken as 1.
    static void SetSize(int width, int height);
};

} // namespace engine
