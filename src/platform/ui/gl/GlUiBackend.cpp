/*
 * Draws ImGui's finished lists with OpenGL and keeps a GL texture for each sprite texture in use,
 * keyed by the texture's address. The first BeginFrame starts ImGui's renderer; until that has
 * worked, TextureId gives null and Render does nothing. Beside each GL name, a weak pointer tells
 * whether the address still holds the same texture, and a version tells whether the uploaded
 * pixels are current. The GL context has to be current in every call, the destructor included.
 */
#include "platform/ui/gl/GlUiBackend.h"

#include "platform/core/Log.h"
#include "platform/render/Texture2D.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <cstdint>

namespace engine {

std::unique_ptr<UiRenderBackend> CreateGlUiBackend() {
    // Without a current context the version string is null.
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        Log::Error("UI: no OpenGL context is current; the UI draws nothing");
        return nullptr;
    }
    // The version is ten times the major number plus the minor, so 3.3 reads as 33.
    if (epoxy_gl_version() < 33) {
        Log::Error("UI: OpenGL 3.3 is needed to draw the UI; it draws nothing");
        return nullptr;
    }
    return std::make_unique<GlUiBackend>();
}

GlUiBackend::GlUiBackend() = default;

GlUiBackend::~GlUiBackend() {
    for (auto& [key, upload] : textures_) {
        const GLuint name = upload.name;
        glDeleteTextures(1, &name);
    }
    if (initialized_) ImGui_ImplOpenGL3_Shutdown();
}

void GlUiBackend::BeginFrame(bool atlasChanged) {
    if (failed_) return;
    if (!initialized_) {
        if (!ImGui_ImplOpenGL3_Init("#version 330")) {
            // The failure is remembered, so later frames neither try again nor repeat the error
            // line.
            failed_ = true;
            Log::Error("UI: the OpenGL 3 renderer could not start; the UI draws nothing");
            return;
        }
        // The renderer's first NewFrame creates the font texture itself, so atlasChanged only
        // matters on later frames.
        initialized_ = true;
    } else if (atlasChanged) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    ImGui_ImplOpenGL3_NewFrame();
    // Names are freed here, before this frame's draw commands can carry one, so none disappears
    // between TextureId and Render.
    DropDeadTextures();
}

void GlUiBackend::Render(ImDrawData* drawData) {
    if (!initialized_ || !drawData) return;
    ImGui_ImplOpenGL3_RenderDrawData(drawData);
}

void* GlUiBackend::TextureId(const std::shared_ptr<Texture2D>& texture) {
    if (!texture || !initialized_) return nullptr;
    Upload& u = textures_[texture.get()];
    // The same address may now hold a different texture: start over.
    if (u.name != 0 && u.texture.lock() != texture) {
        const GLuint old = u.name;
        glDeleteTextures(1, &old);
        u = Upload();
    }
    if (u.name == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        u.name = name;
        u.texture = texture;
        u.version = 0;
    }
    if (u.version != texture->version()) {
        // The binding is put back after the upload, so other drawing code on this context keeps
        // its texture.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, u.name);
        // Filter and wrap are applied together with the pixels, so a change to either takes effect
        // at the texture's next version.
        const bool point = texture->filter == Texture2D::Filter::Point;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
        const GLint wrap = texture->wrap == Texture2D::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        // Rows are packed without padding. Under an alignment of 8, a row of 3 pixels (12 bytes)
        // would be read as 16 and the image would skew.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texture->pixels().data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        u.version = texture->version();
    }
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(u.name));
}

void GlUiBackend::DropDeadTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (!it->second.texture.expired()) {
            ++it;
            continue;
        }
        const GLuint name = it->second.name;
        glDeleteTextures(1, &name);
        it = textures_.erase(it);
    }
}

} // namespace engine
