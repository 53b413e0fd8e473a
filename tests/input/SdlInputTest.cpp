// The SDL back end, driven through SDL itself: virtual joysticks for the
// controller and the wheel, pushed events for keyboard, mouse and touch.
#include "InputTestUtil.h"

#include "platform/input/Input.h"
#include "platform/input/InputAction.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputLayout.h"
#include "platform/input/sdl/SdlInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace engine;
using namespace inputtest;

namespace {

// Runs the SDL back end on simulated hardware and checks what arrives in the engine's devices.
// Joysticks come in through Attach, are moved with SDL's virtual joystick calls and are picked up
// at the next Frame. Keyboard, mouse and touch events are handed over with Push and also read
// after a Frame. Results are read from a device, through Input or through an action, so the tests
// cover the whole way from SDL to the caller. Opened handles are kept in a list that the
// destructor closes before it detaches the joysticks and drops the back end.
class SdlDevices : public InputFixture {
protected:
    SdlDevices() {
        sdl = std::make_unique<SdlInput>(system);
        // The size enters the expected values below: pointer and touch positions are in pixels of
        // an 800 by 600 screen with y counted from the bottom.
        sdl->SetScreenSize(800, 600);
    }
    ~SdlDevices() override {
        for (SDL_Joystick* j : opened) SDL_JoystickClose(j);
        // Counts down because detaching a joystick moves the indices of those after it.
        for (int i = SDL_NumJoysticks(); i-- > 0;)
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        // Goes last, after the SDL calls above, and while the input system in the base class still
        // exists.
        sdl.reset();
    }
    // Attaches a virtual joystick and opens it so the test can move its controls.
    SDL_Joystick* Attach(SDL_JoystickType type, int axes, int buttons, int hats, const char* name, Uint16 vendor = 0,
                         Uint16 product = 0) {
        SDL_VirtualJoystickDesc desc;
        // Clears the fields that are not set below, such as the optional callbacks, so that SDL
        // does not see leftover values in them.
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* j = SDL_JoystickOpen(index);
        EXPECT_NE(j, nullptr) << SDL_GetError();
        opened.push_back(j);
        return j;
    }
    // Hands the event straight to the back end, without a trip through SDL's queue.
    void Push(const SDL_Event& e) { sdl->ProcessEvent(e); }

    std::unique_ptr<SdlInput> sdl;
    std::vector<SDL_Joystick*> opened;
};

TEST_F(SdlDevices, StartsWithKeyboardAndMouseAndNoJoysticks) {
    ASSERT_TRUE(sdl->initialized());
    Frame();
    EXPECT_NE(system.FindDevice("Keyboard"), nullptr);
    EXPECT_NE(system.FindDevice("Mouse"), nullptr);
    EXPECT_EQ(system.FindDevice("Gamepad"), nullptr);
    EXPECT_EQ(system.FindDevice("Joystick"), nullptr);
}

TEST_F(SdlDevices, AGameControllerComesThroughTheControllerMapping) {
    // With the full number of axes and buttons, the SDL_CONTROLLER constants can serve directly as
    // indices of the virtual joystick.
    SDL_Joystick* j = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0,
                             "Virtual Pad");
    // The new joystick becomes a device during a frame, so the look-up has to come after it.
    Frame();
    InputDevice* pad = system.FindDevice("Gamepad");
    ASSERT_NE(pad, nullptr) << "a virtual controller is mapped as a game controller";
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 16384);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, -32768); // pushed up
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    Frame();
    const Vector2 stick = pad->ReadVector2(pad->FindControl("leftStick"));
    // 16384 is about half of SDL's range of -32768 to 32767, and the tolerance covers the uneven
    // ends. The y axis is turned round, since SDL reports up as negative.
    EXPECT_NEAR(stick.x, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(stick.y, 1.0f) << "y grows up";
    EXPECT_FLOAT_EQ(pad->ReadFloat(pad->FindControl("rightTrigger")), 1.0f);
    EXPECT_TRUE(pad->IsPressed(pad->FindControl("buttonSouth")));
    EXPECT_TRUE(pad->IsPressed(pad->FindControl("dpad/left")));
    EXPECT_FALSE(pad->IsPressed(pad->FindControl("buttonNorth")));
}

