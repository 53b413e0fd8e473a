#pragma once
#include "platform/app/Window.h"
#include "platform/render/Renderer.h"

#include <memory>

// One hidden window with a GL 3.3 core context for every GL test of the run
// (SDL's off-screen driver when there is no display, X11 under xvfb-run).
class GlTestContext {
public:
    // The shared context, opened on first use; null when it cannot open.
    static engine::Window* Window();
    // A fresh GL renderer on that context (null when there is none).
    static std::unique_ptr<engine::Renderer> NewRenderer();
};
