/*
 * Feeds SDL input into the devices of an InputSystem. Keyboard, mouse and touch arrive as events,
 * which ProcessEvent queues or Poll drains itself, and Apply writes them to the devices.
 * Joysticks, controllers and accelerometers are instead read by their present state in each Poll,
 * which also opens newcomers and closes those that have gone. State holds the SDL handles, which
 * this back end must close, beside plain pointers to devices that the system owns.
 */
#include "platform/input/sdl/SdlInput.h"

#include "platform/core/Log.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputLayout.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Key.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr Uint32 kSubsystems = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR | SDL_INIT_EVENTS;
// A full notch of 1.0 is written as 120 and a fine step of 0.25 as 30.
constexpr float kWheelUnitsPerNotch = 120.0f;

// Scancodes name a key's position, not its letter, so bindings keep their place on the keyboard
// whatever the language layout. The range cases need Key to run in SDL's order: SDL_SCANCODE_3 is
// two past SDL_SCANCODE_1 and so gives Digit1 + 2. SDL puts 0 after 9, as the key name table does.
Key KeyFromScancode(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0)
        return static_cast<Key>(static_cast<int>(Key::Digit1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
    // Keypad 0 is left out because SDL puts it after 9 while Key has it before 1. It has its own
    // case below.
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return static_cast<Key>(static_cast<int>(Key::Numpad1) + (s - SDL_SCANCODE_KP_1));
    switch (s) {
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN: return Key::Enter;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_GRAVE: return Key::Backquote;
    case SDL_SCANCODE_APOSTROPHE: return Key::Quote;
    case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
    case SDL_SCANCODE_COMMA: return Key::Comma;
    case SDL_SCANCODE_PERIOD: return Key::Period;
    case SDL_SCANCODE_SLASH: return Key::Slash;
    case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
    case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
    case SDL_SCANCODE_MINUS: return Key::Minus;
    case SDL_SCANCODE_EQUALS: return Key::Equals;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
    case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
    case SDL_SCANCODE_LGUI: return Key::LeftMeta;
    case SDL_SCANCODE_RGUI: return Key::RightMeta;
    case SDL_SCANCODE_APPLICATION: return Key::ContextMenu;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_LEFT: return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT: return Key::RightArrow;
    case SDL_SCANCODE_UP: return Key::UpArrow;
    case SDL_SCANCODE_DOWN: return Key::DownArrow;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_INSERT: return Key::Insert;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_CAPSLOCK: return Key::CapsLock;
    case SDL_SCANCODE_NUMLOCKCLEAR: return Key::NumLock;
    case SDL_SCANCODE_PRINTSCREEN: return Key::PrintScreen;
    case SDL_SCANCODE_SCROLLLOCK: return Key::ScrollLock;
    case SDL_SCANCODE_PAUSE: return Key::Pause;
    case SDL_SCANCODE_KP_ENTER: return Key::NumpadEnter;
    case SDL_SCANCODE_KP_DIVIDE: return Key::NumpadDivide;
    case SDL_SCANCODE_KP_MULTIPLY: return Key::NumpadMultiply;
    case SDL_SCANCODE_KP_PLUS: return Key::NumpadPlus;
    case SDL_SCANCODE_KP_MINUS: return Key::NumpadMinus;
    case SDL_SCANCODE_KP_PERIOD: return Key::NumpadPeriod;
    case SDL_SCANCODE_KP_EQUALS: return Key::NumpadEquals;
    case SDL_SCANCODE_KP_0: return Key::Numpad0;
    // Keys without a counterpart, such as F13, are dropped by Apply.
    default: return Key::None;
    }
}

// Full right, 32767, gives exactly 1 and rest exactly 0. The clamp is for -32768, which would
// otherwise come out slightly below -1.
float AxisToFloat(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

bool IsG920(const char* name, Uint16 vendor, Uint16 product) {
    // 0xc261 is the wheel in its Xbox start-up mode, 0xc262 once switched to HID++.
    if (vendor == 0x046d && (product == 0xc261 || product == 0xc262)) return true;
    // Falls back on the name when the ids are not the known ones. SDL returns null for a joystick
    // without a name.
    return name && std::strstr(name, "G920") != nullptr;
}

// Control indices of a layout, looked up once.
struct GamepadControls {
    // Indexed by SDL_GameControllerButton; -1 where the layout has no control for that button.
    int button[SDL_CONTROLLER_BUTTON_MAX];
    int leftStick, rightStick, leftTrigger, rightTrigger;
};
struct JoystickControls {
    int stick, z, rx, ry, rz, slider, hat;
    int button[InputLayout::JoystickButtonCount];
};
struct MouseControls {
    int position, delta, scroll, left, right, middle, back, forward;
};

GamepadControls MakeGamepadControls() {
    const InputLayout& l = InputLayout::Gamepad();
    GamepadControls c{};
    // Zero is a real control index, so buttons not assigned below, such as the guide button, must
    // hold -1 or they would write to control 0.
    for (int& b : c.button) b = -1;
    c.button[SDL_CONTROLLER_BUTTON_A] = l.FindControl("buttonSouth");
    c.button[SDL_CONTROLLER_BUTTON_B] = l.FindControl("buttonEast");
    c.button[SDL_CONTROLLER_BUTTON_X] = l.FindControl("buttonWest");
    c.button[SDL_CONTROLLER_BUTTON_Y] = l.FindControl("buttonNorth");
    c.button[SDL_CONTROLLER_BUTTON_BACK] = l.FindControl("select");
    c.button[SDL_CONTROLLER_BUTTON_START] = l.FindControl("start");
    c.button[SDL_CONTROLLER_BUTTON_LEFTSTICK] = l.FindControl("leftStickPress");
    c.button[SDL_CONTROLLER_BUTTON_RIGHTSTICK] = l.FindControl("rightStickPress");
    c.button[SDL_CONTROLLER_BUTTON_LEFTSHOULDER] = l.FindControl("leftShoulder");
    c.button[SDL_CONTROLLER_BUTTON_RIGHTSHOULDER] = l.FindControl("rightShoulder");
    c.button[SDL_CONTROLLER_BUTTON_DPAD_UP] = l.FindControl("dpad/up");
    c.button[SDL_CONTROLLER_BUTTON_DPAD_DOWN] = l.FindControl("dpad/down");
    c.button[SDL_CONTROLLER_BUTTON_DPAD_LEFT] = l.FindControl("dpad/left");
    c.button[SDL_CONTROLLER_BUTTON_DPAD_RIGHT] = l.FindControl("dpad/right");
    c.leftStick = l.FindControl("leftStick");
    c.rightStick = l.FindControl("rightStick");
    c.leftTrigger = l.FindControl("leftTrigger");
    c.rightTrigger = l.FindControl("rightTrigger");
    return c;
}

// The wheel and the plain joystick use the same control names in different layouts, so the indices
// are looked up for each layout and must not be swapped.
JoystickControls MakeJoystickControls(const InputLayout& l) {
    JoystickControls c{};
    c.stick = l.FindControl("stick");
    c.z = l.FindControl("z");
    c.rx = l.FindControl("rx");
    c.ry = l.FindControl("ry");
    c.rz = l.FindControl("rz");
    c.slider = l.FindControl("slider");
    c.hat = l.FindControl("hat");
    // The first button has a name of its own; the others are numbered from 1, so SDL's button 1 is
    // "button2".
    c.button[0] = l.FindControl("trigger");
    for (int b = 1; b < InputLayout::JoystickButtonCount; ++b) c.button[b] = l.FindControl("button" + std::to_string(b + 1));
    return c;
}

struct TouchControls {
    int position, delta, startPosition, press, touchId;
};
// The base is "primaryTouch" or "touch0", "touch1" and so on, each with the same five children.
// The values fill TouchControls by position, so their order must follow its fields.
TouchControls MakeTouchControls(const std::string& base) {
    const InputLayout& l = InputLayout::Touchscreen();
    return {l.FindControl(base + "/position"), l.FindControl(base + "/delta"), l.FindControl(base + "/startPosition"),
            l.FindControl(base + "/press"), l.FindControl(base + "/touchId")};
}

MouseControls MakeMouseControls() {
    const InputLayout& l = InputLayout::Mouse();
    // Filled by position: the order must match the fields of MouseControls, as two swapped names
    // would still compile and cross two controls.
    return {l.FindControl("position"),   l.FindControl("delta"),      l.FindControl("scroll"),
            l.FindControl("leftButton"), l.FindControl("rightButton"), l.FindControl("middleButton"),
            l.FindControl("backButton"), l.FindControl("forwardButton")};
}

} // namespace

struct SdlInput::State {
    // Null once the system has been destroyed. ProcessEvent and Apply then do nothing.
    InputSystem* system = nullptr;
    Options options;
    // False when SDL's subsystems failed to start. Poll then stops after the events, and the
    // destructor has nothing to shut down.
    bool initialized = false;
    InputDevice* keyboard = nullptr;
    InputDevice* mouse = nullptr;
    // Stays null until the first finger event.
    InputDevice* touchscreen = nullptr;
    int screenWidth = 0;
    int screenHeight = 0;

    struct Joystick {
        // SDL's instance id stays with a joystick while it is connected, unlike its index in the
        // device list. -1 marks a closed entry that is to be erased.
        SDL_JoystickID instance = -1;
        // For a controller this handle is borrowed from it, so it must not be closed on its own.
        SDL_Joystick* joystick = nullptr;
        SDL_GameController* controller = nullptr;
        bool g920 = false;
        InputDevice* device = nullptr;
        bool seen = false;
    };
    std::vector<Joystick> joysticks;
    std::vector<SDL_Event> pending; // forwarded since the last update

    struct Sensor {
        SDL_SensorID instance = -1;
        // SDL_SensorOpen takes the index, not the id, and indices can shift as sensors come and
        // go, so each Poll refreshes this one.
        int deviceIndex = -1;
        // Null while the sensor is disabled or could not be opened.
        SDL_Sensor* sensor = nullptr;
        InputDevice* device = nullptr;
        bool seen = false;
    };
    std::vector<Sensor> sensors;

    struct Finger {
        // Counts only while active is set, as the id of a lifted finger stays behind. The slot
        // number is also the touch number: fingers[2] drives "touch2".
        SDL_FingerID id = 0;
        bool active = false;
        std::uint64_t order = 0; // when it touched down; the earliest active finger is primary
    };
    std::array<Finger, InputLayout::TouchCount> fingers{};
    std::uint64_t fingerOrder = 0;

    GamepadControls gamepad = MakeGamepadControls();
    JoystickControls joystickControls = MakeJoystickControls(InputLayout::Joystick());
    JoystickControls g920Controls = MakeJoystickControls(InputLayout::G920());
    MouseControls mouseControls = MakeMouseControls();
    TouchControls primaryTouch = MakeTouchControls("primaryTouch");
    std::array<TouchControls, InputLayout::TouchCount> touches = [] {
        std::array<TouchControls, InputLayout::TouchCount> t{};
        for (int i = 0; i < InputLayout::TouchCount; ++i) t[static_cast<std::size_t>(i)] = MakeTouchControls("touch" + std::to_string(i));
        return t;
    }();

    // Closes one handle only, since closing a controller also closes the joystick beneath it. The
    // entry is then blanked, not erased, so callers can run this inside a loop over the joysticks
    // and erase the blank ones afterwards.
    void CloseJoystick(Joystick& j) {
        if (j.controller) SDL_GameControllerClose(j.controller);
        else if (j.joystick) SDL_JoystickClose(j.joystick);
        if (system && j.device) system->RemoveDevice(j.device);
        j = Joystick{};
    }

    // The window's height in points, for flipping y; falls back to the given screen size.
    bool WindowSize(Uint32 windowId, int& w, int& h) const {
        // Id 0 or an unknown window falls back on the one under the mouse, then on the size from
        // SetScreenSize. On false, w and h are not a usable size.
        SDL_Window* window = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
        if (!window) window = SDL_GetMouseFocus();
        if (window) {
            SDL_GetWindowSize(window, &w, &h);
            return true;
        }
        w = screenWidth;
        h = screenHeight;
        return screenWidth > 0 && screenHeight > 0;
    }
    // SDL counts y down from the top and the engine up from the bottom: in a window 600 high, y =
    // 100 becomes 500. With no size known, the point is passed on unflipped.
    Vector2 ToScreen(Uint32 windowId, float x, float y) const {
        int w = 0, h = 0;
        if (!WindowSize(windowId, w, h)) return {x, y};
        return {x, static_cast<float>(h) - y};
    }
};

SdlInput::SdlInput(InputSystem& system) : SdlInput(system, Options{}) {}

SdlInput::SdlInput(InputSystem& system, const Options& options) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.system = &system;
    s.options = options;
    // By default SDL holds back joystick input while the program has no focused window.
    if (options.backgroundJoystickEvents) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(kSubsystems) == 0) {
        s.initialized = true;
    } else {
        Log::Warning(std::string("input: SDL joystick, controller and sensor support failed to start (") + SDL_GetError() +
                     "); only keyboard and mouse are available");
    }
    s.joysticks.reserve(16);
    s.pending.reserve(256);
    s.sensors.reserve(4);
    if (options.keyboardAndMouse) {
        // The devices name this back end as their owner, so that RemoveBackend takes them away
        // with it.
        s.keyboard = system.AddDevice(InputLayout::Keyboard(), "Keyboard", {}, this);
        s.mouse = system.AddDevice(InputLayout::Mouse(), "Mouse", {}, this);
    }
    system.AddBackend(this);
}

