// The on-screen driving controls, touched through the real UI event system on
// an 800 x 600 screen, with the scripted accelerometer for tilt.
#include "InputTestUtil.h"

#include "vehicle/core/TORVA_Settings.h"
#include "vehicle/input/TORVA_MobileInputs.h"
#include "vehicle/input/TORVA_UIController.h"
#include "vehicle/input/TORVA_UI_Joystick.h"
#include "vehicle/input/TORVA_UI_SteeringWheelController.h"
#include "vehicle/input/VehicleMobileTypes.h"

#include "platform/core/ComponentType.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/input/InputDevice.h"
#include "platform/render/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/DeveloperOverlay.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using namespace inputtest;

namespace {

// Builds a canvas, event system and UI system for each test, with helpers that make controls and
// feed touches. The settings come from a shared Instance(), so the constructor saves the three
// values it changes and the destructor puts them back; otherwise one test's controller type would
// leak into the next.
class MobileControls : public InputFixture {
protected:
    MobileControls() {
        Screen::SetSize(800, 600);
        DeveloperOverlay::SetVisible(false);
        // Pointer state is static, and several tests end with a finger still down. It is reset
        // here and again in the destructor so that no test inherits a press.
        EventSystem::ResetPointerInput();
        engine.AddSystem(&ui);
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        canvas = SceneObject::Create("MobileCanvas");
        canvas->AddComponent<Canvas>();
        settings = TORVA_Settings::Instance();
        // The order here must match the member order of the saved struct below.
        saved = {settings->mobileControllerEnabled, settings->mobileController, settings->gyroSensitivity};
        settings->mobileControllerEnabled = true;
        // Touch screen is the type that keeps the arrow buttons shown; tests of the stick or of
        // tilt select their own type.
        settings->mobileController = TORVA_Settings::MobileController::TouchScreen;
        settings->gyroSensitivity = 2.5f;
    }
    ~MobileControls() override {
        settings->mobileControllerEnabled = saved.enabled;
        settings->mobileController = saved.type;
        settings->gyroSensitivity = saved.gyro;
        EventSystem::ResetPointerInput();
        // The UI system is a member of this fixture and dies right after this body, so the engine
        // has to let go of it first.
        engine.RemoveSystem(&ui);
    }
    // A control centred at `centre` (pixels), `size` wide and high.
    SceneObject* Panel(const char* name, Vector2 centre, float size, SceneObject* parent = nullptr) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().SetParent(&(parent ? parent : canvas)->transform(), false);
        auto* rt = o->AddComponent<RectTransform>();
        // With both anchors on the parent's lower left corner, the size delta is the real size and
        // the anchored position is a plain pixel offset from that corner. Screen y therefore grows
        // upwards in these tests.
        rt->SetAnchors(Vector2::Zero(), Vector2::Zero());
        rt->SetSizeDelta({size, size});
        rt->SetAnchoredPosition(centre);
        o->AddComponent<Image>();
        return o;
    }
    // The Button goes on before the controller, so it is already there when the controller is
    // created.
    TORVA_UIController* Pedal(const char* name, Vector2 centre) {
        SceneObject* o = Panel(name, centre, 80.0f);
        o->AddComponent<Button>();
        return o->AddComponent<TORVA_UIController>();
    }
    // The CanvasGroup must be added before the controller: a wheel whose image has none hides
    // itself, as a later test shows.
    TORVA_UI_SteeringWheelController* Wheel(Vector2 centre) {
        SceneObject* o = Panel("Wheel", centre, 200.0f);
        o->AddComponent<CanvasGroup>();
        return o->AddComponent<TORVA_UI_SteeringWheelController>();
    }
    // Makes a square base with a knob 40% as wide in its middle. For a width of 200 the knob is 80
    // wide and sits at (100, 100) from the base's lower left corner.
    TORVA_UI_Joystick* Stick(Vector2 centre, float width) {
        SceneObject* base = Panel("Stick", centre, width);
        SceneObject* knob = Panel("Knob", {width * 0.5f, width * 0.5f}, width * 0.4f, base);
        // The knob covers the middle of the base, so it is taken out of touch detection and
        // presses land on the base, which carries the joystick.
        knob->GetComponent<Image>()->raycastTarget = false;
        auto* j = base->AddComponent<TORVA_UI_Joystick>();
        j->backgroundSprite = base->GetComponent<RectTransform>();
        j->handleSprite = knob->GetComponent<RectTransform>();
        return j;
    }
    // A finger stays down over later frames until the same id is submitted with down set to false.
    // Different ids are different fingers, which lets a test hold two controls at once.
    void Touch(Vector2 p, bool down, int id = 0) { EventSystem::SubmitPointer(id, p, down); }

