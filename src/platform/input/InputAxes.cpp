/*
 * Keeps a set of named axes built from definitions and answers polling queries for keys, mouse,
 * touch and acceleration. SetDefinitions parses paths and processors once; Update then reads the
 * devices and stores a raw and a smoothed value in each axis, which GetAxis and GetAxisRaw merely
 * look up. The button, key, mouse and touch queries bypass those stored values and ask the devices
 * at the moment of the call. Devices are looked up afresh every time, so no device pointer
 * outlives a call.
 */
#include "platform/input/InputAxes.h"

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputNameAndParameters.h"
#include "platform/input/InputProcessor.h"
#include "platform/input/InputSettings.h"
#include "platform/input/InputSystem.h"
#include "platform/input/InputText.h"
#include "platform/math/Mathf.h"

#include <cmath>

namespace engine {
namespace {
// Threshold passed along when an axis's button path is tested. The key and mouse button queries
// pass none and rely on the device's default.
constexpr float kPressPoint = 0.5f;

// Same order as the paths array in SetDefinitions and as Axis::buttons: 0 and 2 are negative, 1
// and 3 positive. Update and the GetButton queries use these indices directly, so the order has to
// change everywhere or nowhere.
const char* kButtonFields[4] = {"negativeButton", "positiveButton", "altNegativeButton", "altPositiveButton"};

const std::vector<InputDevice*>& Devices() {
    // An empty list that outlives the call lets a reference be returned without a current
    // InputSystem, so callers can loop without a null check.
    static const std::vector<InputDevice*> none;
    const InputSystem* s = InputSystem::Current();
    return s ? s->devices() : none;
}

// Layouts are compared by address, not by content. With two mice connected, the first enabled one
// in the list answers alone.
const InputDevice* First(const InputLayout& layout) {
    for (const InputDevice* d : Devices())
        if (&d->layout() == &layout && d->enabled()) return d;
    return nullptr;
}

// Gives -1 for a number outside 0 to 4, which callers must test before using the result as a
// control.
int MouseControl(const InputDevice& mouse, int button) {
    static constexpr const char* kNames[] = {"leftButton", "rightButton", "middleButton", "backButton", "forwardButton"};
    if (button < 0 || button > 4) return -1;
    return mouse.FindControl(kNames[button]);
}
} // namespace

void InputAxes::SetDefinitions(const std::vector<InputAxisDefinition>& axes, std::string_view sourceName) {
    axes_.clear();
    // Clearing this makes the next Update process the new axes even when no device is connected.
    // Forgetting the reported names lets a name that is missing from the new set be reported
    // again.
    resting_ = false;
    reportedUnknown_.clear();
    const std::string source = inputtext::Quote(sourceName);
    for (const InputAxisDefinition& def : axes) {
        Axis a;
        a.definition = def;
        const std::string where = "input axes " + source + ", axis " + inputtext::Quote(def.name);
        if (def.name.empty()) {
            Log::Error("input axes " + source + ": an axis without a name; skipped");
            continue;
        }
        // An empty type counts as a button axis; any other unknown type drops the whole axis.
        if (inputtext::EqualsIgnoreCase(def.type, "KeyOrMouseButton") || def.type.empty()) a.kind = Kind::Buttons;
        else if (inputtext::EqualsIgnoreCase(def.type, "MouseMovement")) a.kind = Kind::Mouse;
        else if (inputtext::EqualsIgnoreCase(def.type, "JoystickAxis")) a.kind = Kind::Joystick;
        else {
            Log::Error(where + ": unknown type " + inputtext::Quote(def.type) + "; skipped");
            continue;
        }
        const std::string* paths[4] = {&def.negativeButton, &def.positiveButton, &def.altNegativeButton,
                                       &def.altPositiveButton};
        for (int i = 0; i < 4; ++i) {
            // A blank path just means the button is not used, so it is passed over without an
            // error line.
            if (inputtext::Trim(*paths[i]).empty()) continue;
            std::string why;
            // A path that parses but names no control is refused as well, since there would be
            // nothing to read. In that case why is empty and the message supplies its own reason.
            // The axis itself is kept with its other buttons.
            if (InputControlPath::ParseKnown(*paths[i], a.buttons[i], why) && !a.buttons[i].control.empty())
                a.hasButton[i] = true;
            else
                Log::Error(where + ": " + kButtonFields[i] + " has unknown path " + inputtext::Quote(*paths[i]) + " (" +
                           (why.empty() ? std::string("no control") : why) + "); left out");
        }
        // An axis whose analog path fails still enters axes_, so GetAxis finds it and returns 0
        // without reporting the name as unknown.
        if (a.kind != Kind::Buttons) {
            std::string why;
            if (InputControlPath::ParseKnown(def.axis, a.analog, why) && !a.analog.control.empty())
                a.hasAnalog = true;
            else
                Log::Error(where + ": axis has unknown path " + inputtext::Quote(def.axis) + " (" +
                           (why.empty() ? std::string("no control") : why) + "); the axis reads 0");
        }
        std::vector<InputNameAndParameters> entries;
        std::string why;
        if (!InputNameAndParameters::ParseList(def.processors, entries, why)) {
            Log::Error(where + ": processors " + inputtext::Quote(def.processors) + ": " + why + "; ignored");
            // A list that fails to parse is dropped whole, including entries read before the
            // error. In a list that parses, only the processors that cannot be created are left
            // out, and the rest keep their order.
            entries.clear();
        }
        for (const InputNameAndParameters& entry : entries) {
            InputProcessor proc;
            if (InputProcessor::Create(entry, proc, why)) a.processors.push_back(proc);
            else Log::Error(where + ": " + why + "; that processor is ignored");
        }
        axes_.push_back(std::move(a));
    }
}

bool InputAxes::LoadAsset(const std::string& assetName) {
    const InputAxesAsset* asset = Assets::Load<InputAxesAsset>(assetName);
    // When loading fails the current axes stay in place, because SetDefinitions has not been
    // reached.
    if (!asset) return false;
    SetDefinitions(asset->axes, assetName);
    return true;
}

// The test is 0 for held, 1 for pressed this frame and anything else for released this frame. One
// matching device is enough, so a key let go on one keyboard counts as released while another
// keyboard still holds it.
bool InputAxes::AnyControl(const InputControlPath& path, int test) const {
    for (const InputDevice* d : Devices()) {
        if (!d->enabled() || !path.MatchesDevice(*d)) continue;
        const int c = d->FindControl(path.control);
        if (c < 0) continue;
        const bool hit = test == 0 ? d->IsPressed(c, kPressPoint)
                                   : (test == 1 ? d->WasPressedThisFrame(c, kPressPoint) : d->WasReleasedThisFrame(c, kPressPoint));
        if (hit) return true;
    }
    return false;
}

// Tells a control resting at 0 from one that no enabled device has, which AnalogValue reports
// alike.
bool InputAxes::AnyDevice(const InputControlPath& path) const {
    for (const InputDevice* d : Devices())
        if (d->enabled() && path.MatchesDevice(*d) && d->FindControl(path.control) >= 0) return true;
    return false;
}

float InputAxes::AnalogValue(const InputControlPath& path) const {
    float best = 0.0f;
    for (const InputDevice* d : Devices()) {
        if (!d->enabled() || !path.MatchesDevice(*d)) continue;
        const int c = d->FindControl(path.control);
        if (c < 0) continue;
        const float v = d->ReadFloat(c);
        // Compares sizes but keeps the sign: -0.7 on one device and 0.5 on another give -0.7.
        if (std::fabs(v) > std::fabs(best)) best = v;
    }
    return best;
}

void InputAxes::Update(float deltaTime) {
    // The negated test also catches NaN, which would otherwise spread into every smoothed value.
    // With a step of 0, MoveTowards leaves a value where it is.
    if (!(deltaTime > 0.0f)) deltaTime = 0.0f;
    // Without a device every axis heads for 0, and once all are there nothing
    // can move them until a device comes (headless runs have none).
    const bool noDevices = Devices().empty();
    if (noDevices && resting_) return;
    bool allZero = true;
    for (Axis& a : axes_) {
        const InputAxisDefinition& d = a.definition;
        const float sign = d.invert ? -1.0f : 1.0f;
        switch (a.kind) {
        case Kind::Buttons: {
            // Opposite buttons cancel: holding both gives 0, and the value then falls back at the
            // gravity rate as if neither were held.
            float target = 0.0f;
            if ((a.hasButton[1] && AnyControl(a.buttons[1], 0)) || (a.hasButton[3] && AnyControl(a.buttons[3], 0)))
                target += 1.0f;
            if ((a.hasButton[0] && AnyControl(a.buttons[0], 0)) || (a.hasButton[2] && AnyControl(a.buttons[2], 0)))
                target -= 1.0f;
            target *= sign;
            a.raw = target;
            if (target != 0.0f) {
                // Snap drops a value of the opposite sign before moving. With value -0.6, target
                // 1, sensitivity 3 and deltaTime 0.1, the result is 0.3 with snap and -0.3
                // without.
                if (d.snap && a.value != 0.0f && (a.value > 0.0f) != (target > 0.0f)) a.value = 0.0f;
                a.value = Mathf::MoveTowards(a.value, target, std::fabs(d.sensitivity) * deltaTime);
            } else {
                a.value = Mathf::MoveTowards(a.value, 0.0f, std::fabs(d.gravity) * deltaTime);
            }
            break;
        }
        case Kind::Mouse:
            // Neither smoothed nor scaled by deltaTime, so GetAxis and GetAxisRaw agree and the
            // value may go beyond 1.
            a.raw = a.value = a.hasAnalog ? AnalogValue(a.analog) * d.sensitivity * sign : 0.0f;
            break;
        case Kind::Joystick: {
            float v = 0.0f;
            // Without a device the processors are skipped, since one that maps 0 to something else
            // would move an axis that nothing drives.
            if (a.hasAnalog && AnyDevice(a.analog)) {
                Vector3 raw{AnalogValue(a.analog), 0.0f, 0.0f};
                for (const InputProcessor& p : a.processors) p.Apply(raw, InputSettings::Global());
                v = raw.x;
            }
            // The cap keeps the lower bound below the upper bound of 1 passed on the next line, so
            // the range between them never shrinks to nothing. The dead zone acts after the
            // processors and before sensitivity and inversion, so it is measured in processed
            // units.
            const float dead = Mathf::Clamp(d.dead, 0.0f, 0.999f);
            v = InputProcessor::DeadzoneAdjust(v, dead, 1.0f);
            a.raw = a.value = v * d.sensitivity * sign;
            break;
        }
        }
        allZero = allZero && a.value == 0.0f && a.raw == 0.0f;
    }
    // After the last device goes, a button axis may need several updates to fall to 0, and
    // resting_ waits for it. A new device makes noDevices false, which gets Update past its early
    // return.
    resting_ = noDevices && allZero;
}

// Several axes may share a name, for instance one for keys and one for a stick. The one furthest
// from 0 answers: 0.3 and -0.8 give -0.8, and a tie goes to the earlier definition. The raw flag
// selects which of the two stored values is compared.
const InputAxes::Axis* InputAxes::Strongest(std::string_view name, bool raw) const {
    const Axis* best = nullptr;
    for (const Axis& a : axes_) {
        if (!inputtext::EqualsIgnoreCase(a.definition.name, name)) continue;
        if (!best || std::fabs(raw ? a.raw : a.value) > std::fabs(raw ? best->raw : best->value)) best = &a;
    }
    if (!best) ReportUnknown(name);
    return best;
}

void InputAxes::ReportUnknown(std::string_view name) const {
    // This comparison is case-sensitive although axis lookup is not, so two spellings of a missing
    // name give two error lines.
    for (const std::string& r : reportedUnknown_)
        if (r == name) return;
    reportedUnknown_.emplace_back(name);
    Log::Error("input axis " + inputtext::Quote(name) + " is not set up; it reads 0");
}

float InputAxes::GetAxis(std::string_view name) const {
    const Axis* a = Strongest(name, false);
    return a ? a->value : 0.0f;
}

float InputAxes::GetAxisRaw(std::string_view name) const {
    const Axis* a = Strongest(name, true);
    return a ? a->raw : 0.0f;
}

// Unlike the value queries, this does not report a missing name, so it can be used to probe for an
// axis.
bool InputAxes::HasAxis(std::string_view name) const {
    for (const Axis& a : axes_)
        if (inputtext::EqualsIgnoreCase(a.definition.name, name)) return true;
    return false;
}

bool InputAxes::GetButton(std::string_view name) const {
    // Separates an axis that exists but is not pressed from a name that no axis has; only the
    // latter is reported. All axes of that name are tried before giving up.
    bool known = false;
    for (const Axis& a : axes_) {
        if (!inputtext::EqualsIgnoreCase(a.definition.name, name)) continue;
        known = true;
        if ((a.hasButton[1] && AnyControl(a.buttons[1], 0)) || (a.hasButton[3] && AnyControl(a.buttons[3], 0))) return true;
    }
    if (!known) ReportUnknown(name);
    return false;
}

bool InputAxes::GetButtonDown(std::string_view name) const {
    bool known = false;
    for (const Axis& a : axes_) {
        if (!inputtext::EqualsIgnoreCase(a.definition.name, name)) continue;
        known = true;
        if ((a.hasButton[1] && AnyControl(a.buttons[1], 1)) || (a.hasButton[3] && AnyControl(a.buttons[3], 1))) return true;
    }
    if (!known) ReportUnknown(name);
    return false;
}

// The two positive buttons are tested separately, so releasing one gives true even while the other
// is still held.
bool InputAxes::GetButtonUp(std::string_view name) const {
    bool known = false;
    for (const Axis& a : axes_) {
        if (!inputtext::EqualsIgnoreCase(a.definition.name, name)) continue;
        known = true;
        if ((a.hasButton[1] && AnyControl(a.buttons[1], 2)) || (a.hasButton[3] && AnyControl(a.buttons[3], 2))) return true;
    }
    if (!known) ReportUnknown(name);
    return false;
}

bool InputAxes::GetKey(Key key) const {
    // None and Count do not stand for a key. Other values serve directly as control indices on the
    // keyboard layout, which is why no lookup by name is needed.
    if (key == Key::None || key == Key::Count) return false;
    for (const InputDevice* d : Devices())
        if (&d->layout() == &InputLayout::Keyboard() && d->IsPressed(static_cast<int>(key))) return true;
    return false;
}

bool InputAxes::GetKeyDown(Key key) const {
    if (key == Key::None || key == Key::Count) return false;
    for (const InputDevice* d : Devices())
        if (&d->layout() == &InputLayout::Keyboard() && d->WasPressedThisFrame(static_cast<int>(key))) return true;
    return false;
}

bool InputAxes::GetKeyUp(Key key) const {
    if (key == Key::None || key == Key::Count) return false;
    for (const InputDevice* d : Devices())
        if (&d->layout() == &InputLayout::Keyboard() && d->WasReleasedThisFrame(static_cast<int>(key))) return true;
    return false;
}

bool InputAxes::AnyKey() const {
    for (const InputDevice* d : Devices()) {
        if (&d->layout() != &InputLayout::Keyboard()) continue;
        for (int k = 0; k < static_cast<int>(Key::Count); ++k)
            if (d->IsPressed(k)) return true;
    }
    return false;
}

bool InputAxes::GetMouseButton(int button) const {
    for (const InputDevice* d : Devices()) {
        if (&d->layout() != &InputLayout::Mouse()) continue;
        const int c = MouseControl(*d, button);
        // A control of -1 covers both a button number out of range and a mouse without that
        // button; the search then moves on to the next mouse.
        if (c >= 0 && d->IsPressed(c)) return true;
    }
    return false;
}

bool InputAxes::GetMouseButtonDown(int button) const {
    for (const InputDevice* d : Devices()) {
        if (&d->layout() != &InputLayout::Mouse()) continue;
        const int c = MouseControl(*d, button);
        if (c >= 0 && d->WasPressedThisFrame(c)) return true;
    }
    return false;
}

bool InputAxes::GetMouseButtonUp(int button) const {
    for (const InputDevice* d : Devices()) {
        if (&d->layout() != &InputLayout::Mouse()) continue;
        const int c = MouseControl(*d, button);
        if (c >= 0 && d->WasReleasedThisFrame(c)) return true;
    }
    return false;
}

Vector2 InputAxes::MousePosition() const {
    const InputDevice* m = First(InputLayout::Mouse());
    // Without an enabled mouse the result is the default vector, which a caller cannot tell from a
    // pointer at the origin.
    return m ? m->ReadVector2(m->FindControl("position")) : Vector2{};
}

Vector2 InputAxes::MouseScrollDelta() const {
    const InputDevice* m = First(InputLayout::Mouse());
    return m ? m->ReadVector2(m->FindControl("scroll")) : Vector2{};
}

Vector3 InputAxes::Acceleration() const {
    const InputDevice* a = First(InputLayout::Accelerometer());
    return a ? a->Read(a->FindControl("acceleration")) : Vector3{};
}

int InputAxes::TouchCount() const {
    const InputDevice* t = First(InputLayout::Touchscreen());
    if (!t) return 0;
    int n = 0;
    for (int i = 0; i < InputLayout::TouchCount; ++i) {
        const int press = t->FindControl("touch" + std::to_string(i) + "/press");
        // A touch released this frame still counts, so that GetTouch can deliver its Ended phase.
        // GetTouch uses the same condition; the two must stay alike for indices 0 to TouchCount()
        // - 1 to be valid.
        if (t->IsPressed(press) || t->WasReleasedThisFrame(press)) ++n;
    }
    return n;
}

InputTouch InputAxes::GetTouch(int index) const {
    InputTouch touch;
    const InputDevice* t = First(InputLayout::Touchscreen());
    if (!t) return touch;
    int n = 0;
    for (int i = 0; i < InputLayout::TouchCount; ++i) {
        const std::string base = "touch" + std::to_string(i) + "/";
        const int press = t->FindControl(base + "press");
        const bool active = t->IsPressed(press) || t->WasReleasedThisFrame(press);
        // The index counts active touches, not slots, and n advances only for active ones. With
        // slots 0 and 2 active, index 1 returns slot 2. An index can therefore mean another finger
        // in the next frame, and fingerId is what to follow.
        if (!active || n++ != index) continue;
        touch.fingerId = static_cast<int>(t->ReadFloat(t->FindControl(base + "touchId")));
        touch.position = t->ReadVector2(t->FindControl(base + "position"));
        touch.deltaPosition = t->ReadVector2(t->FindControl(base + "delta"));
        // The order sets the priority: a touch that began or ended this frame reports that even
        // when it also moved.
        if (t->WasPressedThisFrame(press)) touch.phase = TouchPhase::Began;
        else if (t->WasReleasedThisFrame(press)) touch.phase = TouchPhase::Ended;
        else if (touch.deltaPosition.x != 0.0f || touch.deltaPosition.y != 0.0f) touch.phase = TouchPhase::Moved;
        else touch.phase = TouchPhase::Stationary;
        return touch;
    }
    // Reached for a negative index or one past the active touches; the caller gets the default
    // touch, with finger 0 and phase Stationary.
    return touch;
}

} // namespace engine
