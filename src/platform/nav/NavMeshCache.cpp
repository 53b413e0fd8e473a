/*
 * Stores a baked mesh as a fixed header followed by a payload of mesh parameters and raw Detour
 * tiles. Write builds the payload in memory, since the header needs its size and checksum, and
 * then swaps the finished file into place. Read checks the header and checksum before it parses
 * anything, then rebuilds the mesh tile by tile. Both must handle the same fields in the same
 * order, so a change to one needs the same change in the other and a new format version.
 */
#include "platform/nav/NavMeshCache.h"

#include "platform/core/Assets.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/internal/Fnv1a.h"
#include "platform/nav/internal/NavMeshImpl.h"

#include <DetourAlloc.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace engine {
namespace {

constexpr char kMagic[4] = {'N', 'A', 'V', 'M'};
// Bumped when this layout changes; Detour's own tile version is stored beside it.
constexpr std::uint32_t kFormatVersion = 1;

// Copied to and from the file as raw memory, in the machine's byte order. The reserved field puts
// the 64-bit members at offset 16, so the 40 bytes contain no padding. The payload size and hash
// leave out the header itself.
struct Header {
    char magic[4];
    std::uint32_t formatVersion;
    std::uint32_t detourVersion;
    std::uint32_t reserved;
    std::uint64_t sourceHash;
    std::uint64_t payloadSize;
    std::uint64_t payloadHash;
};

class Writer {
public:
    // Appends the object's memory as it is, so T must be trivially copyable and free of pointers.
    template <class T> void Put(const T& v) {
        const auto* p = reinterpret_cast<const char*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void PutBytes(const unsigned char* p, std::size_t n) { bytes.insert(bytes.end(), p, p + n); }
    std::vector<char> bytes;
};

// A cursor over bytes it does not own; the buffer must outlive it. A failed Get or Take leaves the
// position where it was.
class Reader {
public:
    Reader(const char* p, std::size_t n) : p_(p), end_(p + n) {}
    template <class T> bool Get(T& v) {
        // Compares with the bytes left instead of advancing first, so a huge size cannot push the
        // pointer past the end.
        if (static_cast<std::size_t>(end_ - p_) < sizeof(T)) return false;
        // Fields after a tile may be unaligned, because tiles are packed without gaps; a copy
        // works at any address.
        std::memcpy(&v, p_, sizeof(T));
        p_ += sizeof(T);
        return true;
    }
    const char* Take(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) return nullptr;
        const char* at = p_;
        p_ += n;
        return at;
    }
    bool AtEnd() const { return p_ == end_; }

private:
    const char* p_;
    const char* end_;
};

} // namespace

// The mesh stays null unless the result is Loaded, and the reason is filled in for Corrupt alone.
// The settings are not stored in the file: the caller's are attached to the mesh, which is right
// only if the expected hash was computed from them.
NavMeshCache::ReadResult NavMeshCache::Read(const std::filesystem::path& file, std::uint64_t expectedHash,
                                            const NavMeshBuildSettings& settings, std::shared_ptr<NavMesh>& mesh,
                                            std::string& why) {
    mesh.reset();
    why.clear();
    std::error_code ec;
    // With an error code passed in, a failed lookup also returns false, so it counts as Missing.
    if (!std::filesystem::exists(file, ec)) return ReadResult::Missing;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot be opened";
        return ReadResult::Corrupt;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Header h{};
    // Also keeps the later subtractions of the header size from wrapping below zero.
    if (bytes.size() < sizeof h) {
        why = "shorter than its header";
        return ReadResult::Corrupt;
    }
    std::memcpy(&h, bytes.data(), sizeof h);
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
        why = "not a navigation cache";
        return ReadResult::Corrupt;
    }
    // Tested before size and checksum, so a file from another version is reported as stale and not
    // as damaged.
    if (h.formatVersion != kFormatVersion || h.detourVersion != static_cast<std::uint32_t>(DT_NAVMESH_VERSION) ||
        h.sourceHash != expectedHash)
        return ReadResult::Stale;
    if (h.payloadSize != bytes.size() - sizeof h) {
        why = "truncated";
        return ReadResult::Corrupt;
    }
    Fnv1a check;
    check.Add(bytes.data() + sizeof h, bytes.size() - sizeof h);
    if (check.Value() != h.payloadHash) {
        why = "checksum mismatch";
        return ReadResult::Corrupt;
    }

    Reader r(bytes.data() + sizeof h, bytes.size() - sizeof h);
    dtNavMeshParams params{};
    std::uint32_t tiles = 0;
    // Reads in the order Write puts them. The tile count is checked against the capacity before
    // any tile is allocated.
    if (!r.Get(params.orig[0]) || !r.Get(params.orig[1]) || !r.Get(params.orig[2]) || !r.Get(params.tileWidth) ||
        !r.Get(params.tileHeight) || !r.Get(params.maxTiles) || !r.Get(params.maxPolys) || !r.Get(tiles) ||
        params.maxTiles <= 0 || params.maxPolys <= 0 || tiles > static_cast<std::uint32_t>(params.maxTiles)) {
        why = "bad mesh parameters";
        return ReadResult::Corrupt;
    }
    auto impl = std::make_unique<NavMeshImpl>();
    if (!impl->Init(params)) {
        why = "bad mesh parameters";
        return ReadResult::Corrupt;
    }
    for (std::uint32_t i = 0; i < tiles; ++i) {
        std::int32_t size = 0;
        const char* src = nullptr;
        // The sign is tested before the cast, as a negative size would turn into an enormous
        // unsigned one.
        if (!r.Get(size) || size <= 0 || !(src = r.Take(static_cast<std::size_t>(size)))) {
            why = "truncated tile";
            return ReadResult::Corrupt;
        }
        // Detour uses the block in place and later frees it with its own allocator, so the tile
        // cannot stay in the file buffer.
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(size), DT_ALLOC_PERM));
        if (!data) {
            why = "out of memory";
            return ReadResult::Corrupt;
        }
        std::memcpy(data, src, static_cast<std::size_t>(size));
        if (dtStatusFailed(impl->mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            // A rejected block still belongs to this function.
            dtFree(data);
            why = "tile rejected";
            return ReadResult::Corrupt;
        }
    }
    // Catches a payload that holds more than its tile count announces.
    if (!r.AtEnd()) {
        why = "trailing bytes";
        return ReadResult::Corrupt;
    }
    mesh = NavMesh::Adopt(std::move(impl), settings, expectedHash);
    return ReadResult::Loaded;
}

