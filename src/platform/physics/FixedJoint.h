#pragma once
#include "platform/physics/Joint.h"

namespace engine {

// Holds its body where it is relative to the connected body (or the world).
class FixedJoint : public Joint {
public:
    static constexpr const char* TypeNameStatic() { return "FixedJoint"; }

protected:
    void FillAxes(ConfigurableJointDesc& d) const override;
};

} // namespace engine
