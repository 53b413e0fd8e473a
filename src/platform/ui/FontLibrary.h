#pragma once
#include "platform/math/Vector2.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace engine {

// The fonts text labels draw with, baked into one font atlas shared by every
// UI context of the process. A font is named after its file without the
// extension ("DejaVuSans" is DejaVuSans.ttf), looked for in the assets'
// fonts/ folders and then in the system's DejaVu folder. Each face is baked
// at a few pixel sizes; a label uses the smallest bake at least as large as it
// draws and scales it. A face asked for during a frame is baked before the
// next one (the atlas cannot change mid-frame). The library and its atlas
// live until the process ends. Main thread only.
class FontLibrary {
public:
    enum class Status { Ready, Pending, Missing };

    static FontLibrary& Instance();

    // Looks a face up; `face` is set when Ready or Pending.
    Status Request(const std::string& name, int& face);
    // The bake of `face` best suited to draw at `pixelSize`; null when not baked yet.
    ImFont* Pick(int face, float pixelSize) const;
    // Width and height of `text` drawn `size` units high, wrapped at wrapWidth (<= 0: no wrapping).
    Vector2 Measure(int face, float size, std::string_view text, float wrapWidth) const;

    // Bakes faces requested since the last build. Never call inside a UI frame.
    // True when the atlas changed (back ends then upload it again).
    bool BuildPending();
    // Changes each time the atlas is rebuilt.
    std::uint32_t generation() const { return generation_; }
    ImFontAtlas* atlas() { return atlas_; }
    // The face the developer overlay writes with (the first default face).
    ImFont* defaultFont() const;

    // The file a name resolves to, or empty when there is none.
    std::filesystem::path Resolve(const std::string& name) const;
    // An extra folder searched first (tests, mods).
    void AddSearchPath(std::filesystem::path folder);

    static constexpr const char* kDefaultFont = "DejaVuSans";
    static constexpr float kBakedSizes[3] = {16.0f, 32.0f, 64.0f}; // pixels

private:
    FontLibrary();
    struct Face {
        std::string name;
        std::filesystem::path file;
        std::vector<char> data; // the file's bytes, which the atlas reads on every rebuild
        ImFont* bakes[3] = {nullptr, nullptr, nullptr};
        bool baked = false;
        bool missing = false;
    };
    void AddToAtlas(Face& face);
    bool BuildAtlas();

    ImFontAtlas* atlas_;
    std::vector<Face> faces_;
    std::vector<std::filesystem::path> searchPaths_;
    std::uint32_t generation_ = 0;
    bool pending_ = false;
    ImFont* fallback_ = nullptr;
};

} // namespace engine
