/*
 * Runs the SDL window and its OpenGL context from the check for a display to teardown. Open goes
 * through display check, video subsystem, GL attributes, window and context in that order, and a
 * failure leaves a status that tells a missing display from a failed window. PollEvents sends
 * SDL's events through ProcessEvent, which turns them into the quit flag and drawable size that
 * callers read back. Size changes end in RefreshDrawableSize, which alone raises the resize flag.
 */
#include "platform/app/Window.h"

#include "platform/core/Log.h"

#include <SDL.h>

#include <cstdlib>

namespace engine {

namespace {
// A variable that is set but empty counts as unset, so an empty DISPLAY does not pass for a
// display.
bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
} // namespace

Window::~Window() { Close(); }

bool Window::DisplayAvailable(std::string* reason) {
    // An explicit driver is the user's choice (offscreen in CI, kmsdrm on a console).
    if (EnvSet("SDL_VIDEODRIVER")) {
        const std::string driver = std::getenv("SDL_VIDEODRIVER");
        // The dummy driver can start video but gives no GL context, so it is turned down here
        // rather than later at window creation.
        if (driver == "dummy") {
            if (reason) *reason = "SDL_VIDEODRIVER=dummy has no OpenGL";
            return false;
        }
        return true;
    }
#if defined(__linux__) || defined(__FreeBSD__)
    // Only the variables are looked at and no connection is made, so a stale DISPLAY passes here
    // and can still fail in SDL_InitSubSystem.
    if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
        if (reason) *reason = "DISPLAY and WAYLAND_DISPLAY are unset";
        return false;
    }
#endif
    return true;
}

bool Window::Open(const WindowSettings& settings) {
    if (status_ == Status::Open) return true;
    std::string why;
    if (!DisplayAvailable(&why)) {
        Log::Error("No display (" + why + "): " + settings.headlessHint + ".");
        status_ = Status::NoDisplay;
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("No display (SDL video: ") + SDL_GetError() + "): " + settings.headlessHint + ".");
        status_ = Status::NoDisplay;
        return false;
    }
    initializedVideo_ = true;

    // SDL reads these attributes when it creates the window and context, so they have to be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Anti-aliasing happens in the renderer's own framebuffer, so the quality
    // level can change it without recreating the window.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Each side falls back on its own: 0 x 600 opens as 1280 x 600.
    const int w = settings.width > 0 ? settings.width : 1280;
    const int h = settings.height > 0 ? settings.height : 720;
    window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        Log::Error(std::string("Window: cannot create a ") + std::to_string(w) + "x" + std::to_string(h) +
                   " OpenGL window: " + SDL_GetError());
        // Close sets the status to Closed, so Failed has to be written after it.
        Close();
        status_ = Status::Failed;
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        Log::Error(std::string("Window: no OpenGL 3.3 core context: ") + SDL_GetError());
        Close();
        status_ = Status::Failed;
        return false;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    fullscreen_ = settings.fullscreen;
    fullscreenKeys_ = settings.fullscreenKeys;
    status_ = Status::Open;
    quitRequested_ = false;
    SetVSync(settings.vsync);
    RefreshDrawableSize();
    // RefreshDrawableSize has just seen the size go from 0 x 0 to the real one; that first size is
    // not reported as a resize.
    resized_ = false;
    return true;
}

// Undoes Open in reverse, as the context needs its window and both need the video subsystem. Each
// step checks and clears its own handle or flag, so this also works after a half-finished Open and
// when called twice.
void Window::Close() {
    if (context_) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
        context_ = nullptr;
    }
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (initializedVideo_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        initializedVideo_ = false;
    }
    status_ = Status::Closed;
    drawableWidth_ = drawableHeight_ = 0;
}

void Window::PollEvents(const std::function<void(const SDL_Event&)>& forward) {
    if (!initializedVideo_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ProcessEvent(e);
        if (forward) forward(e);
    }
}

bool Window::ProcessEvent(const SDL_Event& e) {
    if (e.type == SDL_QUIT) {
        quitRequested_ = true;
        return true;
    }
    // Key repeats are skipped, or holding F11 would flip the mode over and over.
    if (e.type == SDL_KEYDOWN && fullscreenKeys_ && window_ && !e.key.repeat) {
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        if (e.key.keysym.sym == SDLK_F11 || (alt && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER))) {
            ToggleFullscreen();
            return true;
        }
        return false;
    }
    if (e.type != SDL_WINDOWEVENT || !window_ || e.window.windowID != SDL_GetWindowID(window_)) return false;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        quitRequested_ = true;
        break;
    // SDL can send both for one change; the second then finds the size unchanged.
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        RefreshDrawableSize();
        break;
    default:
        break;
    }
    return true;
}

void Window::SetFullscreen(bool fullscreen) {
    if (!window_) {
        fullscreen_ = fullscreen;
        return;
    }
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("Window: fullscreen switch refused: ") + SDL_GetError());
        return;
    }
    // Recorded only after SDL agreed, so IsFullscreen keeps telling the mode in force after a
    // refusal.
    fullscreen_ = fullscreen;
    RefreshDrawableSize();
}

void Window::SetVSync(bool vsync) {
    vsync_ = vsync;
    if (!context_) return;
    if (vsync) {
        // Adaptive sync tears a late frame instead of halving the rate; not every driver has it.
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
}

void Window::SetTitle(const std::string& title) {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

void Window::SetSize(int width, int height) {
    if (!window_ || width < 1 || height < 1) return;
    SDL_SetWindowSize(window_, width, height);
    RefreshDrawableSize();
}

bool Window::ConsumeResized() {
    const bool r = resized_;
    resized_ = false;
    return r;
}

void Window::Present() {
    if (window_) SDL_GL_SwapWindow(window_);
}

std::string Window::VideoDriver() const {
    const char* d = initializedVideo_ ? SDL_GetCurrentVideoDriver() : nullptr;
    return d ? d : "";
}

void Window::RefreshDrawableSize() {
    if (!window_) return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // Pixels, not points: on a 2x display a 1280 x 720 window can give 2560 x 1440. The flag is
    // only raised here, never cleared, so several changes before ConsumeResized count as one.
    if (w != drawableWidth_ || h != drawableHeight_) resized_ = true;
    drawableWidth_ = w;
    drawableHeight_ = h;
}

} // namespace engine
