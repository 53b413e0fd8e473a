#pragma once
#include <cstdint>
#include <vector>

namespace engine {

// GPU objects outlive the CPU assets that own them by up to a frame: an asset
// destroyed anywhere (a worker, a destructor without a current context) queues
// its ids here and the device that made them frees them at its next frame.
// Ids are tagged with the device's serial, so a device never frees another's.
class GpuReleaseQueue {
public:
    enum class Kind : std::uint8_t { Mesh, Texture };
    struct Entry {
        Kind kind;
        std::uint32_t device;
        std::uint32_t id;
    };

    static void Release(Kind kind, std::uint32_t device, std::uint32_t id);
    // Moves out the entries of `device` (others are kept; ids of gone devices dropped).
    static void Take(std::uint32_t device, std::vector<Entry>& out);

    // Serials of live devices; a device registers when made and retires when destroyed.
    static std::uint32_t RegisterDevice();
    static void RetireDevice(std::uint32_t device);
    static bool IsLive(std::uint32_t device);
};

} // namespace engine
