#pragma once
#include <cstdint>

namespace engine {

// Tells devices when a clip is gone so they can free their uploaded copy.
// A clip may die on any thread (the last shared owner decides), so listeners
// must only note the id and do the freeing on their own thread.
class AudioClipRegistry {
public:
    using Callback = void (*)(void* listener, std::uint64_t clipId);

    static void AddListener(void* listener, Callback callback);
    static void RemoveListener(void* listener);
    static void NotifyReleased(std::uint64_t clipId);
};

} // namespace engine
