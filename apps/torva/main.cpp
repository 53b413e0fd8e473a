// torva: the sandbox in a window.
#include "platform/app/EngineTypes.h"
#include "platform/app/TaskContinuations.h"
#include "platform/app/Window.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Cursor.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/InputSystem.h"
#include "platform/input/sdl/SdlInput.h"
#include "platform/math/Random.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/Screenshot.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/tasks/TaskSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiRenderBackend.h"
#include "platform/ui/UiSystem.h"
#include "vehicle/VehicleTypes.h"

#include <SDL.h>

#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Returned both when no display is found and when the window fails to open. It is distinct from 2,
// for bad arguments or a scene that does not load, and from 1, for a renderer or screenshot
// failure.
constexpr int kExitNoDisplay = 3;

// The defaults are what a run without arguments uses. An empty `screenshot` means an interactive
// run, and `frames` only matters when it is set. `seeded` is kept apart from `seed` so that
// `--seed 0` differs from giving no seed.
struct Options {
    std::string scene = "Blank";
    std::string screenshot;
    std::string preferences;
    int frames = 60;
    std::uint32_t seed = 0;
    bool seeded = false;
    bool fullscreen = false;
    bool vsync = true;
    bool help = false;
};

const char* Usage() {
    return "usage: torva [--scene NAME] [--screenshot FILE.png [--frames N]] [--seed N]\n"
           "             [--fullscreen] [--no-vsync] [--preferences FILE]\n"
           "  --scene NAME        scene to open (default: Blank)\n"
           "  --screenshot FILE   render N frames (--frames, default 60), write FILE as PNG and quit\n"
           "  --seed N            seed of the engine's random numbers\n"
           "  --fullscreen        start fullscreen (F11 toggles)\n"
           "  --no-vsync          do not wait for the display's refresh\n"
           "  --preferences FILE  preference store to use\n"
           "Without a display, use torva-sim for headless runs.\n";
}

// Fills `o` as it goes, so on false it may hold the options read before the bad one. A repeated
// option keeps its last value. `--help` does not end the scan: an unknown argument after it is
// still an error.
bool Parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances `i` past the value, so the loop does not read it again as an option. Null when
        // the option is the last argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        auto number = [&](auto& out) {
            const char* v = value();
            if (!v) return false;
            auto [p, ec] = std::from_chars(v, v + std::strlen(v), out);
            // from_chars stops at the first character it cannot use, so the end must be checked
            // too: "60x" parses 60 but leaves `p` on the x and is refused. Out-of-range numbers
            // fail through `ec`, as does a minus sign for the unsigned seed.
            return ec == std::errc() && *p == '\0';
        };
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--no-vsync") o.vsync = false;
        else if (a == "--scene") { const char* v = value(); if (!v) { error = "missing scene name"; return false; } o.scene = v; }
        else if (a == "--screenshot") { const char* v = value(); if (!v) { error = "missing screenshot file"; return false; } o.screenshot = v; }
        else if (a == "--preferences") { const char* v = value(); if (!v) { error = "missing preferences file"; return false; } o.preferences = v; }
        else if (a == "--frames") { if (!number(o.frames) || o.frames < 1) { error = "--frames needs a whole number of at least 1"; return false; } }
        else if (a == "--seed") { if (!number(o.seed)) { error = "--seed needs a whole number"; return false; } o.seeded = true; }
        else { error = "unknown argument " + a; return false; }
    }
    return true;
}