    UiSystem ui;
    SceneObject* canvas = nullptr;
    TORVA_Settings* settings = nullptr;
    struct {
        bool enabled;
        TORVA_Settings::MobileController type;
        float gyro;
    } saved{};
};

TEST_F(MobileControls, APedalRampsUpWhileHeldAndDownWhenReleased) {
    TORVA_UIController* pedal = Pedal("Throttle", {700, 100});
    Frame();
    Touch({700, 100}, true);
    Frames(5, 0.02f);
    EXPECT_NEAR(pedal->input, 0.5f, 1e-4f) << "0.1 s at 5 per second";
    // Ten more frames would bring an unlimited ramp to 1.5, so the exact 1 shows the upper limit.
    Frames(10, 0.02f);
    EXPECT_EQ(pedal->input, 1.0f);
    Touch({700, 100}, false);
    // The way down runs at the same rate: 0.1 s takes 1 to 0.5, and the next 0.1 s takes it to 0.
    Frames(5, 0.02f);
    EXPECT_NEAR(pedal->input, 0.5f, 1e-4f);
    Frames(5, 0.02f);
    EXPECT_NEAR(pedal->input, 0.0f, 1e-4f);
    EXPECT_FALSE(pedal->isPressing);
}

TEST_F(MobileControls, ANonInteractableButtonReadsZeroWhilePressed) {
    TORVA_UIController* pedal = Pedal("Brake", {600, 100});
    Frame();
    Touch({600, 100}, true);
    Frames(5, 0.02f);
    // Without a press that had registered, the zero below would prove nothing.
    ASSERT_GT(pedal->input, 0.0f);
    // The finger is still down. The input has to drop from about 0.5 to 0 in a single frame, where
    // an ordinary release would only have ramped to about 0.4.
    pedal->GetComponent<Button>()->interactable = false;
    Frame(0.02f);
    EXPECT_EQ(pedal->input, 0.0f);
    EXPECT_FALSE(pedal->isPressing);
}

TEST_F(MobileControls, TheMobileInputsSumTheirControls) {
    TORVA_UIController* throttle = Pedal("Throttle", {700, 100});
    TORVA_UIController* left = Pedal("Left", {100, 100});
    TORVA_UIController* right = Pedal("Right", {250, 100});
    TORVA_UIController* nos = Pedal("Nos", {700, 250});
    // Made after its controls, so it reads their values of the same frame.
    auto* mobile = SceneObject::Create("Mobile")->AddComponent<TORVA_MobileInputs>();
    mobile->mobileCanvas = canvas;
    mobile->throttle = throttle;
    mobile->left = left;
    mobile->right = right;
    mobile->nos = nos;
    EXPECT_EQ(TORVA_MobileInputs::Instance(), mobile);
    Frame();
    // Left and right together cancel.
    Touch({100, 100}, true, 0);
    // A second finger id keeps the left button held while the right one is pressed.
    Touch({250, 100}, true, 1);
    // Ten frames of 0.02 s are 0.2 s, enough at 5 per second for a full ramp between 0 and 1, so
    // the exact comparisons below see settled values.
    Frames(10, 0.02f);
    EXPECT_EQ(mobile->steerInput, 0.0f);
    Touch({100, 100}, false, 0);
    Frames(10, 0.02f);
    EXPECT_EQ(mobile->steerInput, 1.0f);
    Touch({250, 100}, false, 1);
    Frames(10, 0.02f);
    EXPECT_EQ(mobile->steerInput, 0.0f);
    // Nitrous opens the throttle too.
    Touch({700, 250}, true, 2);
    Frames(10, 0.02f);
    EXPECT_EQ(mobile->nosInput, 1.0f);
    EXPECT_EQ(mobile->throttleInput, 1.0f);
    // The extra throttle is added in the sum only; the pedal's own input is not written to.
    EXPECT_EQ(mobile->throttle->input, 0.0f);
}

