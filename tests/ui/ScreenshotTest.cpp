// A button with its label drawn through the GL back end, read back from the framebuffer.
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Screen.h"
#include "platform/render/Screenshot.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRenderBackend.h"
#include "platform/ui/UiSystem.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace engine;

namespace {

// Renders a small UI scene with real GL and checks the resulting pixels. A context is opened once
// per process, and the test is skipped where that fails. The test then builds a blue button with a
// white label, runs two engine frames and reads the framebuffer back. It samples points inside and
// outside the button, counts the light pixels of the text and writes the image to a PNG. The size
// here serves the window, the viewport and the pixel arithmetic alike, so the sample coordinates
// further down depend on it.
constexpr int kWidth = 320, kHeight = 200;

// One hidden window with a GL 3.3 core context for the run: SDL's off-screen
// driver without a display, X11 under xvfb-run.
bool OpenGlContext(std::string& why) {
    // The outcome and its reason outlive the call, so SDL is set up at most once and later callers
    // get the same answer.
    static int state = 0; // 0 untried, 1 open, -1 failed
    static std::string reason;
    if (state == 0) {
        const char* display = std::getenv("DISPLAY");
        // This has to happen before SDL_Init, which picks the video driver. A driver already named
        // in the environment is left alone.
        if ((!display || !*display) && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Failure is assumed up front; only the branch with a current context changes it to 1.
        state = -1;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            reason = SDL_GetError();
        } else {
            // SDL applies these attributes when the window and context are created, so they must
            // be set before both.
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_Window* w = SDL_CreateWindow("ui tests", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            SDL_GLContext c = w ? SDL_GL_CreateContext(w) : nullptr;
            if (c && SDL_GL_MakeCurrent(w, c) == 0) {
                state = 1;
            } else {
                reason = SDL_GetError();
            }
        }
    }
    why = reason;
    return state == 1;
}

struct Pixel {
    int r, g, b;
};

} // namespace

TEST(Screenshot, AButtonWithItsLabel) {
    std::string why;
    if (!OpenGlContext(why)) GTEST_SKIP() << "no GL context: " << why;
    Screen::SetSize(kWidth, kHeight);
    Log::ClearTail();
    {
        // The engine holds a plain pointer to the UI system. Declared second, it is destroyed
        // first, so that pointer does not outlive its target.
        UiSystem ui;
        Engine engine;
        engine.AddSystem(&ui);
        // The GL context must already be current here, and the null check must come before the
        // move, which empties the pointer.
        std::unique_ptr<UiRenderBackend> backend = CreateGlUiBackend();
        ASSERT_NE(backend, nullptr);
        ui.SetBackend(std::move(backend));

        SceneObject* canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        SceneObject* buttonObject = SceneObject::Create("Start");
        buttonObject->transform().SetParent(&canvas->transform(), false);
        auto* rt = buttonObject->AddComponent<RectTransform>();
        rt->SetAnchors(Vector2::Zero(), Vector2::Zero());
        rt->SetSizeDelta({200, 80});
        rt->SetAnchoredPosition({160, 100}); // centred: x 60..260, y 60..140
        buttonObject->AddComponent<Image>()->color = Color(0.15f, 0.35f, 0.85f, 1.0f);
        buttonObject->AddComponent<Button>();
        SceneObject* label = SceneObject::Create("Label");
        label->transform().SetParent(&buttonObject->transform(), false);
        auto* text = label->AddComponent<Text>();
        text->text = "START";
        text->fontSize = 36;
        text->color = Color::White();
        text->alignment = TextAnchor::MiddleCenter;
        // Anchors at opposite corners with no extra size make the label's rect equal the button's,
        // so the centred text sits around (160, 100).
        label->GetComponent<RectTransform>()->SetAnchors(Vector2::Zero(), Vector2::One());
        label->GetComponent<RectTransform>()->SetSizeDelta(Vector2::Zero());

        std::vector<std::uint8_t> rgba(kWidth * kHeight * 4);
        // Each pass clears first, so nothing from the first frame is blended under the second, the
        // one that is read back.
        for (int frame = 0; frame < 2; ++frame) {
            glViewport(0, 0, kWidth, kHeight);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            engine.Frame(1.0f / 60.0f);
        }
        glFinish();
        // A row is 320 * 4 = 1280 bytes, a multiple of GL's default pack alignment of 4, so rows
        // are read without padding.
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(Log::ErrorCount(), 0u);

        // GL rows run bottom-up, as the UI's y does.
        auto at = [&](int x, int y) {
            // For example, (65, 65) is pixel 65 * 320 + 65 = 20865, starting at byte 83460.
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            return Pixel{p[0], p[1], p[2]};
        };
        auto near = [](Pixel p, int r, int g, int b) { return std::abs(p.r - r) <= 3 && std::abs(p.g - g) <= 3 && std::abs(p.b - b) <= 3; };
        // 0.15, 0.35 and 0.85 times 255 are 38.25, 89.25 and 216.75; the tolerance of 3 above
        // absorbs rounding.
        const int br = 38, bg = 89, bb = 217; // the button's colour in 8 bits
        // Four points lie 5 pixels in from the button's corners, the fifth below the label.
        for (auto [x, y] : {std::pair{65, 65}, {255, 65}, {65, 135}, {255, 135}, {160, 65}}) {
            SCOPED_TRACE(testing::Message() << "button at " << x << "," << y);
            EXPECT_TRUE(near(at(x, y), br, bg, bb));
        }
        for (auto [x, y] : {std::pair{30, 30}, {300, 180}, {160, 170}}) {
            SCOPED_TRACE(testing::Message() << "outside at " << x << "," << y);
            EXPECT_TRUE(near(at(x, y), 0, 0, 0));
        }
        int light = 0, lightOutsideLabel = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Pixel p = at(x, y);
                // The button's red of 38 keeps its own pixels out of the count, as are glyph edges
                // blended too far towards blue.
                if (p.r < 200 || p.g < 200 || p.b < 200) continue;
                const bool inLabel = x > 80 && x < 240 && y > 75 && y < 125;
                ++(inLabel ? light : lightOutsideLabel);
            }
        EXPECT_GT(light, 150); // five capitals at 36 units
        EXPECT_EQ(lightOutsideLabel, 0);

        // For a look: rows flipped to the file's top-down order.
        std::vector<std::uint8_t> image(rgba.size());
        // GL row 199 becomes row 0 of the file.
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(&rgba[static_cast<std::size_t>(kHeight - 1 - y) * kWidth * 4], kWidth * 4,
                        &image[static_cast<std::size_t>(y) * kWidth * 4]);
        EXPECT_TRUE(Screenshot::WritePng("ui_button.png", image, kWidth, kHeight));
        // Unregister while both the engine and the UI system are still alive.
        engine.RemoveSystem(&ui);
    }
}
