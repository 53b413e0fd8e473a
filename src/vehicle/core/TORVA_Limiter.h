#pragma once
#include "vehicle/core/TORVA_Component.h"

// Speed limiter add-on. So far only its flag.
class TORVA_Limiter : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Limiter"; }

    bool limitingNow = false;

    void Reload() override;
    void Describe(engine::FieldVisitor& v) override;
};
