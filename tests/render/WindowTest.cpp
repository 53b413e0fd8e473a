/*
 * Checks the window wrapper with no usable display, where opening must fail with one readable log
 * line, and on a live window borrowed from the GL test context. The first two tests change the
 * environment through a scoped guard that puts the earlier values back when the test ends. The
 * live test runs its steps in sequence on the borrowed window, setting the size back to 160 by 120
 * after it resizes.
 */
#include "GlTestContext.h"

#include "platform/app/Window.h"
#include "platform/core/Log.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace engine;

namespace {

// Sets or clears environment variables for one scope, restoring them after.
class ScopedEnv {
public:
    void Unset(const char* name) {
        Save(name);
        unsetenv(name);
    }
    // Restores newest first, so if a name was saved twice its oldest value is written last and
    // wins. An empty optional means the variable did not exist, so it is removed rather than set
    // to an empty string.
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    void Save(const char* name) {
        const char* v = std::getenv(name);
        // The value is copied because a later setenv or unsetenv may invalidate the pointer getenv
        // returned.
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Window, WithoutADisplayItSaysSoInOneLineAndPointsAtTheSimulator) {
    ScopedEnv env;
    env.Unset("SDL_VIDEODRIVER");
    env.Unset("DISPLAY");
    env.Unset("WAYLAND_DISPLAY");
    Log::SetEcho(false);
    Log::ClearTail();
    Window w;
    std::string reason;
    EXPECT_FALSE(Window::DisplayAvailable(&reason));
    EXPECT_FALSE(w.Open(WindowSettings{}));
    EXPECT_EQ(w.status(), Window::Status::NoDisplay);
    EXPECT_EQ(Log::ErrorCount(), 1u);
    ASSERT_FALSE(Log::Tail().empty());
    const std::string line = Log::Tail().back().text;
    EXPECT_NE(line.find("No display"), std::string::npos) << line;
    EXPECT_NE(line.find("torva-sim"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    Log::SetEcho(true);
}

TEST(Window, DummyDriverHasNoGlAndIsRefused) {
    ScopedEnv env;
    // Unset is called for its save: the plain setenv below records nothing, so without this
    // "dummy" would stay set for later tests.
    env.Unset("SDL_VIDEODRIVER");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_FALSE(Window::DisplayAvailable());
}

TEST(Window, QuitEventsResizeFullscreenAndVsync) {
    Window* w = GlTestContext::Window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->IsOpen());
    RecordProperty("videoDriver", w->VideoDriver());

    int forwarded = 0;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    w->PollEvents([&](const SDL_Event& e) { forwarded += e.type == SDL_QUIT; });
    EXPECT_EQ(forwarded, 1);
    EXPECT_TRUE(w->QuitRequested());

    // Drops any resize still pending, so the flag read below can only come from the 200 by 150
    // change.
    w->ConsumeResized();
    w->SetSize(200, 150);
    w->PollEvents();
    EXPECT_EQ(w->DrawableWidth(), 200);
    EXPECT_EQ(w->DrawableHeight(), 150);
    EXPECT_TRUE(w->ConsumeResized());
    EXPECT_FALSE(w->ConsumeResized());
    w->SetSize(160, 120);
    w->PollEvents();

    const bool before = w->IsFullscreen();
    w->ToggleFullscreen();
    w->PollEvents();
    EXPECT_NE(w->IsFullscreen(), before);
    w->ToggleFullscreen();
    w->PollEvents();
    EXPECT_EQ(w->IsFullscreen(), before);
    w->SetSize(160, 120);

    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    EXPECT_TRUE(w->ProcessEvent(f11));
    EXPECT_NE(w->IsFullscreen(), before);
    EXPECT_TRUE(w->ProcessEvent(f11));
    EXPECT_EQ(w->IsFullscreen(), before);
    w->PollEvents();
    w->SetSize(160, 120);

    w->SetVSync(true);
    EXPECT_TRUE(w->VSync());
    w->SetVSync(false);
    EXPECT_FALSE(w->VSync());
}

} // namespace