// Without the arrow buttons (or a throttle button) the sums start from zero
// every frame instead of growing from last frame's value.
TEST_F(MobileControls, MissingControlsAddNothing) {
    TORVA_UIController* nos = Pedal("Nos", {700, 250});
    TORVA_UI_Joystick* stick = Stick({150, 150}, 200.0f);
    auto* mobile = SceneObject::Create("Mobile")->AddComponent<TORVA_MobileInputs>();
    mobile->nos = nos;
    mobile->joystick = stick;
    // The touch-screen type would hide the stick, so the joystick type is chosen before the first
    // frame.
    settings->mobileController = TORVA_Settings::MobileController::Joystick;
    Frame();
    Touch({150, 150}, true);
    Frame();
    Touch({175, 150}, true); // a quarter of the way right
    // The finger is 25 pixels from the centre with a radius of 100, which gives 0.25. Several
    // frames run so that a value carried over from frame to frame would show.
    Frames(5);
    EXPECT_NEAR(mobile->steerInput, 0.25f, 1e-5f);
    // Finger 1 presses this button while finger 0 still holds the stick.
    Touch({700, 250}, true, 1);
    Frames(3, 0.02f);
    EXPECT_NEAR(mobile->throttleInput, 0.3f, 1e-4f) << "0.1 + 0.2 + 0.3 had it kept adding";
    Frame(0.02f);
    EXPECT_NEAR(mobile->throttleInput, 0.4f, 1e-4f);
}

