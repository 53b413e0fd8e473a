/*
 * Supplies the printable back-end names and the silent device's answer to a render request.
 */
#include "platform/audio/NullAudioDevice.h"

#include <algorithm>

namespace engine {

const char* AudioBackendName(AudioBackend backend) {
    switch (backend) {
    case AudioBackend::Auto: return "auto";
    case AudioBackend::Device: return "OpenAL device";
    case AudioBackend::Loopback: return "OpenAL loopback";
    case AudioBackend::Null: return "null";
    }
    return "?";
}

// Clears two floats per frame, as the output is stereo; false tells the caller that this silence
// is no mix.
bool NullAudioDevice::Render(float* out, int frames) {
    if (out && frames > 0) std::fill(out, out + static_cast<std::size_t>(frames) * 2, 0.0f);
    return false;
}

} // namespace engine
