/*
 * Collects ids of GPU objects to free, from any thread, until the device that made them takes
 * them. One mutex guards the pending entries, the live serials and the counter. A device registers
 * first, passes its serial with each release, and retires at the end.
 */
#include "platform/render/GpuReleaseQueue.h"

#include <algorithm>
#include <mutex>

namespace engine {

namespace {
std::mutex g_mutex;
std::vector<GpuReleaseQueue::Entry> g_pending;
std::vector<std::uint32_t> g_live;
std::uint32_t g_nextSerial = 1;
} // namespace

void GpuReleaseQueue::Release(Kind kind, std::uint32_t device, std::uint32_t id) {
    if (device == 0 || id == 0) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Nobody would take entries of a retired device, so they would pile up here.
    if (std::find(g_live.begin(), g_live.end(), device) == g_live.end()) return;
    g_pending.push_back({kind, device, id});
}

// Appends to out without clearing it, and closes the gaps in place so the remaining entries keep
// their order.
void GpuReleaseQueue::Take(std::uint32_t device, std::vector<Entry>& out) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto keep = g_pending.begin();
    for (auto it = g_pending.begin(); it != g_pending.end(); ++it) {
        if (it->device == device) {
            out.push_back(*it);
        } else {
            *keep++ = *it;
        }
    }
    g_pending.erase(keep, g_pending.end());
}

std::uint32_t GpuReleaseQueue::RegisterDevice() {
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::uint32_t serial = g_nextSerial++;
    g_live.push_back(serial);
    return serial;
}

void GpuReleaseQueue::RetireDevice(std::uint32_t device) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Both erasures share one lock, so no release can slip in between and stay behind.
    g_live.erase(std::remove(g_live.begin(), g_live.end(), device), g_live.end());
    g_pending.erase(std::remove_if(g_pending.begin(), g_pending.end(),
                                   [device](const Entry& e) { return e.device == device; }),
                    g_pending.end());
}

bool GpuReleaseQueue::IsLive(std::uint32_t device) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::find(g_live.begin(), g_live.end(), device) != g_live.end();
}

} // namespace engine
