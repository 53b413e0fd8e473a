/*
 * Forwards static input queries to the axes of whichever InputSystem is current, and gives a
 * neutral result when there is none. The system is looked up on every call and nothing is cached,
 * so a newly current system answers the very next query.
 */
#include "platform/input/Input.h"

#include "platform/input/InputSystem.h"

namespace engine {
namespace {
const InputAxes* Axes() {
    InputSystem* s = InputSystem::Current();
    return s ? &s->axes() : nullptr;
}
} // namespace

// Axes() runs once for the test and again for the read, so the current system has to stay the same
// between the two.
float Input::GetAxis(std::string_view n) { return Axes() ? Axes()->GetAxis(n) : 0.0f; }
float Input::GetAxisRaw(std::string_view n) { return Axes() ? Axes()->GetAxisRaw(n) : 0.0f; }
bool Input::GetButton(std::string_view n) { return Axes() && Axes()->GetButton(n); }
bool Input::GetButtonDown(std::string_view n) { return Axes() && Axes()->GetButtonDown(n); }
bool Input::GetButtonUp(std::string_view n) { return Axes() && Axes()->GetButtonUp(n); }
bool Input::GetKey(Key k) { return Axes() && Axes()->GetKey(k); }
bool Input::GetKeyDown(Key k) { return Axes() && Axes()->GetKeyDown(k); }
bool Input::GetKeyUp(Key k) { return Axes() && Axes()->GetKeyUp(k); }
bool Input::AnyKey() { return Axes() && Axes()->AnyKey(); }
bool Input::GetMouseButton(int b) { return Axes() && Axes()->GetMouseButton(b); }
bool Input::GetMouseButtonDown(int b) { return Axes() && Axes()->GetMouseButtonDown(b); }
bool Input::GetMouseButtonUp(int b) { return Axes() && Axes()->GetMouseButtonUp(b); }
Vector2 Input::MousePosition() { return Axes() ? Axes()->MousePosition() : Vector2{}; }
Vector2 Input::MouseScrollDelta() { return Axes() ? Axes()->MouseScrollDelta() : Vector2{}; }
Vector3 Input::Acceleration() { return Axes() ? Axes()->Acceleration() : Vector3{}; }
int Input::TouchCount() { return Axes() ? Axes()->TouchCount() : 0; }
// The index is passed on unchecked; without a system, any index gives a default touch.
InputTouch Input::GetTouch(int i) { return Axes() ? Axes()->GetTouch(i) : InputTouch{}; }

} // namespace engine
