#pragma once
#include "platform/core/Asset.h"
#include "platform/core/Reflect.h"

#include <string>
#include <vector>

namespace engine {

// One classic named axis. Several entries may share a name (keys and a stick);
// the axis reads the entry with the largest magnitude.
struct InputAxisDefinition {
    std::string name;             // "TORVA_Throttle"
    std::string descriptiveName;
    // KeyOrMouseButton: control paths of the buttons ("<Keyboard>/w"); any may be empty.
    std::string negativeButton;
    std::string positiveButton;
    std::string altNegativeButton;
    std::string altPositiveButton;
    float gravity = 0.0f;     // per second back towards 0 with no button held
    float dead = 0.0f;        // analogue values inside this read 0 (0..1)
    float sensitivity = 1.0f; // buttons: per second towards the target; analogue: a multiplier
    bool snap = false;        // pressing the opposite way jumps to 0 first
    bool invert = false;
    std::string type = "KeyOrMouseButton"; // or "MouseMovement", "JoystickAxis"
    std::string axis;         // MouseMovement, JoystickAxis: the control path ("<Mouse>/delta/x")
    // JoystickAxis: processors applied to the raw value first, as bindings write
    // them ("Normalize(min=1,max=-1,zero=1)" for a pedal that rests at +1).
    std::string processors;

    void Describe(FieldVisitor& v) {
        Visit(v, "name", name);
        Visit(v, "descriptiveName", descriptiveName);
        Visit(v, "negativeButton", negativeButton);
        Visit(v, "positiveButton", positiveButton);
        Visit(v, "altNegativeButton", altNegativeButton);
        Visit(v, "altPositiveButton", altPositiveButton);
        Visit(v, "gravity", gravity);
        Visit(v, "dead", dead);
        Visit(v, "sensitivity", sensitivity);
        Visit(v, "snap", snap);
        Visit(v, "invert", invert);
        Visit(v, "type", type);
        Visit(v, "axis", axis);
        Visit(v, "processors", processors);
    }
};

// The classic axes asset ({"type": "InputAxes", "axes": [...]}), loaded by name.
class InputAxesAsset : public Asset {
public:
    static constexpr const char* TypeNameStatic() { return "InputAxes"; }
    const char* TypeName() const override { return TypeNameStatic(); }

    std::vector<InputAxisDefinition> axes;

    void Describe(FieldVisitor& v) override { Visit(v, "axes", axes); }
};

} // namespace engine
