#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine {

// 64-bit FNV-1a over raw bytes: cheap, stable across runs and builds, good
// enough to notice that baked input or a cache payload changed.
class Fnv1a {
public:
    void Add(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= p[i];
            hash_ *= 0x100000001b3ull;
        }
    }
    template <class T> void AddValue(const T& v) { Add(&v, sizeof(T)); }
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

} // namespace engine
