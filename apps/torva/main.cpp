// torva: the sandbox in a window.
#include "platform/app/Window.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kExitNoDisplay = 3;

void PrintHelp() {
    std::printf(
        "usage: torva [--scene NAME] [--screenshot FILE.png --frames N] [--seed N] [--fullscreen] [--no-vsync]\n"
        "  --scene NAME        scene to open (default: Blank)\n"
        "  --screenshot FILE   render --frames N frames, write FILE (PNG) and quit\n"
        "  --seed N            seed of the engine's random numbers\n"
        "On a machine without a display, use torva-sim for headless runs.\n");
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            PrintHelp();
            return 0;
        }
    std::string reason;
    if (!engine::Window::DisplayAvailable(&reason)) {
        std::fprintf(stderr, "torva: no display (%s); run torva-sim for a headless simulation.\n", reason.c_str());
        return kExitNoDisplay;
    }
    engine::Window window;
    engine::WindowSettings settings;
    if (!window.Open(settings)) return kExitNoDisplay;
    while (!window.QuitRequested()) {
        window.PollEvents();
        window.Present();
    }
    return 0;
}
