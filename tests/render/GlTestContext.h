#pragma once
#include "platform/app/Window.h"
#include "platform/render/Renderer.h"

#include <memory>
#include <ostream>

// One hidden window with a GL 3.3 core context for every GL test of the run
// (SDL's off-screen driver when there is no display, X11 under xvfb-run).
class GlTestContext {
public:
    // The shared context, opened on first use; null when it cannot open.
    static engine::Window* Window();
    // A fresh GL renderer on that context (null when there is none).
    static std::unique_ptr<engine::Renderer> NewRenderer();
};

// One read-back pixel, 0..255 per channel, as the pixel checks compare them.
struct Pixel {
    int r, g, b;
    int Sum() const { return r + g + b; }
};
inline std::ostream& operator<<(std::ostream& o, const Pixel& p) {
    return o << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}
