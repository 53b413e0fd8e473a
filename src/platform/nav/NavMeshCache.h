#pragma once
#include "platform/nav/NavMeshBuildSettings.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class NavMesh;

// The binary cache file of a baked mesh. Its header carries the hash of the
// geometry and settings it was baked from, and a checksum of the tiles, so a
// changed scene or a damaged file is noticed before Detour reads a byte of it.
class NavMeshCache {
public:
    enum class ReadResult {
        Loaded,  // `mesh` holds the cached mesh
        Missing, // no such file
        Stale,   // baked from other geometry or settings, or by another format version
        Corrupt, // truncated or damaged; `why` says how
    };

    static ReadResult Read(const std::filesystem::path& file, std::uint64_t expectedHash,
                           const NavMeshBuildSettings& settings, std::shared_ptr<NavMesh>& mesh, std::string& why);
    // Writes a temporary file and renames it over `file`, so a crash mid-write
    // leaves the old cache. Creates the folder. False with the reason.
    static bool Write(const NavMesh& mesh, const std::filesystem::path& file, std::string& error);

    // Next to the scene's file: scenes/NAME.json -> scenes/NAME.navmesh in the
    // same asset root. Empty when the scene has no file (built in code).
    static std::filesystem::path PathForScene(const std::string& sceneName);
};

} // namespace engine
