#include "vehicle/core/TORVA_SceneManager.h"

#include "platform/core/Log.h"
#include "vehicle/core/TORVA_Events.h"
#include "vehicle/core/TORVA_Settings.h"

#include <string>

void TORVA_SceneManager::SetBehavior(int behaviorIndex) {
    TORVA_Settings* settings = TORVASettings();
    if (!settings) return;
    // Every vehicle applies the selected preset in its physics step, so a
    // stored index must always name one.
    if (behaviorIndex < 0 || behaviorIndex >= static_cast<int>(settings->behaviorTypes.size())) {
        engine::Log::Error("TORVA_SceneManager: behavior index " + std::to_string(behaviorIndex) +
                           " is outside the " + std::to_string(settings->behaviorTypes.size()) +
                           " behaviors of TORVA_Settings; the behavior is not changed.");
        return;
    }
    settings->overrideBehavior = true;
    settings->behaviorSelectedIndex = behaviorIndex;
    TORVA_Events::Event_OnBehaviorChanged();
}
