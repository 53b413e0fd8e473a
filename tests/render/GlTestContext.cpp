/*
 * Opens one small hidden window per process, on first request, and builds a new GL renderer on it
 * for each caller.
 */
#include "GlTestContext.h"

#include "platform/core/Log.h"

#include <cstdlib>

engine::Window* GlTestContext::Window() {
    static std::unique_ptr<engine::Window> window = [] {
        const char* display = std::getenv("DISPLAY");
        if ((!display || !*display) && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        auto w = std::make_unique<engine::Window>();
        engine::WindowSettings s;
        s.title = "render tests";
        s.width = 160;
        s.height = 120;
        s.hidden = true;
        s.vsync = false;
        // A failed open is stored as null, so later calls return null without trying again.
        if (!w->Open(s)) w.reset();
        return w;
    }();
    return window.get();
}

std::unique_ptr<engine::Renderer> GlTestContext::NewRenderer() {
    if (!Window()) return nullptr;
    return engine::Renderer::CreateGl();
}
