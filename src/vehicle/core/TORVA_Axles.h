#pragma once
#include "platform/core/Object.h"
#include "vehicle/core/TORVA_Component.h"

#include <vector>

class TORVA_Axle;

// The vehicle's axle container: the list of its axles.
class TORVA_Axles : public TORVA_Component {
public:
    static constexpr const char* TypeNameStatic() { return "TORVA_Axles"; }

    // Rebuilt from every axle in the container's subtree (inactive ones
    // included, hierarchy order) while the list is empty; axles also add
    // themselves when they register.
    std::vector<engine::Ref<TORVA_Axle>>& Axles();
    void Axles(std::vector<engine::Ref<TORVA_Axle>> value) { _axles = std::move(value); }

private:
    std::vector<engine::Ref<TORVA_Axle>> _axles;
};
