/*
 * Turns font names into baked ImGui fonts, then picks and measures with them. Request checks the
 * file and records a Face; BuildPending later reads the bytes, bakes them and marks the face
 * baked, and from then on Pick and Measure give results. A face's handle is its index in faces_,
 * and entries are not removed, so handles stay valid across rebuilds. ImFont pointers do not,
 * because a failed build frees and recreates them.
 */
#include "platform/ui/FontLibrary.h"

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

#include <imgui.h>

#include <cctype>
#include <cfloat>
#include <fstream>
#include <iterator>

namespace engine {
namespace {

constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/dejavu";

// The name is joined onto folder paths, so separators are refused by the character test and ".."
// by the last one: "Open Sans-Bold" passes, "a/b" does not.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ' ' || c == '.')) return false;
    return name.find("..") == std::string::npos;
}

// stb_truetype trusts its input; a file that is not a font must never reach it.
bool LooksLikeFont(const std::filesystem::path& file) {
    // An unopenable file or one shorter than four bytes fails the read and counts as no font.
    // Collections (tag "ttcf") match none of the three tags either.
    std::ifstream in(file, std::ios::binary);
    unsigned char tag[4] = {};
    if (!in.read(reinterpret_cast<char*>(tag), 4)) return false;
    const bool trueType = tag[0] == 0 && tag[1] == 1 && tag[2] == 0 && tag[3] == 0;
    const bool apple = tag[0] == 't' && tag[1] == 'r' && tag[2] == 'u' && tag[3] == 'e';
    const bool openType = tag[0] == 'O' && tag[1] == 'T' && tag[2] == 'T' && tag[3] == 'O';
    return trueType || apple || openType;
}

} // namespace

FontLibrary& FontLibrary::Instance() {
    static FontLibrary library;
    return library;
}

// The default face is requested first, so it gets index 0, which defaultFont relies on.
// BuildPending runs even if that face is missing, because a new atlas is not built yet.
FontLibrary::FontLibrary() : atlas_(IM_NEW(ImFontAtlas)()) {
    faces_.reserve(8);
    int face = -1;
    if (Request(kDefaultFont, face) == Status::Missing) Log::Error(std::string("UI fonts: ") + kDefaultFont + ".ttf not found; labels fall back to the built-in font");
    BuildPending();
}

std::filesystem::path FontLibrary::Resolve(const std::string& name) const {
    if (!IsPlainName(name)) return {};
    // Folder order beats extension order: an .otf in an earlier folder wins over a .ttf in a later
    // one.
    std::vector<std::filesystem::path> folders = searchPaths_;
    for (const auto& root : Assets::Roots()) folders.push_back(root / "fonts");
    folders.emplace_back(kSystemFontFolder);
    for (const auto& folder : folders) {
        for (const char* ext : {".ttf", ".otf"}) {
            // With an error code, a folder that cannot be read counts as having no such file
            // instead of throwing.
            std::error_code ec;
            const auto file = folder / (name + ext);
            if (std::filesystem::is_regular_file(file, ec)) return file;
        }
    }
    return {};
}

// The newest folder goes in front. Names already requested keep their earlier result, since
// Request does not resolve them again.
void FontLibrary::AddSearchPath(std::filesystem::path folder) { searchPaths_.insert(searchPaths_.begin(), std::move(folder)); }

FontLibrary::Status FontLibrary::Request(const std::string& name, int& face) {
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        if (faces_[i].name != name) continue;
        if (faces_[i].missing) return Status::Missing;
        face = static_cast<int>(i);
        return faces_[i].baked ? Status::Ready : Status::Pending;
    }
    Face f;
    f.name = name;
    f.file = Resolve(name);
    f.missing = f.file.empty() || !LooksLikeFont(f.file);
    // Misses are stored too, so asking again for an absent font returns from the loop above
    // without touching the disk.
    faces_.push_back(std::move(f));
    if (faces_.back().missing) return Status::Missing;
    face = static_cast<int>(faces_.size() - 1);
    pending_ = true;
    return Status::Pending;
}

