/*
 * Passes the id of a dying clip to every registered listener, through a mutex-guarded list that is
 * created on first use.
 */
#include "platform/audio/AudioClipRegistry.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct Entry {
    void* listener;
    AudioClipRegistry::Callback callback;
};

std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

} // namespace

void AudioClipRegistry::AddListener(void* listener, Callback callback) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Entries().push_back({listener, callback});
}

void AudioClipRegistry::RemoveListener(void* listener) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto& e = Entries();
    e.erase(std::remove_if(e.begin(), e.end(), [&](const Entry& x) { return x.listener == listener; }), e.end());
}

// Callbacks run with the lock held, so RemoveListener on another thread waits for them to finish.
// A callback that adds or removes a listener, or destroys a clip, would deadlock.
void AudioClipRegistry::NotifyReleased(std::uint64_t clipId) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    for (const Entry& e : Entries()) e.callback(e.listener, clipId);
}

} // namespace engine