// SDL's handles are closed while its subsystems still run, so shutting those down comes last. SDL
// counts starts per subsystem, so only a successful start may be matched by a quit.
SdlInput::~SdlInput() {
    State& s = *state_;
    for (auto& j : s.joysticks) s.CloseJoystick(j);
    for (auto& sensor : s.sensors)
        if (sensor.sensor) SDL_SensorClose(sensor.sensor);
    if (s.system) s.system->RemoveBackend(this); // removes the remaining devices
    if (s.initialized) SDL_QuitSubSystem(kSubsystems);
}

bool SdlInput::initialized() const { return state_->initialized; }

void SdlInput::SetScreenSize(int width, int height) {
    state_->screenWidth = width;
    state_->screenHeight = height;
}

void SdlInput::OnSystemDestroyed(InputSystem& system) {
    State& s = *state_;
    if (s.system != &system) return;
    for (auto& j : s.joysticks) {
        // Keeps CloseJoystick from calling RemoveDevice on a system that is being destroyed and
        // frees its devices itself.
        j.device = nullptr;
        s.CloseJoystick(j);
    }
    s.joysticks.clear();
    for (auto& sensor : s.sensors)
        if (sensor.sensor) SDL_SensorClose(sensor.sensor);
    s.sensors.clear();
    s.keyboard = s.mouse = s.touchscreen = nullptr;
    s.system = nullptr;
}

