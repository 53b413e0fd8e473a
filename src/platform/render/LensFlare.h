#pragma once
#include "platform/core/Component.h"
#include "platform/math/Color.h"

#include <vector>

namespace engine {

// Glare of a bright source seen by the camera: additive sprites over the
// frame at the object's screen position and along the line through the centre.
class LensFlare : public Component {
public:
    static constexpr const char* TypeNameStatic() { return "LensFlare"; }

    float brightness = 1.0f;   // 0 hides it
    Color color = Color::White();
    bool directional = false;  // a sun: placed far away along the object's back, not at the object

    void Describe(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    static const std::vector<LensFlare*>& enabledFlares();
};

} // namespace engine