// The wheel by its name, its controls named as the vehicle's bindings expect.
TEST_F(SdlDevices, TheG920IsRecognisedAndItsPedalsReadAsTheBindingsExpect) {
    // No USB ids are passed, so the name alone has to identify the wheel.
    SDL_Joystick* j = Attach(SDL_JOYSTICK_TYPE_WHEEL, 4, 18, 1, "Logitech G920 Driving Force Racing Wheel for Xbox One");
    // Pedals at rest.
    SDL_JoystickSetVirtualAxis(j, 1, 32767);
    SDL_JoystickSetVirtualAxis(j, 2, 32767);
    SDL_JoystickSetVirtualAxis(j, 3, 32767);
    Frame();
    InputDevice* wheel = system.FindDevice(InputLayout::G920Name);
    ASSERT_NE(wheel, nullptr);
    EXPECT_TRUE(wheel->layout().IsA("Joystick"));

    // Throttle is bound through the general <Joystick> layout and must still reach the wheel. The
    // brake composite is doubled by Scale, so the expected 0, 0.5 and 1 mean that it yields 0,
    // 0.25 and 0.5 itself. Normalize with min=1 and max=-1 turns a falling range into a rising
    // one: 1 becomes 0, 0 becomes 0.5 and -1 becomes 1.
    auto asset = InputActionAsset::FromJson(Definition(
        R"js([{"name": "Throttle", "type": "Value", "initialStateCheck": true},
            {"name": "Brake", "type": "Value", "initialStateCheck": true},
            {"name": "Clutch", "type": "Value", "initialStateCheck": true},
            {"name": "Gear", "type": "Button", "interactions": "Press"}])js",
        R"js([
        {"name": "G29/920", "path": "1DAxis(minValue=0)", "isComposite": true, "action": "Throttle"},
        {"name": "negative", "path": "<Joystick>/stick/down", "isPartOfComposite": true, "action": "Throttle"},
        {"name": "positive", "path": "<Joystick>/stick/up", "isPartOfComposite": true, "action": "Throttle"},
        {"name": "G29/920", "path": "1DAxis(minValue=0)", "isComposite": true, "processors": "Scale(factor=2)", "action": "Brake"},
        {"name": "negative", "path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/z", "isPartOfComposite": true, "action": "Brake"},
        {"path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/rz", "processors": "Normalize(min=1,max=-1,zero=1)", "action": "Clutch"},
        {"path": "<HID::Logitech G920 Driving Force Racing Wheel for Xbox One>/button13", "action": "Gear"}])js"));
    ASSERT_EQ(asset->loadErrorCount(), 0u);
    asset->Enable();
    const auto read = [&](const char* action) { return asset->FindAction(action)->ReadValue<float>(); };
    // Raw SDL positions first, then the action values expected from them. The pedals run
    // backwards: 32767 is released and -32768 fully pressed.
    struct Pedals {
        Sint16 accelerator, brake, clutch;
        float throttle, brakeValue, clutchValue;
    };
    const Pedals cases[] = {
        {32767, 32767, 32767, 0.0f, 0.0f, 0.0f},   // all released
        {0, 0, 0, 0.5f, 0.5f, 0.5f},               // halfway: no dead spot at the middle
        {-32768, -32768, -32768, 1.0f, 1.0f, 1.0f}, // floored: full brake, not none
    };
    for (const Pedals& p : cases) {
        SCOPED_TRACE(p.accelerator);
        SDL_JoystickSetVirtualAxis(j, 1, p.accelerator);
        SDL_JoystickSetVirtualAxis(j, 2, p.brake);
        SDL_JoystickSetVirtualAxis(j, 3, p.clutch);
        Frame();
        EXPECT_NEAR(read("Throttle"), p.throttle, 1e-4f);
        EXPECT_NEAR(read("Brake"), p.brakeValue, 1e-4f);
        EXPECT_NEAR(read("Clutch"), p.clutchValue, 1e-4f);
    }
    int gears = 0;
    asset->FindAction("Gear")->performed.Subscribe([&](const InputActionCallbackContext&) { ++gears; });
    // SDL numbers buttons from 0 and the layout from 1, so index 12 is "button13", which the Gear
    // action is bound to.
    SDL_JoystickSetVirtualButton(j, 12, 1); // the shifter's first gear
    // A diagonal is one hat value in SDL but has to press two controls, right and up.
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHTUP);
    SDL_JoystickSetVirtualAxis(j, 0, -32768);
    Frame();
    EXPECT_EQ(gears, 1);
    EXPECT_TRUE(wheel->IsPressed(wheel->FindControl("hat/right")));
    EXPECT_TRUE(wheel->IsPressed(wheel->FindControl("hat/up")));
    EXPECT_FLOAT_EQ(wheel->ReadFloat(wheel->FindControl("stick/x")), -1.0f);

    // Unplugged: the device goes, its actions let go.
    for (SDL_Joystick* o : opened) SDL_JoystickClose(o);
    // The handles are closed already, and emptying the list keeps the destructor from closing them
    // again.
    opened.clear();
    SDL_JoystickDetachVirtual(0);
    Frame();
    EXPECT_EQ(system.FindDevice(InputLayout::G920Name), nullptr);
    // The pedal was last fully pressed, giving 1. Losing the device must bring the action back to
    // 0, neither stuck at 1 nor left at the halfway value.
    EXPECT_EQ(read("Throttle"), 0.0f);
}

