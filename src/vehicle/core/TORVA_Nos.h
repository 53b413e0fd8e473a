#pragma once
#include "vehicle/core/TORVA_Component.h"

// Nitrous add-on. So far only the flag the root reads.
class TORVA_Nos : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Nos"; }

    bool nosInUse = false; // nitrous active in this frame

    void Reload() override;
    void Describe(engine::FieldVisitor& v) override;
};