// Only queues the event. InputSystem::Update clears the deltas before it polls, so motion written
// here between two frames would be lost. True means the event was taken as input; a loss of focus
// is queued as well but returns false.
bool SdlInput::ProcessEvent(const SDL_Event& e) {
    State& s = *state_;
    if (!s.system) return false;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        s.pending.push_back(e);
        return true;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.pending.push_back(e);
        return false;
    default: return false;
    }
}

void SdlInput::Apply(const SDL_Event& e) {
    State& s = *state_;
    if (!s.system) return;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // SDL repeats the key-down event while a key is held. The control is already at 1, so
        // repeats are skipped.
        if (!s.keyboard || e.key.repeat) return;
        const Key key = KeyFromScancode(e.key.keysym.scancode);
        // The key's number serves directly as the control index, so the Keyboard layout must list
        // its controls in the order of Key.
        if (key != Key::None) s.keyboard->Write(static_cast<int>(key), e.type == SDL_KEYDOWN ? 1.0f : 0.0f);
        return;
    }
    case SDL_MOUSEMOTION:
        // SDL also makes up mouse events from touches. Fingers are handled below, so these would
        // count the same touch twice.
        if (!s.mouse || e.motion.which == SDL_TOUCH_MOUSEID) return;
        // The position is overwritten but the delta summed, because several motions can fall in
        // one frame: xrel 3 and then 5 must give 8. The y delta changes sign for the same reason
        // as the position is flipped.
        s.mouse->Write(s.mouseControls.position,
                       s.ToScreen(e.motion.windowID, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        s.mouse->Accumulate(s.mouseControls.delta,
                            Vector2{static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)});
        return;
    case SDL_MOUSEWHEEL: {
        if (!s.mouse || e.wheel.which == SDL_TOUCH_MOUSEID) return;
        // With natural scrolling SDL reports the values reversed and says so. Undoing that gives
        // the wheel's own direction.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        s.mouse->Accumulate(s.mouseControls.scroll, Vector2{e.wheel.preciseX * flip * kWheelUnitsPerNotch,
                                                            e.wheel.preciseY * flip * kWheelUnitsPerNotch});
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (!s.mouse || e.button.which == SDL_TOUCH_MOUSEID) return;
        int control = -1;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT: control = s.mouseControls.left; break;
        case SDL_BUTTON_RIGHT: control = s.mouseControls.right; break;
        case SDL_BUTTON_MIDDLE: control = s.mouseControls.middle; break;
        case SDL_BUTTON_X1: control = s.mouseControls.back; break;
        case SDL_BUTTON_X2: control = s.mouseControls.forward; break;
        default: break;
        }
        // A button without a control leaves -1 here, and the event then updates only the position.
        if (control >= 0) s.mouse->Write(control, e.type == SDL_MOUSEBUTTONDOWN ? 1.0f : 0.0f);
        // A click can come without a motion before it, so the pointer is placed from the click as
        // well.
        s.mouse->Write(s.mouseControls.position,
                       s.ToScreen(e.button.windowID, static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Made on the first finger event, so a program that is never touched lists no touchscreen.
        if (!s.touchscreen) s.touchscreen = s.system->AddDevice(InputLayout::Touchscreen(), "Touchscreen", {}, this);
        InputDevice& t = *s.touchscreen;
        int slot = -1;
        // A finger keeps the slot it was given on touching down until it lifts.
        for (int i = 0; i < InputLayout::TouchCount; ++i)
            if (s.fingers[static_cast<std::size_t>(i)].active && s.fingers[static_cast<std::size_t>(i)].id == e.tfinger.fingerId)
                slot = i;
        // Only a finger going down may take a free slot, the lowest first. A motion or lift
        // without a slot belongs to a finger that was never tracked.
        if (slot < 0 && e.type == SDL_FINGERDOWN)
            for (int i = 0; i < InputLayout::TouchCount && slot < 0; ++i)
                if (!s.fingers[static_cast<std::size_t>(i)].active) slot = i;
        if (slot < 0) return; // more fingers than we track, or a stray motion
        State::Finger& f = s.fingers[static_cast<std::size_t>(slot)];
        int w = 0, h = 0;
        // Without a known size the touch is reported in fractions of the window, where a zero size
        // would flatten every position to 0.
        if (!s.WindowSize(e.tfinger.windowID, w, h)) w = h = 1;
        // SDL gives touch coordinates as fractions of the window. In one of 800 by 600, (0.25,
        // 0.25) becomes (200, 450), and a dy of 0.1 becomes a delta of -60.
        const Vector2 position{e.tfinger.x * static_cast<float>(w), (1.0f - e.tfinger.y) * static_cast<float>(h)};
        const Vector2 delta{e.tfinger.dx * static_cast<float>(w), -e.tfinger.dy * static_cast<float>(h)};
        const TouchControls& tc = s.touches[static_cast<std::size_t>(slot)];
        if (e.type == SDL_FINGERDOWN) {
            f.id = e.tfinger.fingerId;
            f.active = true;
            // A rising count, so the smallest value among the active fingers marks the one that
            // has been down longest.
            f.order = ++s.fingerOrder;
            t.Write(tc.startPosition, position);
            t.Write(tc.touchId, static_cast<float>(e.tfinger.fingerId));
        }
        t.Write(tc.position, position);
        if (e.type == SDL_FINGERMOTION) t.Accumulate(tc.delta, delta);
        t.Write(tc.press, e.type == SDL_FINGERUP ? 0.0f : 1.0f);
        // The primary touch follows the earliest finger still down (or the one just lifted).
        int primary = e.type == SDL_FINGERUP ? slot : -1;
        // The largest possible value, so the first active finger found replaces it.
        std::uint64_t earliest = ~std::uint64_t{0};
        // Must come before the search, or the lifted finger would count as still down. It stays
        // primary only when no other finger is active, and its press of 0 is then copied to the
        // primary touch below.
        if (e.type == SDL_FINGERUP) f.active = false;
        for (int i = 0; i < InputLayout::TouchCount; ++i) {
            const State::Finger& g = s.fingers[static_cast<std::size_t>(i)];
            if (g.active && g.order < earliest) {
                earliest = g.order;
                primary = i;
            }
        }
        // Runs after the slot's own controls are written, because the primary touch reads its
        // values back from them. Events of the other fingers leave it unchanged.
        if (primary == slot) {
            const TouchControls& p = s.primaryTouch;
            t.Write(p.position, t.Read(tc.position));
            t.Write(p.startPosition, t.Read(tc.startPosition));
            t.Write(p.touchId, t.Read(tc.touchId));
            t.Write(p.press, t.Read(tc.press));
            if (e.type == SDL_FINGERMOTION) t.Accumulate(p.delta, delta);
        }
        return;
    }
    case SDL_WINDOWEVENT:
        // Keys released while another window had focus never reach us: let go of all.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && s.keyboard) s.keyboard->ResetState();
        return;
    default: return;
    }
}