TEST_F(SdlDevices, TheWheelIsAlsoKnownByItsUsbIds) {
    // This name is not the one used above, so recognition has to come from the vendor and product
    // ids.
    Attach(SDL_JOYSTICK_TYPE_WHEEL, 4, 12, 1, "Driving Force", 0x046d, 0xc262);
    Attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 4, 0, "Some Stick");
    Frame();
    EXPECT_NE(system.FindDevice(InputLayout::G920Name), nullptr);
    int joysticks = 0;
    // Compares layout addresses because IsA("Joystick") would count the wheel too. The one match
    // is the flight stick.
    for (InputDevice* d : system.devices()) joysticks += &d->layout() == &InputLayout::Joystick();
    EXPECT_EQ(joysticks, 1);
}

TEST_F(SdlDevices, KeyboardEventsByPhysicalKey) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    // Scancodes name the position of a key and not the character it produces, so the result does
    // not depend on the keyboard layout in use.
    e.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    Push(e);
    e.key.keysym.scancode = SDL_SCANCODE_W;
    Push(e);
    e.key.repeat = 1; // repeats change nothing
    Push(e);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(Key::LeftShift));
    EXPECT_TRUE(Input::GetKey(Key::W));
    // Also clears the repeat flag left over from the last event.
    SDL_zero(e);
    e.type = SDL_KEYUP;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    Push(e);
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(Key::W));
    EXPECT_TRUE(Input::GetKey(Key::LeftShift));
    // Focus lost: keys released elsewhere must not stay down here.
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(e);
    Frame();
    // No key-up event was sent for the shift key. The loss of focus alone has to release it.
    EXPECT_FALSE(Input::GetKey(Key::LeftShift));
}

TEST_F(SdlDevices, MouseMotionWheelAndButtons) {
    // The mouse is there before any frame has run, since the back end adds it when it is created.
    InputDevice* mouse = system.FindDevice("Mouse");
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100;
    e.motion.y = 50;
    e.motion.xrel = 3;
    e.motion.yrel = 4;
    Push(e);
    e.motion.xrel = 2;
    e.motion.yrel = -1;
    Push(e);
    SDL_zero(e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    e.wheel.preciseY = 1.0f;
    Push(e);
    SDL_zero(e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 50;
    Push(e);
    Frame();
    // The two motions add up to 3 + 2 = 5 across and 4 - 1 = 3 down, which is -3 with y pointing
    // up.
    EXPECT_EQ(mouse->ReadVector2(mouse->FindControl("delta")), (Vector2{5.0f, -3.0f})) << "summed, y up";
    // 50 pixels from the top of a 600 pixel screen is 550 from the bottom.
    EXPECT_EQ(Input::MousePosition(), (Vector2{100.0f, 550.0f})) << "origin bottom-left";
    // One step of the wheel counts as 120.
    EXPECT_EQ(Input::MouseScrollDelta(), (Vector2{0.0f, 120.0f}));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    Frame();
    // Scrolling is a per-frame amount and drops to zero, while the button, with no release sent,
    // stays down.
    EXPECT_EQ(Input::MouseScrollDelta(), (Vector2{0.0f, 0.0f}));
    EXPECT_TRUE(Input::GetMouseButton(0));
}

TEST_F(SdlDevices, FingersBecomeTouches) {
    // There is no touchscreen until the first finger event creates one.
    EXPECT_EQ(system.FindDevice("Touchscreen"), nullptr);
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 42;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.75f;
    Push(e);
    Frame();
    ASSERT_NE(system.FindDevice("Touchscreen"), nullptr);
    ASSERT_EQ(Input::TouchCount(), 1);
    InputTouch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 42);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    // SDL gives fractions of the screen with y downward: 0.25 * 800 = 200 and (1 - 0.75) * 600 =
    // 150.
    EXPECT_EQ(t.position, (Vector2{200.0f, 150.0f}));
    // The event is reused, so the finger id and y stay the same and the motion belongs to the same
    // touch.
    e.type = SDL_FINGERMOTION;
    e.tfinger.x = 0.5f;
    e.tfinger.dx = 0.25f;
    Push(e);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The movement is scaled like the position: 0.25 * 800 = 200.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{200.0f, 0.0f}));
    InputDevice* screen = system.FindDevice("Touchscreen");
    EXPECT_EQ(screen->ReadVector2(screen->FindControl("position")), (Vector2{400.0f, 150.0f})) << "the primary touch";
    e.type = SDL_FINGERUP;
    Push(e);
    Frame();
    // A lifted finger can still be read in the frame of its release, with the phase Ended.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

} // namespace
