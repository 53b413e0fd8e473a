/*
 * Holds the process's one settings object, built on first use.
 */
#include "platform/render/RenderSettings.h"

namespace engine {

RenderSettings& RenderSettings::Instance() {
    static RenderSettings settings;
    return settings;
}

} // namespace engine