void SdlInput::Poll(InputSystem& system) {
    State& s = *state_;
    if (s.system != &system) return;
    for (const SDL_Event& e : s.pending) Apply(e);
    s.pending.clear();
    // SDL_PollEvent takes events off SDL's one queue, so this option suits a program that reads no
    // events itself; a second reader would miss what is taken here.
    if (s.options.drainEvents) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) Apply(e);
    }
    // Keyboard, mouse and touch events are already applied above, since they do not depend on
    // these subsystems.
    if (!s.initialized) return;
    // Refreshes the state that the reads below return, whether or not events are being pumped.
    SDL_JoystickUpdate();

    // Joysticks: new ones open, missing ones close.
    for (auto& j : s.joysticks) j.seen = false;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // Matched by instance id, since the index i can point to another joystick once one has
        // been unplugged.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        auto it = std::find_if(s.joysticks.begin(), s.joysticks.end(), [id](const State::Joystick& j) { return j.instance == id; });
        if (it != s.joysticks.end()) {
            it->seen = true;
            continue;
        }
        State::Joystick j;
        j.instance = id;
        const char* name = SDL_JoystickNameForIndex(i);
        j.g920 = IsG920(name, SDL_JoystickGetDeviceVendor(i), SDL_JoystickGetDeviceProduct(i));
        // The wheel is kept off the controller path even if SDL has a mapping for it, so that its
        // pedals get the conversion further down.
        if (!j.g920 && SDL_IsGameController(i)) {
            j.controller = SDL_GameControllerOpen(i);
            // Nothing is stored after a failed open, so the next Poll sees the joystick as new and
            // tries again.
            if (!j.controller) continue;
            j.joystick = SDL_GameControllerGetJoystick(j.controller);
            const char* product = SDL_GameControllerName(j.controller);
            j.device = system.AddDevice(InputLayout::Gamepad(), product ? product : "Gamepad", {}, this);
        } else {
            j.joystick = SDL_JoystickOpen(i);
            if (!j.joystick) continue;
            j.device = system.AddDevice(j.g920 ? InputLayout::G920() : InputLayout::Joystick(), name ? name : "Joystick", {},
                                        this);
        }
        j.seen = true;
        s.joysticks.push_back(j);
    }
    // A joystick can still be listed though its handle is detached, so both are checked. Closing
    // sets the instance to -1, which the erase below looks for, so each entry left has an open
    // handle and a device.
    for (auto& j : s.joysticks)
        if (!j.seen || !SDL_JoystickGetAttached(j.joystick)) s.CloseJoystick(j);
    std::erase_if(s.joysticks, [](const State::Joystick& j) { return j.instance < 0; });

    for (auto& j : s.joysticks) {
        InputDevice& d = *j.device;
        if (j.controller) {
            const GamepadControls& c = s.gamepad;
            for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
                if (c.button[b] >= 0)
                    d.Write(c.button[b], SDL_GameControllerGetButton(j.controller, static_cast<SDL_GameControllerButton>(b)) ? 1.0f : 0.0f);
            const auto axis = [&](SDL_GameControllerAxis a) { return AxisToFloat(SDL_GameControllerGetAxis(j.controller, a)); };
            // SDL's y grows downwards; ours grows up.
            d.Write(c.leftStick, Vector2{axis(SDL_CONTROLLER_AXIS_LEFTX), -axis(SDL_CONTROLLER_AXIS_LEFTY)});
            d.Write(c.rightStick, Vector2{axis(SDL_CONTROLLER_AXIS_RIGHTX), -axis(SDL_CONTROLLER_AXIS_RIGHTY)});
            // SDL reports triggers from 0 to 32767. The lower bound keeps a stray negative reading
            // from passing as a pull.
            d.Write(c.leftTrigger, std::max(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0.0f));
            d.Write(c.rightTrigger, std::max(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0.0f));
            continue;
        }
        const JoystickControls& c = j.g920 ? s.g920Controls : s.joystickControls;
        const int axes = SDL_JoystickNumAxes(j.joystick);
        // An axis the joystick lacks reads as 0, so a stick with two axes leaves z and the rest
        // centred.
        const auto raw = [&](int a) { return a < axes ? SDL_JoystickGetAxis(j.joystick, a) : Sint16{0}; };
        if (j.g920) {
            // The wheel's pedals read +32767 released and -32768 floored. The
            // accelerator becomes stick/y from -1 (released) to +1 and the brake z
            // from 1 (released) down to 1/65536 - never exactly 0 - so the wheel's
            // 1-D axis bindings see a pedal in any position as held.
            const float accelerator = -(static_cast<float>(raw(1)) + 0.5f) / 32767.5f;
            // The added half keeps the result off 0 for every raw value: raw 0 gives about
            // -0.000015. AxisToFloat would give exactly 0 there.
            d.Write(c.stick, Vector2{AxisToFloat(raw(0)), accelerator});
            d.Write(c.z, (static_cast<float>(raw(2)) + 32769.0f) / 65536.0f);
            d.Write(c.rz, AxisToFloat(raw(3)));
        } else {
            // Pushing the stick away gives a negative value in SDL, so y is negated to make up
            // positive.
            d.Write(c.stick, Vector2{AxisToFloat(raw(0)), -AxisToFloat(raw(1))});
            // Axes 2 to 6 go to these controls in this order, and later axes are not read.
            const int rest[] = {c.z, c.rx, c.ry, c.rz, c.slider};
            for (int a = 0; a < 5; ++a) d.Write(rest[a], AxisToFloat(raw(a + 2)));
        }
        // Limited by both counts: more buttons than the layout has would run past c.button, and
        // fewer leave the remaining controls unwritten.
        const int buttons = std::min(SDL_JoystickNumButtons(j.joystick), InputLayout::JoystickButtonCount);
        for (int b = 0; b < buttons; ++b) d.Write(c.button[b], SDL_JoystickGetButton(j.joystick, b) ? 1.0f : 0.0f);
        if (SDL_JoystickNumHats(j.joystick) > 0) {
            // Only the first hat is read. Its bits combine, so right and up together give (1, 1)
            // and a centred hat (0, 0).
            const Uint8 hat = SDL_JoystickGetHat(j.joystick, 0);
            d.Write(c.hat, Vector2{(hat & SDL_HAT_RIGHT ? 1.0f : 0.0f) - (hat & SDL_HAT_LEFT ? 1.0f : 0.0f),
                                   (hat & SDL_HAT_UP ? 1.0f : 0.0f) - (hat & SDL_HAT_DOWN ? 1.0f : 0.0f)});
        }
    }

    // Accelerometers: announced as devices, opened only while enabled.
    for (auto& sensor : s.sensors) sensor.seen = false;
    const int sensors = SDL_NumSensors();
    for (int i = 0; i < sensors; ++i) {
        if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
        const SDL_SensorID id = SDL_SensorGetDeviceInstanceID(i);
        auto it = std::find_if(s.sensors.begin(), s.sensors.end(), [id](const State::Sensor& x) { return x.instance == id; });
        if (it != s.sensors.end()) {
            it->seen = true;
            // Needed later by OnDeviceEnabledChanged, which opens the sensor by its current index.
            it->deviceIndex = i;
            continue;
        }
        State::Sensor sensor;
        sensor.instance = id;
        sensor.deviceIndex = i;
        const char* name = SDL_SensorGetDeviceName(i);
        sensor.device = system.AddDevice(InputLayout::Accelerometer(), name ? name : "Accelerometer", {}, this);
        sensor.seen = true;
        s.sensors.push_back(sensor);
    }
    for (auto& sensor : s.sensors) {
        if (sensor.seen) continue;
        // The handle is null when the sensor was never enabled. The device is removed in either
        // case, and -1 marks the entry for the erase below.
        if (sensor.sensor) SDL_SensorClose(sensor.sensor);
        system.RemoveDevice(sensor.device);
        sensor.instance = -1;
    }
    std::erase_if(s.sensors, [](const State::Sensor& x) { return x.instance < 0; });
    bool anyOpen = false;
    for (auto& sensor : s.sensors) anyOpen = anyOpen || sensor.sensor;
    // SDL refreshes all open sensors in one call, which is skipped when none is open.
    if (anyOpen) SDL_SensorUpdate();
    for (auto& sensor : s.sensors) {
        if (!sensor.sensor) continue;
        float data[3] = {};
        // A failed read leaves the last value in place.
        if (SDL_SensorGetData(sensor.sensor, data, 3) != 0) continue;
        // SDL gives m/s^2 of the force holding the device up; we give g in the
        // direction gravity pulls (upright: (0, -1, 0)).
        sensor.device->Write(sensor.device->FindControl("acceleration"),
                             Vector3{-data[0] / SDL_STANDARD_GRAVITY, -data[1] / SDL_STANDARD_GRAVITY,
                                     -data[2] / SDL_STANDARD_GRAVITY});
    }
}

// Called by InputSystem::SetDeviceEnabled after the state has changed, so enabled() is already the
// new one. Only accelerometers have an entry here; for other devices the loop finds nothing.
// Testing the handle as well keeps a sensor from being opened or closed twice.
void SdlInput::OnDeviceEnabledChanged(InputDevice& device) {
    State& s = *state_;
    for (auto& sensor : s.sensors) {
        if (sensor.device != &device) continue;
        if (device.enabled() && !sensor.sensor) {
            sensor.sensor = SDL_SensorOpen(sensor.deviceIndex);
            // The device stays enabled without a handle, and Poll passes over it. Disabling and
            // enabling it again makes another attempt.
            if (!sensor.sensor)
                Log::Warning("input: the accelerometer \"" + device.product() + "\" could not be opened (" + SDL_GetError() + ")");
        } else if (!device.enabled() && sensor.sensor) {
            SDL_SensorClose(sensor.sensor);
            sensor.sensor = nullptr;
        }
    }
}

} // namespace engine