// The atlas keeps a pointer into face.data. Growing faces_ is harmless, as a moved vector keeps
// its buffer, but refilling data while the atlas uses it would leave that pointer stale.
void FontLibrary::AddToAtlas(Face& face) {
    for (int s = 0; s < 3; ++s) {
        ImFontConfig config;
        config.OversampleH = 2;
        config.OversampleV = 1;
        config.FontDataOwnedByAtlas = false; // the face keeps the bytes for every rebuild
        face.bakes[s] = atlas_->AddFontFromMemoryTTF(face.data.data(), static_cast<int>(face.data.size()), kBakedSizes[s], &config);
    }
}

bool FontLibrary::BuildAtlas() {
    // With no face loaded, ImGui's built-in font keeps the atlas from being empty.
    if (atlas_->Fonts.empty()) atlas_->AddFontDefault();
    atlas_->ClearTexData();
    return atlas_->Build();
}

bool FontLibrary::BuildPending() {
    // ImGui locks the atlas during a frame. Returning before pending_ is cleared keeps the request
    // for the next call.
    if (atlas_->Locked) return false;
    if (!pending_ && atlas_->IsBuilt()) return false;
    pending_ = false;
    std::vector<std::size_t> fresh;
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        Face& f = faces_[i];
        if (f.baked || f.missing) continue;
        std::ifstream in(f.file, std::ios::binary);
        f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The file may have changed since Request looked at it, so its size is checked again
        // before the atlas gets the bytes.
        if (f.data.size() < 12) {
            f.missing = true;
            continue;
        }
        AddToAtlas(f);
        fresh.push_back(i);
    }
    // Build only reports success or failure as a whole, so on failure every face of this batch is
    // marked missing, not just the one at fault.
    if (BuildAtlas()) {
        for (std::size_t i : fresh) faces_[i].baked = true;
    } else {
        // A file that looked like a font but does not parse: leave the new faces out.
        std::string names;
        for (std::size_t i : fresh) {
            faces_[i].missing = true;
            names += (names.empty() ? "" : ", ") + faces_[i].name;
        }
        Log::Error("UI fonts: " + names + " could not be read; labels using it stay blank");
        // Clear frees all fonts, including those of faces baked earlier; adding these again gives
        // them fresh bakes pointers.
        atlas_->Clear();
        for (Face& f : faces_)
            if (f.baked) AddToAtlas(f);
        BuildAtlas();
    }
    // Read again after each build, as Clear may have freed the font it pointed to.
    fallback_ = atlas_->Fonts.empty() ? nullptr : atlas_->Fonts[0];
    ++generation_;
    return true;
}

// At 20 pixels this gives the 32 bake, at 16 the 16 bake, and at 100 the 64 bake, which is then
// scaled up.
ImFont* FontLibrary::Pick(int face, float pixelSize) const {
    if (face < 0 || face >= static_cast<int>(faces_.size())) return nullptr;
    const Face& f = faces_[face];
    if (!f.baked) return nullptr;
    for (int s = 0; s < 3; ++s)
        if (kBakedSizes[s] >= pixelSize) return f.bakes[s];
    return f.bakes[2];
}

// A face not baked yet measures as zero, so a layout made from it has to be measured again once
// generation() changes.
Vector2 FontLibrary::Measure(int face, float size, std::string_view text, float wrapWidth) const {
    ImFont* font = Pick(face, size);
    if (!font || text.empty()) return {};
    const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, wrapWidth > 0.0f ? wrapWidth : 0.0f, text.data(), text.data() + text.size());
    return {s.x, s.y};
}

ImFont* FontLibrary::defaultFont() const {
    if (!faces_.empty() && faces_[0].baked) return faces_[0].bakes[0];
    return fallback_;
}

} // namespace engine
