/*
 * Searches the child components whenever the list is empty, so later calls reuse it.
 */
#include "vehicle/core/TORVA_Axles.h"

#include "vehicle/core/TORVA_Axle.h"

std::vector<engine::Ref<TORVA_Axle>>& TORVA_Axles::Axles() {
    if (_axles.empty()) {
        for (TORVA_Axle* axle : GetComponentsInChildren<TORVA_Axle>(true)) _axles.emplace_back(axle);
    }
    return _axles;
}