TEST_F(MobileControls, TheJoystickGivesAUnitDirectionAtMost) {
    // The radius is half the width of the base, and offsets from the centre are divided by it.
    TORVA_UI_Joystick* stick = Stick({200, 200}, 200.0f); // radius 100
    Frame();
    EXPECT_EQ(stick->joystickPosition, (Vector2{200, 200}));
    struct Case {
        Vector2 to;
        Vector2 expected;
    };
    // Offsets longer than the radius keep their direction and are cut to length 1. The last case
    // is offset by (300, 400), which is 500 long, and so gives (0.6, 0.8).
    const Case cases[] = {
        {{400, 200}, {1, 0}},      // twice the radius to the right
        {{250, 200}, {0.5f, 0}},   // half the radius
        {{200, 140}, {0, -0.6f}},
        {{200 + 300, 200 + 400}, {0.6f, 0.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.x);
        // Each case presses in the middle first and then drags. The base spans 100 to 300 on both
        // axes, so the first and last targets lie outside it and the drag has to go on beyond its
        // edge.
        Touch({200, 200}, true);
        Frame();
        Touch(c.to, true);
        Frame();
        EXPECT_NEAR(stick->inputHorizontal(), c.expected.x, 1e-5f);
        EXPECT_NEAR(stick->inputVertical(), c.expected.y, 1e-5f);
        // The knob moves by the input times the radius: 0.5 puts it 50 pixels out, and it stops at
        // 100 however far the finger goes.
        EXPECT_NEAR(stick->handleSprite->anchoredPosition().x, c.expected.x * 100.0f, 1e-3f);
        Touch(c.to, false);
        Frame();
        EXPECT_EQ(stick->inputVector, (Vector2{0, 0})) << "released: back to the centre";
        EXPECT_EQ(stick->handleSprite->anchoredPosition(), (Vector2{0, 0}));
    }
}

TEST_F(MobileControls, TheSteeringWheelTurnsWithTheFingerAndStopsAtItsLimit) {
    TORVA_UI_SteeringWheelController* wheel = Wheel({400, 300});
    wheel->steeringWheelResetPosSpeed = 0.0f; // hold the angle after letting go
    Frame();
    EXPECT_EQ(wheel->steeringWheelCenter, (Vector2{400, 300}));
    // A finger on top of the wheel, dragged round to its right: 90 degrees clockwise.
    Touch({400, 400}, true);
    Frame();
    ASSERT_TRUE(wheel->IsPressed());
    // The wheel turns by the change in the finger's angle since the last frame, so the finger is
    // moved round in small steps with a frame after each.
    for (int deg = 15; deg <= 90; deg += 15) {
        const float r = static_cast<float>(deg) * 3.14159265f / 180.0f;
        // Sine for x and cosine for y measure the angle clockwise from straight up: 0 degrees is
        // (400, 400) and 90 degrees is (500, 300).
        Touch({400 + 100 * std::sin(r), 300 + 100 * std::cos(r)}, true);
        Frame();
    }
    EXPECT_NEAR(wheel->steeringWheelAngle, 90.0f, 0.01f);
    // 90 / 270 is 0.3333, and the tight tolerance shows that the input is rounded to hundredths.
    EXPECT_NEAR(wheel->input, 0.33f, 1e-6f);
    // On round the right-hand side, short of the bottom.
    for (int deg = 105; deg <= 165; deg += 15) {
        const float r = static_cast<float>(deg) * 3.14159265f / 180.0f;
        Touch({400 + 100 * std::sin(r), 300 + 100 * std::cos(r)}, true);
        Frame();
    }
    EXPECT_NEAR(wheel->steeringWheelAngle, 165.0f, 0.01f);
    EXPECT_NEAR(wheel->input, 0.61f, 1e-6f) << "165 / 270 in hundredths";
    // The picture turns with it: clockwise on screen is a negative turn about z.
    EXPECT_NEAR(wheel->steeringWheelRect->transform().rotation().EulerAngles().z, 360.0f - 165.0f, 0.01f);
    Touch({400, 200}, false);
    Frame();
    // The finger is up and the reset speed is 0, so an angle written here survives the frame and
    // only the conversion to input is tested.
    wheel->steeringWheelAngle = 135.0f;
    Frame();
    EXPECT_EQ(wheel->input, 0.5f) << "135 of 270";
    wheel->steeringWheelAngle = 260.0f;
    // The pressed state is set by hand to ask for more than the limit: the finger goes from 10 to
    // 90 degrees, so 260 + 80 = 340 is held at 270 and the input at 1.
    wheel->steeringWheelPressed = true;
    wheel->steeringWheelTempAngle = 10.0f;
    wheel->steeringWheelTouchPos = {500, 300}; // 90 from up: a further 80 degrees asked
    Frame();
    EXPECT_EQ(wheel->steeringWheelAngle, 270.0f);
    EXPECT_EQ(wheel->input, 1.0f);
}

TEST_F(MobileControls, TheSteeringWheelIgnoresTouchesNearItsCentre) {
    TORVA_UI_SteeringWheelController* wheel = Wheel({400, 300});
    Frame();
    Touch({400, 304}, true); // inside the 5 pixel dead zone
    Frame();
    // Seen from the centre the finger has gone from straight up to straight right. Without the
    // dead zone this drag of a few pixels would count as a quarter turn.
    Touch({403, 300}, true);
    Frame();
    EXPECT_EQ(wheel->steeringWheelAngle, 0.0f);
}

TEST_F(MobileControls, AReleasedWheelReturnsToTheCentre) {
    TORVA_UI_SteeringWheelController* wheel = Wheel({400, 300});
    Frame();
    wheel->steeringWheelAngle = 60.0f;
    // The step is 2000 / 30, about 66.7 degrees. That is more than the 60 left, so the wheel must
    // stop at 0 instead of swinging past to -6.7.
    Frame(1.0f / 30.0f); // 20 x 100 degrees per second
    EXPECT_EQ(wheel->steeringWheelAngle, 0.0f);
    EXPECT_EQ(wheel->input, 0.0f);
    wheel->steeringWheelAngle = 15.0f; // closer than the reset speed: snapped, the picture follows next frame
    Frame();
    EXPECT_EQ(wheel->steeringWheelAngle, 0.0f);
}

TEST_F(MobileControls, AWheelWithoutACanvasGroupHidesItself) {
    SceneObject* o = Panel("Bare wheel", {400, 300}, 200.0f);
    // The controller sits on an object of its own and is pointed at the panel's image, which has
    // no CanvasGroup. What gets hidden is the panel, not the holder.
    auto* holder = SceneObject::Create("Holder");
    auto* wheel = holder->AddComponent<TORVA_UI_SteeringWheelController>();
    wheel->steeringWheelTexture = o->GetComponent<Image>();
    wheel->Awake(); // take the rect and (no) canvas group of the image set after creation
    Frame();
    EXPECT_FALSE(o->activeSelf());
}

TEST_F(MobileControls, TheControllerTypeShowsItsControlsOnly) {
    // This object is not a child of the canvas, so it goes on updating while the canvas is
    // inactive. That is how it can show the canvas again at the end of the test.
    auto* mobile = SceneObject::Create("Mobile")->AddComponent<TORVA_MobileInputs>();
    mobile->mobileCanvas = canvas;
    mobile->left = Pedal("Left", {100, 100});
    mobile->right = Pedal("Right", {250, 100});
    mobile->steeringWheel = Wheel({400, 300});
    mobile->joystick = Stick({650, 300}, 150.0f);
    struct Case {
        TORVA_Settings::MobileController type;
        bool wheel, stick, arrows;
    };
    using M = TORVA_Settings::MobileController;
    const Case cases[] = {{M::SteeringWheel, true, false, false},
                          {M::TouchScreen, false, false, true},
                          {M::Joystick, false, true, false},
                          {M::Gyro, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        settings->mobileController = c.type;
        // A change of settings takes effect in the next frame, with no call to the component.
        Frame();
        EXPECT_EQ(mobile->steeringWheel->sceneObject().activeSelf(), c.wheel);
        EXPECT_EQ(mobile->joystick->sceneObject().activeSelf(), c.stick);
        EXPECT_EQ(mobile->left->sceneObject().activeSelf(), c.arrows);
        EXPECT_EQ(mobile->right->sceneObject().activeSelf(), c.arrows);
    }
    // Switching mobile control off hides the canvas as a whole, whatever the controller type.
    settings->mobileControllerEnabled = false;
    Frame();
    EXPECT_FALSE(canvas->activeSelf());
    settings->mobileControllerEnabled = true;
    Frame();
    EXPECT_TRUE(canvas->activeSelf());
}

TEST_F(MobileControls, TiltSteersThroughTheAccelerometer) {
    auto* mobile = SceneObject::Create("Mobile")->AddComponent<TORVA_MobileInputs>();
    InputDevice* accelerometer = scripted.AddAccelerometer();
    scripted.Set("<Accelerometer>/acceleration", Vector3{0.2f, -0.98f, 0.0f});
    Frame();
    EXPECT_FALSE(accelerometer->enabled()) << "only the gyro type turns it on";
    // The tilt sent above has no effect while the touch-screen type is selected.
    EXPECT_EQ(mobile->steerInput, 0.0f);
    settings->mobileController = TORVA_Settings::MobileController::Gyro;
    Frame();
    EXPECT_TRUE(accelerometer->enabled());
    // The first reading went out before the gyro type switched the device on, so it is sent again.
    scripted.Set("<Accelerometer>/acceleration", Vector3{0.2f, -0.98f, 0.0f});
    Frame();
    EXPECT_NEAR(mobile->steerInput, 0.5f, 1e-6f) << "0.2 g x 2.5";
    // -0.9 x 2.5 is -2.25, well past the limit of -1.
    scripted.Set("<Accelerometer>/acceleration", Vector3{-0.9f, -0.4f, 0.0f});
    Frame();
    EXPECT_EQ(mobile->steerInput, -1.0f) << "clamped";
}

} // namespace

namespace {

TEST(VehicleMobileTypes, SceneFilesCanNameEveryControl) {
    // The lookup by name below depends on this registration; Find gives null for a name it doesn't
    // know.
    RegisterVehicleMobileTypes();
    for (const char* name : {"TORVA_UIController", "TORVA_UI_Joystick", "TORVA_UI_SteeringWheelController",
                             "TORVA_MobileInputs", "TORVA_UI_MobileDrag"})
        EXPECT_NE(engine::ComponentTypes::Find(name), nullptr) << name;
}

} // namespace
