#pragma once
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Vector2.h"
#include "platform/ui/Rect.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Canvas;
class EventSystem;
class Image;
class RectTransform;
} // namespace engine

// A real engine with the UI system, ticked by hand on an 800 x 600 screen,
// with an event system and helpers to build rects and drive pointers.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame of 1/60 s.
    void Frame(int frames = 1);

    // A root canvas object (constant pixel size unless changed).
    engine::SceneObject* MakeCanvas(const std::string& name, int sortOrder = 0);
    // A child with a RectTransform covering `pixels` of the parent (lower-left based)
    // and an Image of `color`, pivot at its centre.
    engine::SceneObject* MakePanel(engine::SceneObject* parent, const std::string& name, engine::Rect pixels,
                                   engine::Color color = engine::Color::White());

    // Pointer helpers: each submits one sample and runs a frame.
    void Press(engine::Vector2 p, int id = kTouch);
    // Moves a pressed pointer.
    void DragTo(engine::Vector2 p, int id = kTouch);
    // Moves a pointer that is not pressed (the mouse hovering).
    void Hover(engine::Vector2 p, int id = kTouch);
    void Release(engine::Vector2 p, int id = kTouch);
    // Press at `from`, move in `steps` even steps to `to`, release there.
    void DragPath(engine::Vector2 from, engine::Vector2 to, int steps, int id = kTouch);
    // Press and release within one frame.
    void Click(engine::Vector2 p, int id = kTouch);

    static constexpr int kTouch = 0;
    static engine::Vector2 Centre(const engine::Rect& r) { return r.center(); }

    engine::UiSystem ui;
    std::unique_ptr<engine::Engine> engine;
    engine::EventSystem* events = nullptr;
};

// Records every pointer event its object receives, as "name.Event", into a shared list.
std::vector<std::string>& EventLog();
engine::Component* AddRecorder(engine::SceneObject* o, bool dragHandler = true);
