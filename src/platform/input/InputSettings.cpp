/*
 * Provides the single shared settings object, created on first use and changeable by callers.
 */
#include "platform/input/InputSettings.h"

namespace engine {

InputSettings& InputSettings::Global() {
    static InputSettings settings;
    return settings;
}

} // namespace engine