// Pointer, wheel and the overlay's keys for the UI. UI points have their origin
// at the lower left; SDL's at the upper left.
void ForwardToUi(const SDL_Event& e, engine::UiSystem& ui, int height) {
    using engine::EventSystem;
    switch (e.type) {
    case SDL_MOUSEMOTION:
        // The held state of the left button goes with each move, so a drag stays pressed between
        // its button events. With a height of 720, y 20 from the top becomes 700 from the bottom.
        EventSystem::SubmitPointer(EventSystem::kMousePointerId,
                                   {static_cast<float>(e.motion.x), static_cast<float>(height - e.motion.y)},
                                   (e.motion.state & SDL_BUTTON_LMASK) != 0);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
            EventSystem::SubmitPointer(EventSystem::kMousePointerId,
                                       {static_cast<float>(e.button.x), static_cast<float>(height - e.button.y)},
                                       e.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        int w = 0, h = 0;
        // SDL gives touch positions as fractions of the window, hence the scaling: on 1280x720, a
        // touch at (0.25, 0.25) becomes (320, 540). If the window is not found, the size stays 0
        // and so does the point.
        if (SDL_Window* window = SDL_GetWindowFromID(e.tfinger.windowID)) SDL_GL_GetDrawableSize(window, &w, &h);
        const engine::Vector2 p{e.tfinger.x * static_cast<float>(w), (1.0f - e.tfinger.y) * static_cast<float>(h)};
        // SDL finger ids are 64-bit; keeping the low 31 bits makes an int that is never negative.
        const int id = static_cast<int>(e.tfinger.fingerId & 0x7fffffff);
        if (e.type == SDL_FINGERUP) {
            // The release has to be submitted while the pointer still exists, so removal comes
            // second.
            EventSystem::SubmitPointer(id, p, false);
            EventSystem::RemovePointer(id);
        } else {
            EventSystem::SubmitPointer(id, p, true);
        }
        break;
    }
    case SDL_MOUSEWHEEL: ui.SubmitMouseWheel(static_cast<float>(e.wheel.y)); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_F1) ui.SubmitKey(engine::UiSystem::Key::F1, e.type == SDL_KEYDOWN);
        break;
    case SDL_TEXTINPUT: ui.SubmitText(e.text.text); break;
    default: break;
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!Parse(argc, argv, options, error)) {
        std::fprintf(stderr, "torva: %s\n%s", error.c_str(), Usage());
        return 2;
    }
    if (options.help) {
        std::printf("%s", Usage());
        return 0;
    }
    std::string reason;
    if (!engine::Window::DisplayAvailable(&reason)) {
        std::fprintf(stderr, "torva: no display (%s); run torva-sim for a headless simulation.\n", reason.c_str());
        return kExitNoDisplay;
    }
    // Set before any engine system is built and before the scene loads.
    if (!options.preferences.empty()) engine::PreferenceStore::SetDefaultPath(options.preferences);

    engine::Window window;
    engine::WindowSettings settings;
    settings.fullscreen = options.fullscreen;
    // A capture renders into a hidden window, so it does not wait for the display's refresh
    // between frames.
    settings.vsync = options.vsync && options.screenshot.empty();
    settings.hidden = !options.screenshot.empty();
    if (!window.Open(settings)) return kExitNoDisplay;

    // Created after the window opens, since GL needs a context, and declared after it, so it is
    // destroyed first.
    std::unique_ptr<engine::Renderer> renderer = engine::Renderer::CreateGl();
    if (!renderer) return 1;
    engine::Renderer::SetCurrent(renderer.get());
    engine::Screen::SetSize(window.DrawableWidth(), window.DrawableHeight());

    // Systems outlive the engine, so the scene's components can let go of them on the way out.
    engine::RegisterEngineTypes();
    RegisterVehicleTypes();
    // Locals are destroyed in reverse order, so `engine`, declared last of these, goes first. Keep
    // that order when adding a system. `sdlInput` likewise follows the `inputSystem` it refers to.
    engine::RenderSystem renderSystem(renderer.get());
    engine::AudioSystem audioSystem;
    engine::TaskContinuations continuations(engine::TaskSystem::Instance());
    engine::InputSystem inputSystem;
    engine::SdlInput sdlInput(inputSystem);
    engine::UiSystem uiSystem;
    uiSystem.SetBackend(engine::CreateGlUiBackend());
    engine::Engine engine;
    // Seeded before the scene loads, so draws made during loading also follow `--seed`. Otherwise
    // the low 32 bits of the steady clock are used.
    engine::Random::InitState(options.seeded ? options.seed
                                             : static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    engine.AddSystem(&inputSystem);
    engine.AddSystem(&renderSystem);
    engine.AddSystem(&uiSystem);
    engine.AddSystem(&audioSystem);
    engine.AddSystem(&continuations);

    if (!engine::SceneManager::LoadScene(options.scene)) return 2;

    // Screenshots run on fixed frame time, so the picture is the same every time.
    const bool capture = !options.screenshot.empty();
    // Taken after the scene has loaded, so loading time does not count in the first frame's step.
    auto last = std::chrono::steady_clock::now();
    int frame = 0;
    while (!window.QuitRequested() && !engine.quitRequested()) {
        window.PollEvents([&](const SDL_Event& e) {
            sdlInput.ProcessEvent(e);
            ForwardToUi(e, uiSystem, window.DrawableHeight());
        });
        // Applied between polling and the frame, so the frame already runs at the new size.
        if (window.ConsumeResized()) engine::Screen::SetSize(window.DrawableWidth(), window.DrawableHeight());
        const auto now = std::chrono::steady_clock::now();
        const float dt = capture ? 1.0f / 60.0f : std::chrono::duration<float>(now - last).count();
        last = now;
        engine.Frame(dt);
        ++frame;
        // `frame` has just been incremented, so the picture is taken after exactly `frames`
        // frames: the default 60 gives one second of game time. It comes before Present, because
        // GL leaves the back buffer undefined after a swap.
        if (capture && frame >= options.frames) {
            const bool ok = engine::Screenshot::Capture(*renderer, options.screenshot);
            return ok ? 0 : 1;
        }
        window.Present();
        // The game asks for the cursor it wants; the window applies it.
        SDL_SetRelativeMouseMode(engine::Cursor::lockState() == engine::CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
        SDL_ShowCursor(engine::Cursor::visible() ? SDL_ENABLE : SDL_DISABLE);
        // Hold the target frame rate when the display does not pace us.
        if (const int fps = engine::Time::targetFrameRate(); fps > 0 && !window.VSync()) {
            // At 50 fps the budget is 20 ms; if the frame and Present took 14 ms, the thread
            // sleeps for 6. Time is counted from `now`, after event polling. An overlong frame
            // skips the sleep, and later frames do not make up for it.
            const auto budget = std::chrono::duration<double>(1.0 / fps);
            const auto spent = std::chrono::steady_clock::now() - now;
            if (spent < budget) std::this_thread::sleep_for(budget - spent);
        }
    }
    return 0;
}
