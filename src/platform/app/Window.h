#pragma once
#include <cstdint>
#include <functional>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace engine {

// What the program asks of its window. Sizes are in screen points.
struct WindowSettings {
    std::string title = "torva";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool fullscreen = false;  // borderless desktop fullscreen
    bool vsync = true;
    bool hidden = false;      // tests and screenshot runs need no visible window
    bool fullscreenKeys = true; // F11 and Alt+Enter toggle fullscreen
    // Printed after the no-display line so the user knows what runs instead.
    std::string headlessHint = "run torva-sim for a headless simulation, or set SDL_VIDEODRIVER=offscreen to render off screen";
};

// The SDL window with its OpenGL 3.3 core context. One per process. Failing to
// open (no display, no GL) is reported once and leaves the window closed.
class Window {
public:
    enum class Status { Closed, Open, NoDisplay, Failed };

    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and makes its GL context current. On a machine without a
    // display writes one error line ("No display ...") and returns false.
    bool Open(const WindowSettings& settings);
    void Close();

    Status status() const { return status_; }
    bool IsOpen() const { return status_ == Status::Open; }

    // True when some display server is reachable or an off-screen driver was
    // asked for explicitly; `reason` tells why not.
    static bool DisplayAvailable(std::string* reason = nullptr);

    // Drains SDL's queue. Window events (close, resize, quit) are handled here;
    // every event, those included, is handed to `forward` (input, UI) when given.
    void PollEvents(const std::function<void(const SDL_Event&)>& forward = {});
    // For a caller that runs its own SDL loop; returns true when it was a window event.
    bool ProcessEvent(const SDL_Event& event);

    // Set by a close button, the quit event or RequestQuit; the frame loop ends on it.
    bool QuitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    void SetFullscreen(bool fullscreen);
    void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
    bool IsFullscreen() const { return fullscreen_; }
    // Swap interval 1 (adaptive where the driver has it) or 0.
    void SetVSync(bool vsync);
    bool VSync() const { return vsync_; }
    void SetTitle(const std::string& title);
    // Window size in screen points (refused below 1 x 1); the drawable size follows.
    void SetSize(int width, int height);

    // Drawable size in pixels (the GL framebuffer), which the renderer draws to.
    int DrawableWidth() const { return drawableWidth_; }
    int DrawableHeight() const { return drawableHeight_; }
    // True once after a resize, cleared by the call.
    bool ConsumeResized();

    // Shows the frame.
    void Present();

    // The name of the SDL video driver in use ("x11", "wayland", "offscreen").
    std::string VideoDriver() const;

    // For the UI back end that draws through SDL and GL (not owned; null while closed).
    SDL_Window* sdlWindow() const { return window_; }
    void* glContext() const { return context_; }

private:
    void RefreshDrawableSize();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr; // SDL_GLContext
    Status status_ = Status::Closed;
    bool quitRequested_ = false;
    bool fullscreenKeys_ = true;
    bool fullscreen_ = false;
    bool vsync_ = false;
    bool resized_ = false;
    bool initializedVideo_ = false;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
};

} // namespace engine