bool NavMeshCache::Write(const NavMesh& mesh, const std::filesystem::path& file, std::string& error) {
    const dtNavMesh& dm = *mesh.impl().mesh;
    const dtNavMeshParams& params = *dm.getParams();
    Writer w;
    w.Put(params.orig[0]);
    w.Put(params.orig[1]);
    w.Put(params.orig[2]);
    w.Put(params.tileWidth);
    w.Put(params.tileHeight);
    w.Put(params.maxTiles);
    w.Put(params.maxPolys);
    std::uint32_t tiles = 0;
    // The count precedes the tiles, so the slots are walked twice. Both loops must skip the same
    // ones, or Read would run short or find trailing bytes.
    for (int i = 0; i < dm.getMaxTiles(); ++i)
        if (const dtMeshTile* t = dm.getTile(i); t && t->header && t->dataSize > 0) ++tiles;
    w.Put(tiles);
    for (int i = 0; i < dm.getMaxTiles(); ++i) {
        const dtMeshTile* t = dm.getTile(i);
        if (!t || !t->header || t->dataSize <= 0) continue;
        w.Put(static_cast<std::int32_t>(t->dataSize));
        // The links between polygons are saved along with the rest, but Detour builds them anew
        // when a tile is added.
        w.PutBytes(t->data, static_cast<std::size_t>(t->dataSize));
    }

    // Zeroed so that the reserved field has a fixed value in the file.
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.formatVersion = kFormatVersion;
    h.detourVersion = static_cast<std::uint32_t>(DT_NAVMESH_VERSION);
    h.sourceHash = mesh.sourceHash();
    h.payloadSize = w.bytes.size();
    Fnv1a check;
    check.Add(w.bytes.data(), w.bytes.size());
    h.payloadHash = check.Value();

    std::error_code ec;
    // The error is not examined here; if the folder cannot be made, opening the file below fails
    // and reports it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path temp = file;
    // The same folder as the target, so the rename stays within one file system.
    temp += ".tmp";
    {
        // The inner scope closes the stream before the rename, which Windows can refuse for an
        // open file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot open " + temp.string();
            return false;
        }
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(w.bytes.data(), static_cast<std::streamsize>(w.bytes.size()));
        if (!out) {
            error = "write failed";
            out.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // The message is taken first because the removal overwrites the error code.
        error = ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// An empty result makes LoadOrBake skip the cache.
std::filesystem::path NavMeshCache::PathForScene(const std::string& sceneName) {
    if (sceneName.empty()) return {};
    std::filesystem::path scene = Assets::Resolve("scenes/" + sceneName);
    if (scene.empty()) return {};
    scene.replace_extension(".navmesh");
    return scene;
}

} // namespace engine
