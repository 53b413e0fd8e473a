/*
 * Draws the engine's view packets with OpenGL 3.3 core and copies the finished picture to the
 * window. Create makes a device once a context is current. BeginFrame then frees queued resources
 * and clears an offscreen target, DrawView runs once per view, and EndFrame resolves and blits to
 * framebuffer 0, after which ReadPixels may read. Inside DrawView the instance matrices go up
 * first, because the shadow pass and the colour passes read them from one shared buffer. Meshes
 * and textures carry a device serial and a one-based slot id, which link them to the GL names held
 * here.
 */
#include "platform/render/gl/GlRenderDevice.h"

#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/render/GpuReleaseQueue.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture2D.h"
#include "platform/render/gl/GlShaderSources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace engine {

namespace {
// The attribute sizes in UploadMesh and its staging loop follow this same layout, so the three
// must change together.
constexpr int FloatsPerVertex = 16; // position 3, normal 3, tangent 4, colour 4, uv 2
// 16 floats of 4 bytes give 64 bytes from one vertex to the next.
constexpr GLsizei VertexStride = FloatsPerVertex * sizeof(float);
// Mesh attributes take locations 0 to 4, so the instance matrix starts at 5 and its four columns
// fill 5 to 8.
constexpr GLuint InstanceLocation = 5;
constexpr GLint MainTexUnit = 0;
constexpr GLint ShadowUnit = 1;
constexpr GLint ControlUnit = 2; // and 3: the terrain's splat weights
constexpr GLint SplatUnit = 4;   // to 4 + Shader::TerrainLayers - 1: its layer textures

// The fold appends the pieces from left to right. Order matters, since GLSL needs a function
// declared before the code that calls it.
template <class... Parts>
std::string Join(const Parts*... parts) {
    std::string out;
    ((out += parts), ...);
    return out;
}

// With a buffer bound, GL reads these pointer arguments as byte offsets into it, so the integer is
// only dressed up as a pointer.
void* Offset(std::size_t bytes) { return reinterpret_cast<void*>(bytes); }

// Grows a buffer to hold `bytes` (with spare room when asked), then writes them.
void Store(GLenum target, std::size_t& capacity, const void* data, std::size_t bytes, bool spare, GLenum usage) {
    // Testing for zero capacity makes the first call allocate even when there is nothing to write,
    // so the buffer has storage from then on.
    if (bytes > capacity || capacity == 0) {
        // With spare room 1000 bytes reserve 1500, so a later write of 1200 fits without a new
        // allocation. Without it the size is exact, but at least 64 bytes.
        capacity = std::max<std::size_t>(spare ? bytes + bytes / 2 : bytes, 64);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, usage);
    }
    // Only the front of the buffer is replaced. Bytes past it keep older data, so draws must stay
    // within the counts of the latest upload.
    if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Fills the texture with white whose alpha fades smoothly from the centre to zero at the edge of
// the inscribed circle.
void MakeSoftDot(Texture2D& t) {
    const int w = t.width(), h = t.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel centres map to -1..1. At width 64, x = 0 gives -0.984 and x = 32 gives 0.016,
            // so the dot is symmetric about the middle.
            const float dx = (x + 0.5f) / w * 2.0f - 1.0f, dy = (y + 0.5f) / h * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = Mathf::Clamp01(1.0f - r);
            // This is the smoothstep curve, flat at both ends. At r = 0.25, a is 0.75 and alpha is
            // 0.5625 * 1.5 = 0.84.
            t.SetPixel(x, y, Color(1, 1, 1, a * a * (3.0f - 2.0f * a)));
        }
    t.filter = Texture2D::Filter::Bilinear;
    t.wrap = Texture2D::Wrap::Clamp;
}

// Left half a glow, right half a thin ring.
void MakeFlareAtlas(Texture2D& t) {
    const int w = t.width(), h = t.height(), half = w / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each half gets its own -1..1 range. In a 128 wide atlas x = 70 lands on column 6 of
            // the ring.
            const int lx = x % half;
            const float dx = (lx + 0.5f) / half * 2.0f - 1.0f, dy = (y + 0.5f) / h * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            float a;
            if (x < half) {
                a = std::pow(Mathf::Clamp01(1.0f - r), 2.2f);
            } else {
                // The ring peaks at radius 0.8 and fades out 0.12 to either side, from 0.68 to
                // 0.92. At r = 0.86 the alpha is 0.5 * 0.8 = 0.4.
                const float d = std::fabs(r - 0.8f);
                a = Mathf::Clamp01(1.0f - d / 0.12f) * 0.8f;
            }
            t.SetPixel(x, y, Color(1, 1, 1, a));
        }
    t.filter = Texture2D::Filter::Bilinear;
    t.wrap = Texture2D::Wrap::Clamp;
}

// Turns the fog setting into the integer the shaders receive as uFogMode. Disabled fog, or a value
// outside the enum, becomes 0.
GLint FogModeOf(const RenderSettings::Fog& fog) {
    if (!fog.enabled) return 0;
    switch (fog.mode) {
    case RenderSettings::FogMode::Linear: return 1;
    case RenderSettings::FogMode::Exponential: return 2;
    case RenderSettings::FogMode::ExponentialSquared: return 3;
    }
    return 0;
}
} // namespace

// Holds lights as flat float arrays that glUniform4fv and glUniform2fv can take directly. Pixel
// and vertex lights both use it, and entries from count on are not uploaded.
struct GlRenderDevice::LightArrays {
    float position[QualitySettings::MaxLights * 4] = {};  // xyz, w = kind
    float direction[QualitySettings::MaxLights * 4] = {}; // xyz, w = range
    float color[QualitySettings::MaxLights * 4] = {};
    // Two cosines per light, outer first and then inner.
    float cone[QualitySettings::MaxLights * 2] = {};
    int count = 0;
};

// Keeps the first max lights in their given order and drops the rest, so the caller must put the
// important ones first. The arrays hold MaxLights entries, so max must not exceed that.
void GlRenderDevice::Pack(std::span<const LightPacket> lights, int max, LightArrays& out) {
    out.count = std::min<int>(static_cast<int>(lights.size()), max);
    for (int i = 0; i < out.count; ++i) {
        const LightPacket& l = lights[static_cast<std::size_t>(i)];
        // The kind travels as a float because it shares a vec4 with the position: 0 directional, 1
        // point, 2 for anything else.
        const float kind = l.kind == LightKind::Directional ? 0.0f : (l.kind == LightKind::Point ? 1.0f : 2.0f);
        float* p = &out.position[i * 4];
        p[0] = l.position.x; p[1] = l.position.y; p[2] = l.position.z; p[3] = kind;
        float* d = &out.direction[i * 4];
        d[0] = l.direction.x; d[1] = l.direction.y; d[2] = l.direction.z; d[3] = l.range;
        float* c = &out.color[i * 4];
        c[0] = l.color.r; c[1] = l.color.g; c[2] = l.color.b; c[3] = 1.0f;
        out.cone[i * 2 + 0] = l.cosOuter;
        out.cone[i * 2 + 1] = l.cosInner;
    }
}

// Needs a current GL context on the calling thread. Returns null when Initialize fails, so a
// caller that gets a device has one with its programs built.
std::unique_ptr<GlRenderDevice> GlRenderDevice::Create() {
    std::unique_ptr<GlRenderDevice> d(new GlRenderDevice());
    if (!d->Initialize()) return nullptr;
    return d;
}

// The order here matters: programs must exist before their uniforms can be found, and the particle
// vertex array and quad buffer before EnsureQuadIndices binds them.
bool GlRenderDevice::Initialize() {
    const int version = epoxy_gl_version();
    // The version comes as major * 10 + minor, so 3.3 is 33. The same split makes the text of the
    // message below.
    if (version < 33 || epoxy_is_desktop_gl() == 0) {
        Log::Error("GL renderer: needs a current OpenGL 3.3 core context (found " +
                   (version ? std::to_string(version / 10) + "." + std::to_string(version % 10) : std::string("none")) + ")");
        return false;
    }
    using namespace GlShaderSources;
    // Lit, terrain and unlit share one vertex shader, so one vertex array per mesh serves all
    // three.
    const std::string meshVs = Join(MeshVertexHead, LightFalloffChunk, MeshVertexBody);
    const std::string litFs = Join(LitFragmentHead, FogChunk, LightFalloffChunk, LitSurfaceChunk, LitFragmentBody);
    // Terrain differs from lit only in its surface chunk. The shared head and body let both use
    // the same LitUniforms set.
    const std::string terrainFs = Join(LitFragmentHead, FogChunk, LightFalloffChunk, TerrainSurfaceChunk, LitFragmentBody);
    const std::string unlitFs = Join(UnlitFragmentHead, FogChunk, UnlitFragmentBody);
    const std::string particleFs = Join(ParticleFragmentHead, FogChunk, UnlitFragmentBody);
    // The chain stops at the first program that fails to build, and the device is then refused as
    // a whole.
    if (!lit_.Build("Lit", meshVs.c_str(), litFs.c_str()) || !terrain_.Build("Terrain", meshVs.c_str(), terrainFs.c_str()) ||
        !unlit_.Build("Unlit", meshVs.c_str(), unlitFs.c_str()) ||
        !depth_.Build("ShadowDepth", DepthVertex, DepthFragment) || !sky_.Build("Sky", SkyVertex, SkyFragment) ||
        !particle_.Build("Particles", GlShaderSources::ParticleVertex, particleFs.c_str()) ||
        !flare_.Build("LensFlare", GlShaderSources::FlareVertex, FlareFragment)) {
        Log::Error("GL renderer: shaders failed; no GL drawing");
        return false;
    }
    // The values fill LitUniforms by position, so this list must keep the order of the struct's
    // members. A swapped pair would still compile and send values to the wrong uniform.
    auto litUniforms = [](const GlProgram& l) {
        return LitUniforms{l.Uniform("uViewProjection"), l.Uniform("uShadowMatrix"), l.Uniform("uNormalBias"),
                           l.Uniform("uColor"), l.Uniform("uEmission"), l.Uniform("uMetallic"), l.Uniform("uGlossiness"),
                           l.Uniform("uMainTex"), l.Uniform("uCameraPosition"), l.Uniform("uHasSun"),
                           l.Uniform("uSunDirection"), l.Uniform("uSunColor"), l.Uniform("uShadowOn"),
                           l.Uniform("uShadowMap"), l.Uniform("uShadowStrength"), l.Uniform("uShadowTexel"),
                           l.Uniform("uAmbientSky"), l.Uniform("uAmbientEquator"), l.Uniform("uAmbientGround"),
                           l.Uniform("uLightCount"), l.Uniform("uLightPosition"), l.Uniform("uLightDirection"),
                           l.Uniform("uLightColor"), l.Uniform("uLightCone"), l.Uniform("uFogMode"),
                           l.Uniform("uFogParams"), l.Uniform("uFogColor"), l.Uniform("uVertexLightCount"),
                           l.Uniform("uVertexLightPosition"), l.Uniform("uVertexLightDirection"),
                           l.Uniform("uVertexLightColor"), l.Uniform("uVertexLightCone")};
    };
    // Uniform locations belong to one program, so lit and terrain need separate sets even though
    // the names are the same.
    litU_ = litUniforms(lit_);
    terrainLitU_ = litUniforms(terrain_);
    const auto& L = litU_;
    terrainU_.control[0] = terrain_.Uniform("uControl0");
    terrainU_.control[1] = terrain_.Uniform("uControl1");
    // Asks for uSplat0, uSplat1 and so on, one sampler for each terrain layer.
    for (int i = 0; i < Shader::TerrainLayers; ++i) terrainU_.splat[i] = terrain_.Uniform(("uSplat" + std::to_string(i)).c_str());
    terrainU_.layerColor = terrain_.Uniform("uLayerColor");
    terrainU_.tileSize = terrain_.Uniform("uTileSize");
    terrainU_.terrainSize = terrain_.Uniform("uTerrainSize");
    terrainU_.layerCount = terrain_.Uniform("uLayerCount");
    const GlProgram& u = unlit_;
    // Filled by position as well, so the order must match the struct.
    unlitU_ = {u.Uniform("uViewProjection"), u.Uniform("uShadowMatrix"), u.Uniform("uNormalBias"), u.Uniform("uColor"),
               u.Uniform("uMainTex"), u.Uniform("uAdditive"), u.Uniform("uCameraPosition"), u.Uniform("uFogMode"),
               u.Uniform("uFogParams"), u.Uniform("uFogColor")};
    depthViewProjection_ = depth_.Uniform("uLightViewProjection");
    skyInverseVp_ = sky_.Uniform("uInverseViewProjection");
    skyCamera_ = sky_.Uniform("uCameraPosition");
    skyZenith_ = sky_.Uniform("uZenith");
    skyHorizon_ = sky_.Uniform("uHorizon");
    skyGround_ = sky_.Uniform("uGround");
    skyHasSun_ = sky_.Uniform("uHasSun");
    skySunDirection_ = sky_.Uniform("uSunDirection");
    skySunColor_ = sky_.Uniform("uSunColor");
    skySunSize_ = sky_.Uniform("uSunSize");
    particleVp_ = particle_.Uniform("uViewProjection");
    particleColor_ = particle_.Uniform("uColor");
    particleTex_ = particle_.Uniform("uMainTex");
    particleAdditive_ = particle_.Uniform("uAdditive");
    particleCamera_ = particle_.Uniform("uCameraPosition");
    particleFogMode_ = particle_.Uniform("uFogMode");
    particleFogParams_ = particle_.Uniform("uFogParams");
    particleFogColor_ = particle_.Uniform("uFogColor");
    flareTex_ = flare_.Uniform("uMainTex");

    // A sampler's unit is stored in the program, so setting it once here is enough. glUniform1i
    // writes to the program in use, hence a Use before each group.
    lit_.Use();
    glUniform1i(L.mainTex, MainTexUnit);
    glUniform1i(L.shadowMap, ShadowUnit);
    terrain_.Use();
    glUniform1i(terrainLitU_.shadowMap, ShadowUnit);
    // The two control maps take units 2 and 3, and the layer textures follow from 4.
    for (int k = 0; k < 2; ++k) glUniform1i(terrainU_.control[k], ControlUnit + k);
    for (int i = 0; i < Shader::TerrainLayers; ++i) glUniform1i(terrainU_.splat[i], SplatUnit + i);
    unlit_.Use();
    glUniform1i(unlitU_.mainTex, MainTexUnit);
    particle_.Use();
    glUniform1i(particleTex_, MainTexUnit);
    flare_.Use();
    glUniform1i(flareTex_, MainTexUnit);
    glUseProgram(0);

    // EnsureTargets later limits the requested anti-aliasing to this number.
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    glGenBuffers(1, &instanceVbo_);
    // Core profile refuses to draw without a vertex array bound, even when no attributes are read.
    // The sky uses this empty one.
    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(1, &quadEbo_);

    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    // The vertex array records the attribute pointers and the index buffer, so drawing later needs
    // only this one bind.
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadEbo_);
    const GLsizei pstride = sizeof(engine::ParticleVertex);
    // Position at byte 0, colour at 12, uv at 28. The locations are those of position, colour and
    // uv in the mesh layout; normal and tangent are left out.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, pstride, Offset(0));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, pstride, Offset(3 * sizeof(float)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, pstride, Offset(7 * sizeof(float)));

    glGenVertexArrays(1, &flareVao_);
    glGenBuffers(1, &flareVbo_);
    glBindVertexArray(flareVao_);
    glBindBuffer(GL_ARRAY_BUFFER, flareVbo_);
    // Flares share the quad indices with particles, since both draw quads of four vertices in the
    // same order.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadEbo_);
    const GLsizei fstride = sizeof(engine::FlareVertex);
    // Here uv comes before colour: position at byte 0, uv at 8, colour at 16. ParticleVertex has
    // the two the other way round.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, fstride, Offset(0));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, fstride, Offset(2 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, fstride, Offset(4 * sizeof(float)));
    // Unbinding the vertex array first keeps later buffer binds from changing what it recorded.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Starts with room for 1024 quads, which is 6144 indices. Larger batches grow it on demand.
    EnsureQuadIndices(1024);

    // Stands in for particle batches that have no texture of their own.
    particleTexture_ = std::make_unique<Texture2D>(64, 64, "ParticleDot");
    MakeSoftDot(*particleTexture_);
    // A missing terrain weight map falls back to this clear texel. Without it TextureName would
    // choose the white texture and give full weight to the layers of that map.
    noWeights_ = std::make_unique<Texture2D>(1, 1, "NoSplatWeights", Color::Clear());
    noWeights_->filter = Texture2D::Filter::Point;
    noWeights_->wrap = Texture2D::Wrap::Clamp;
    flareTexture_ = std::make_unique<Texture2D>(128, 64, "FlareAtlas");
    MakeFlareAtlas(*flareTexture_);
    // Sixteen texels is just a small start; DrawShadowMap asks for the view's own resolution.
    EnsureShadowMap(16); // a depth texture is always bound to the shadow sampler

    // An error at this point is logged but does not fail the start.
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) Log::Warning("GL renderer: GL error " + std::to_string(err) + " while starting");
    return true;
}

GlRenderDevice::~GlRenderDevice() {
    // Without a current context the names are gone with it; deleting is still harmless.
    for (GpuMesh& m : meshes_) {
        // A slot that is not in use had its names deleted in ReleaseQueued and waits on the free
        // list.
        if (!m.used) continue;
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    for (GpuTexture& t : textures_)
        if (t.used) glDeleteTextures(1, &t.name);
    DestroyTargets();
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
    GLuint buffers[] = {instanceVbo_, quadEbo_, particleVbo_, flareVbo_};
    // GL ignores the name 0 in these delete calls, so names that were not generated need no test.
    glDeleteBuffers(4, buffers);
    GLuint vaos[] = {emptyVao_, particleVao_, flareVao_};
    glDeleteVertexArrays(3, vaos);
}

// Frees the GL objects of meshes and textures named in the release queue and returns their ids for
// reuse. It runs from BeginFrame, before the frame draws anything.
void GlRenderDevice::ReleaseQueued() {
    // Being static, the vector keeps its memory between frames. It therefore has to be cleared
    // before each use.
    static thread_local std::vector<GpuReleaseQueue::Entry> released;
    released.clear();
    GpuReleaseQueue::Take(serial(), released);
    for (const auto& e : released) {
        if (e.kind == GpuReleaseQueue::Kind::Mesh) {
            // Ids start at 1 so that 0 can mean no slot. Id 3 is index 2, and the largest valid id
            // equals the vector's size.
            if (e.id == 0 || e.id > meshes_.size()) continue;
            GpuMesh& m = meshes_[e.id - 1];
            // A second entry for the same id stops here. Otherwise the id would enter the free
            // list twice and two meshes would end up sharing one slot.
            if (!m.used) continue;
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ebo);
            // Resetting the slot also forgets the old buffer capacities, so Store allocates fresh
            // storage for the next owner.
            m = GpuMesh();
            freeMeshIds_.push_back(e.id);
        } else {
            if (e.id == 0 || e.id > textures_.size()) continue;
            GpuTexture& t = textures_[e.id - 1];
            if (!t.used) continue;
            glDeleteTextures(1, &t.name);
            t = GpuTexture();
            freeTextureIds_.push_back(e.id);
        }
    }
}

// Reports allocated bytes, not bytes in use: a dynamic mesh with 1000 bytes of vertices counts
// 1500 for them. An unknown or released id gives 0.
std::size_t GlRenderDevice::MeshCapacity(std::uint32_t id) const {
    if (id == 0 || id > meshes_.size() || !meshes_[id - 1].used) return 0;
    return meshes_[id - 1].vertexBytes + meshes_[id - 1].indexBytes;
}

// The name stays the same while the mesh keeps its slot, because Store grows the buffer in place.
// It is 0 for an unknown or released id.
GLuint GlRenderDevice::MeshBufferName(std::uint32_t id) const {
    if (id == 0 || id > meshes_.size() || !meshes_[id - 1].used) return 0;
    return meshes_[id - 1].vbo;
}

// Gives the mesh a slot if it has none on this device, then rewrites its vertices and indices in
// full. Changing a single vertex costs the same as changing them all.
void GlRenderDevice::UploadMesh(const Mesh& mesh) {
    Mesh::GpuState& g = mesh.gpu();
    // An id means something only on the device that gave it out. Without the serial check, a mesh
    // uploaded to another device could overwrite an unrelated slot here.
    if (g.device != serial() || g.id == 0 || g.id > meshes_.size() || !meshes_[g.id - 1].used) {
        std::uint32_t id;
        // Released ids are used before the vector grows.
        if (!freeMeshIds_.empty()) {
            id = freeMeshIds_.back();
            freeMeshIds_.pop_back();
        } else {
            meshes_.emplace_back();
            id = static_cast<std::uint32_t>(meshes_.size());
        }
        // Taken after emplace_back, which may move the elements and would leave an earlier
        // reference dangling.
        GpuMesh& m = meshes_[id - 1];
        m.used = true;
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ebo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        // Bound while the vertex array is active, so the array remembers this index buffer and
        // draws need not bind it.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        // The sizes add up to FloatsPerVertex and give byte offsets 0, 12, 24, 40 and 56.
        const GLint sizes[5] = {3, 3, 4, 4, 2};
        std::size_t offset = 0;
        for (GLuint a = 0; a < 5; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, VertexStride, Offset(offset));
            offset += static_cast<std::size_t>(sizes[a]) * sizeof(float);
        }
        glBindVertexArray(0);
        g.device = serial();
        g.id = id;
    }
    GpuMesh& m = meshes_[g.id - 1];

    const std::size_t n = mesh.vertices().size();
    vertexStaging_.resize(n * FloatsPerVertex);
    const auto& pos = mesh.vertices();
    const auto& nor = mesh.normals();
    const auto& tan = mesh.tangents();
    const auto& col = mesh.colors();
    const auto& uv = mesh.uv();
    for (std::size_t i = 0; i < n; ++i) {
        float* v = &vertexStaging_[i * FloatsPerVertex];
        v[0] = pos[i].x; v[1] = pos[i].y; v[2] = pos[i].z;
        // An absent stream is replaced by a constant so that the layout stays fixed. The test
        // looks only for an empty array, so a stream that is present needs an entry for each
        // vertex.
        if (!nor.empty()) { v[3] = nor[i].x; v[4] = nor[i].y; v[5] = nor[i].z; } else { v[3] = v[4] = v[5] = 0.0f; }
        // The default tangent is the x axis with handedness 1.
        if (!tan.empty()) { v[6] = tan[i].x; v[7] = tan[i].y; v[8] = tan[i].z; v[9] = tan[i].w; }
        else { v[6] = 1.0f; v[7] = v[8] = 0.0f; v[9] = 1.0f; }
        // Without colours the vertices are opaque white.
        if (!col.empty()) { v[10] = col[i].r; v[11] = col[i].g; v[12] = col[i].b; v[13] = col[i].a; }
        else { v[10] = v[11] = v[12] = v[13] = 1.0f; }
        if (!uv.empty()) { v[14] = uv[i].x; v[15] = uv[i].y; } else { v[14] = v[15] = 0.0f; }
    }
    // The submeshes go one after another into one index buffer. If they hold 6 and 12 indices, the
    // second starts at firstIndex 6.
    indexStaging_.clear();
    for (int s = 0; s < mesh.subMeshCount(); ++s)
        for (int idx : mesh.GetTriangles(s)) indexStaging_.push_back(static_cast<std::uint32_t>(idx));

    const GLenum usage = mesh.IsDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // This also brings back the mesh's index buffer, which the second Store call writes to.
    // Without it those indices would go to whatever array is bound.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    // Dynamic meshes ask for spare room since they are likely to grow; static ones get an exact
    // fit.
    Store(GL_ARRAY_BUFFER, m.vertexBytes, vertexStaging_.data(), vertexStaging_.size() * sizeof(float), mesh.IsDynamic(), usage);
    Store(GL_ELEMENT_ARRAY_BUFFER, m.indexBytes, indexStaging_.data(), indexStaging_.size() * sizeof(std::uint32_t),
          mesh.IsDynamic(), usage);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Returns the GL name for a texture and uploads it first when it is new here or has changed. A
// null texture becomes the fallback, and a null fallback becomes white. An upload binds to the
// active unit, so callers choose the unit before calling.
GLuint GlRenderDevice::TextureName(const Texture2D* texture, const Texture2D* fallback) {
    if (!texture) texture = fallback;
    if (!texture) texture = Texture2D::White().get();
    Texture2D::GpuState& g = texture->gpu();
    const bool ours = g.device == serial() && g.id != 0 && g.id <= textures_.size() && textures_[g.id - 1].used;
    // The version decides whether the pixels are current. Filter and wrap are applied only during
    // an upload, so changing them has no effect here until the version changes too.
    if (ours && g.version == texture->version()) return textures_[g.id - 1].name;
    if (!ours) {
        std::uint32_t id;
        if (!freeTextureIds_.empty()) {
            id = freeTextureIds_.back();
            freeTextureIds_.pop_back();
        } else {
            textures_.emplace_back();
            id = static_cast<std::uint32_t>(textures_.size());
        }
        GpuTexture& t = textures_[id - 1];
        t.used = true;
        glGenTextures(1, &t.name);
        g.device = serial();
        g.id = id;
    }
    // Looked up again by id, because this point is reached both with a new slot and with an old
    // one whose pixels are out of date.
    const GLuint name = textures_[g.id - 1].name;
    glBindTexture(GL_TEXTURE_2D, name);
    // Alignment is context state that lasts between calls, so it is set before each upload to
    // match rows without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture->pixels().data());
    // Only trilinear textures get mipmaps. A mipmap filter without the smaller levels would leave
    // the texture incomplete, so the filter choice below follows this flag.
    const bool mips = texture->filter == Texture2D::Filter::Trilinear;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    const GLint mag = texture->filter == Texture2D::Filter::Point ? GL_NEAREST : GL_LINEAR;
    const GLint min = texture->filter == Texture2D::Filter::Point ? GL_NEAREST : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    const GLint wrap = texture->wrap == Texture2D::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Recorded after the upload, so the next call with the same version returns early.
    g.version = texture->version();
    return name;
}

// Deletes the offscreen buffers and zeroes their names. A zero sceneFbo_ makes EnsureTargets build
// again and DrawView return without drawing.
void GlRenderDevice::DestroyTargets() {
    if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    GLuint rbs[] = {sceneColor_, sceneDepth_, resolveColor_};
    for (GLuint rb : rbs)
        if (rb) glDeleteRenderbuffers(1, &rb);
    sceneFbo_ = resolveFbo_ = sceneColor_ = sceneDepth_ = resolveColor_ = 0;
    targetWidth_ = targetHeight_ = 0;
}

// Makes the offscreen buffers match the size and sample count, and keeps them when nothing has
// changed.
void GlRenderDevice::EnsureTargets(int width, int height, int samples) {
    // A request for 8 samples on a driver with a limit of 4 becomes 4. The inner max keeps the
    // upper bound at 1 or more, as clamp requires.
    samples = std::clamp(samples, 1, std::max(1, static_cast<int>(maxSamples_)));
    if (samples == 1 || samples == 0) samples = 1;
    if (sceneFbo_ && width == targetWidth_ && height == targetHeight_ && samples == samples_) return;
    DestroyTargets();
    // Builds one full set for a sample count and reports whether the framebuffers are complete. On
    // failure it leaves the partial objects for the caller to delete.
    auto build = [&](int s) {
        glGenFramebuffers(1, &sceneFbo_);
        glGenRenderbuffers(1, &sceneColor_);
        glGenRenderbuffers(1, &sceneDepth_);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
        if (s > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, width, height);
        else glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
        // Depth must have the same sample count as colour, or the framebuffer is incomplete.
        if (s > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, width, height);
        else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Multisampled colour can't be read with glReadPixels, so a single-sample copy is needed
        // for EndFrame to resolve into and ReadPixels to read.
        if (ok && s > 1) {
            glGenFramebuffers(1, &resolveFbo_);
            glGenRenderbuffers(1, &resolveColor_);
            glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
            glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
            ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return ok;
    };
    // Clears away the partial set before trying again with one sample. Otherwise the second build
    // would overwrite the names and leak the first objects.
    if (!build(samples)) {
        DestroyTargets();
        if (samples > 1) {
            Log::Warning("GL renderer: " + std::to_string(samples) + "x anti-aliasing is not available; drawing without");
            samples = 1;
            if (!build(1)) Log::Error("GL renderer: cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " frame buffer");
        } else {
            Log::Error("GL renderer: cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " frame buffer");
        }
    }
    targetWidth_ = width;
    targetHeight_ = height;
    // Holds the count after clamping and fallback, not the one requested. EndFrame and ReadPixels
    // use it to choose the framebuffer to read.
    samples_ = samples;
}

// Resizes the depth texture by giving the same name new storage, so the framebuffer and texture
// names stay valid. It leaves framebuffer 0 bound, and the caller has to bind its own target
// afterwards.
void GlRenderDevice::EnsureShadowMap(int resolution) {
    if (shadowTexture_ && resolution == shadowResolution_) return;
    if (!shadowTexture_) glGenTextures(1, &shadowTexture_);
    if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, resolution, resolution, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    // Together with the compare mode below, linear filtering blends the results of neighbouring
    // depth tests and softens shadow edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling returns the result of a depth comparison instead of the depth. With LEQUAL a point
    // passes when it is no farther from the light than the stored depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // There is no colour attachment, so colour drawing and reading are turned off. Both settings
    // are stored in this framebuffer object, not in the context as a whole.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("GL renderer: shadow map of " + std::to_string(resolution) + " texels is not usable");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowResolution_ = resolution;
}

// Grows the shared index buffer to cover at least this many quads. It unbinds the vertex array on
// growth, so call it before binding one for drawing.
void GlRenderDevice::EnsureQuadIndices(std::size_t quads) {
    if (quads <= quadIndexCount_ / 6) return;
    // Growth at least doubles: with 1024 quads held, a request for 1025 makes 2048, while 5000
    // makes 5000.
    std::size_t want = std::max<std::size_t>(quads, quadIndexCount_ / 6 * 2);
    // This staging vector is shared with UploadMesh, which clears it before filling, so neither
    // may count on its contents afterwards.
    indexStaging_.resize(want * 6);
    for (std::size_t q = 0; q < want; ++q) {
        const std::uint32_t v = static_cast<std::uint32_t>(q * 4);
        std::uint32_t* i = &indexStaging_[q * 6];
        // Two triangles share the edge between v + 1 and v + 2. The second quad has v = 4 and
        // gives 4, 6, 5 and 6, 7, 5.
        i[0] = v; i[1] = v + 2; i[2] = v + 1; i[3] = v + 2; i[4] = v + 3; i[5] = v + 1;
    }
    // The particle array already names this index buffer; binding through it
    // leaves every other vertex array's indices alone.
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadEbo_);
    // New storage goes under the same buffer name, so the flare array sees the larger list without
    // being set up again.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexStaging_.size() * sizeof(std::uint32_t)),
                 indexStaging_.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    quadIndexCount_ = want * 6;
}

// Starts a frame: frees queued resources, makes the targets fit and clears them to opaque black.
// It has to come before any DrawView of the frame.
void GlRenderDevice::BeginFrame(int width, int height, const QualitySettings::Level& quality) {
    ReleaseQueued();
    const int samples = quality.antiAliasing > 1 ? quality.antiAliasing : 1;
    // A minimised window can have a size of zero, and a framebuffer with empty attachments is not
    // complete, hence the minimum of 1.
    EnsureTargets(std::max(1, width), std::max(1, height), samples);
    frameWidth_ = std::max(1, width);
    frameHeight_ = std::max(1, height);
    // ReadPixels refuses to work until EndFrame sets this again.
    frameDone_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    // glClear obeys the scissor box and the write masks. Whatever earlier drawing left there must
    // be undone first, or part of the old picture would stay.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, frameWidth_, frameHeight_);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Clockwise front faces: the engine's left-handed frame keeps handedness through the projection.
    glFrontFace(GL_CW);
}

// Sends the matrices of the whole view in one go. Batches find theirs through firstInstance, so
// this must run before the shadow pass and the meshes.
void GlRenderDevice::UploadInstances(const ViewPacket& view) {
    const std::size_t bytes = view.instances.size() * sizeof(Matrix4x4);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    if (bytes > instanceBytes_) {
        // 100 matrices reserve room for 150, and there is room for at least 64.
        instanceBytes_ = std::max<std::size_t>(bytes + bytes / 2, 64 * sizeof(Matrix4x4));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBytes_), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBytes_), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), view.instances.data());
}

// Binds a mesh with its instance matrices and leaves its vertex array bound for the draw. The
// offsets are stored in the mesh's own array, so they are set again before each draw.
void GlRenderDevice::BindInstances(const GpuMesh& mesh, std::uint32_t firstInstance) {
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // GL 3.3 has no base instance: point the matrix columns at the batch's first matrix.
    const std::size_t base = static_cast<std::size_t>(firstInstance) * sizeof(Matrix4x4);
    // A matrix attribute takes four locations of one vec4 each. With firstInstance 10 the base is
    // 640, and the columns start at 640, 656, 672 and 688.
    for (GLuint c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(InstanceLocation + c);
        glVertexAttribPointer(InstanceLocation + c, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4), Offset(base + c * 4 * sizeof(float)));
        // Advances once per instance, not once per vertex.
        glVertexAttribDivisor(InstanceLocation + c, 1);
    }
}

// Renders the casters' depth as the light sees it. It changes the framebuffer and viewport, so
// DrawView calls it before setting up the scene target.
void GlRenderDevice::DrawShadowMap(const ViewPacket& view) {
    EnsureShadowMap(view.shadow.resolution);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowResolution_, shadowResolution_);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Must be on before the clear, because a masked depth buffer is not cleared.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both sides of a surface cast, so the winding of mirrored objects does not matter in this
    // pass.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more so on steep slopes, so surfaces do not
    // shadow themselves in stripes.
    glPolygonOffset(1.5f, 3.0f);
    depth_.Use();
    glUniformMatrix4fv(depthViewProjection_, 1, GL_FALSE, view.shadow.lightViewProjection.Data());
    for (const DrawBatch& b : view.shadow.casters) {
        if (b.meshId == 0 || b.meshId > meshes_.size() || !meshes_[b.meshId - 1].used) continue;
        BindInstances(meshes_[b.meshId - 1], b.firstInstance);
        glDrawElementsInstanced(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT,
                                Offset(static_cast<std::size_t>(b.firstIndex) * sizeof(std::uint32_t)),
                                static_cast<GLsizei>(b.instanceCount));
        ++stats_.shadowDrawCalls;
    }
    // Left on, the offset would also shift the meshes of the colour pass.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

// Paints the background before the meshes, without touching depth. Depth writes are still off on
// return, so each later pass sets its own mask.
void GlRenderDevice::DrawSky(const ViewPacket& view) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    sky_.Use();
    const Matrix4x4 inv = view.viewProjection.Inverse();
    glUniformMatrix4fv(skyInverseVp_, 1, GL_FALSE, inv.Data());
    glUniform3f(skyCamera_, view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
    glUniform3f(skyZenith_, view.sky.zenith.r, view.sky.zenith.g, view.sky.zenith.b);
    glUniform3f(skyHorizon_, view.sky.horizon.r, view.sky.horizon.g, view.sky.horizon.b);
    glUniform3f(skyGround_, view.sky.ground.r, view.sky.ground.g, view.sky.ground.b);
    glUniform1i(skyHasSun_, view.hasSun ? 1 : 0);
    glUniform3f(skySunDirection_, view.sunDirection.x, view.sunDirection.y, view.sunDirection.z);
    glUniform3f(skySunColor_, view.sunColor.r, view.sunColor.g, view.sunColor.b);
    glUniform1f(skySunSize_, view.sky.sunSize);
    glBindVertexArray(emptyVao_);
    // Three vertices with no buffers behind them: the vertex shader has to make the positions by
    // itself.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

// Writes to the program in use, so the locations must belong to that program. Density, start and
// end are sent whatever the mode.
void GlRenderDevice::SetFog(const ViewPacket& view, GLint mode, GLint params, GLint color) {
    glUniform1i(mode, FogModeOf(view.fog));
    glUniform3f(params, view.fog.density, view.fog.start, view.fog.end);
    glUniform3f(color, view.fog.color.r, view.fog.color.g, view.fog.color.b);
}

// The material stores the cull mode as a float, so it is rounded: 1 drops front faces, 2 drops
// back faces, and any other value draws both.
void GlRenderDevice::ApplyCull(const Material& m) {
    const int cull = static_cast<int>(std::lround(m.GetFloat(Shader::CullId())));
    if (cull == 1 || cull == 2) {
        glEnable(GL_CULL_FACE);
        glCullFace(cull == 1 ? GL_FRONT : GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

void GlRenderDevice::BindMaterialBlend(const Material& m) {
    switch (m.shader().blend()) {
    case Shader::Blend::Opaque:
        glDisable(GL_BLEND);
        break;
    case Shader::Blend::Alpha:
        glEnable(GL_BLEND);
        // Alpha has its own factors so the target keeps its coverage. Half-transparent over opaque
        // gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case Shader::Blend::Additive:
        glEnable(GL_BLEND);
        // Adds the colour scaled by its alpha and leaves the target's alpha as it was.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
    }
}

// Sends everything that stays the same for a whole view. The program that L was read from must be
// in use.
void GlRenderDevice::SetLitView(const ViewPacket& view, const LitUniforms& L, const LightArrays& pixelLights,
                                const LightArrays& vertexLights) {
    const bool shadows = view.shadow.enabled;
    glUniformMatrix4fv(L.viewProjection, 1, GL_FALSE, view.viewProjection.Data());
    glUniformMatrix4fv(L.shadowMatrix, 1, GL_FALSE, view.shadow.lightViewProjection.Data());
    glUniform1f(L.normalBias, shadows ? view.shadow.normalBias : 0.0f);
    glUniform3f(L.cameraPosition, view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
    glUniform1i(L.hasSun, view.hasSun ? 1 : 0);
    glUniform3f(L.sunDirection, view.sunDirection.x, view.sunDirection.y, view.sunDirection.z);
    glUniform3f(L.sunColor, view.sunColor.r, view.sunColor.g, view.sunColor.b);
    glUniform1f(L.shadowStrength, view.shadow.strength);
    // The size of one shadow texel in texture coordinates, 1 / 16 = 0.0625 for the starting map.
    // The max avoids a division by zero.
    glUniform1f(L.shadowTexel, 1.0f / static_cast<float>(std::max(1, shadowResolution_)));
    // Intensity is multiplied in here, so the shader gets finished ambient colours.
    const float ai = view.ambient.intensity;
    glUniform3f(L.ambientSky, view.ambient.sky.r * ai, view.ambient.sky.g * ai, view.ambient.sky.b * ai);
    glUniform3f(L.ambientEquator, view.ambient.equator.r * ai, view.ambient.equator.g * ai, view.ambient.equator.b * ai);
    glUniform3f(L.ambientGround, view.ambient.ground.r * ai, view.ambient.ground.g * ai, view.ambient.ground.b * ai);
    glUniform1i(L.lightCount, pixelLights.count);
    // With no lights the arrays are not sent. Old values stay in the program, but the count of 0
    // tells it to use none.
    if (pixelLights.count > 0) {
        glUniform4fv(L.lightPosition, pixelLights.count, pixelLights.position);
        glUniform4fv(L.lightDirection, pixelLights.count, pixelLights.direction);
        glUniform4fv(L.lightColor, pixelLights.count, pixelLights.color);
        glUniform2fv(L.lightCone, pixelLights.count, pixelLights.cone);
    }
    glUniform1i(L.vertexLightCount, vertexLights.count);
    if (vertexLights.count > 0) {
        glUniform4fv(L.vertexLightPosition, vertexLights.count, vertexLights.position);
        glUniform4fv(L.vertexLightDirection, vertexLights.count, vertexLights.direction);
        glUniform4fv(L.vertexLightColor, vertexLights.count, vertexLights.color);
        glUniform2fv(L.vertexLightCone, vertexLights.count, vertexLights.cone);
    }
    SetFog(view, L.fogMode, L.fogParams, L.fogColor);
}

// Binds the weight maps and layer textures, then sends the layer values. It expects the terrain
// program to be in use.
void GlRenderDevice::BindTerrainMaterial(const Material& m) {
    const Shader::TerrainPropertyIds& ids = Shader::TerrainIds();
    // The second weight map decides the layer count below. One map has four channels and so covers
    // four layers.
    const Texture2D* second = m.GetTexture(ids.control[1]);
    for (int k = 0; k < 2; ++k) {
        // Uploading binds to the active unit, so choose the unit first.
        glActiveTexture(GL_TEXTURE0 + ControlUnit + k);
        glBindTexture(GL_TEXTURE_2D, TextureName(k == 0 ? m.GetTexture(ids.control[0]) : second, noWeights_.get()));
    }
    float colors[Shader::TerrainLayers * 4], tiles[Shader::TerrainLayers];
    for (int i = 0; i < Shader::TerrainLayers; ++i) {
        glActiveTexture(GL_TEXTURE0 + SplatUnit + i);
        // Binding is still needed after TextureName, which returns a current texture's name
        // without binding it.
        glBindTexture(GL_TEXTURE_2D, TextureName(m.GetTexture(ids.splat[i]), nullptr));
        const Color c = m.GetColor(ids.layerColor[i]);
        colors[i * 4 + 0] = c.r;
        colors[i * 4 + 1] = c.g;
        colors[i * 4 + 2] = c.b;
        colors[i * 4 + 3] = c.a;
        tiles[i] = m.GetFloat(ids.tileSize[i]);
    }
    // Goes back to the main unit, since DrawMeshes binds ordinary textures without choosing one.
    glActiveTexture(GL_TEXTURE0 + MainTexUnit);
    glUniform4fv(terrainU_.layerColor, Shader::TerrainLayers, colors);
    glUniform1fv(terrainU_.tileSize, Shader::TerrainLayers, tiles);
    glUniform2f(terrainU_.terrainSize, m.GetFloat(ids.sizeX), m.GetFloat(ids.sizeZ));
    glUniform1i(terrainU_.layerCount, second ? Shader::TerrainLayers : 4);
}

// Draws batches in the order given and changes GL state only where neighbours differ. Batches
// sorted by program and material therefore cost less.
void GlRenderDevice::DrawMeshes(const ViewPacket& view, std::span<const DrawBatch> batches, bool transparent) {
    if (batches.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Transparent surfaces test depth but do not write it, so one drawn early can't hide another
    // behind it that comes later.
    glDepthMask(transparent ? GL_FALSE : GL_TRUE);

    // Per-view uniforms of every program.
    LightArrays pixelLights, vertexLights;
    Pack(view.lights, QualitySettings::MaxLights, pixelLights);
    Pack(view.vertexLights, QualitySettings::MaxVertexLights, vertexLights);
    const bool shadows = view.shadow.enabled;
    terrain_.Use();
    SetLitView(view, terrainLitU_, pixelLights, vertexLights);
    lit_.Use();
    SetLitView(view, litU_, pixelLights, vertexLights);
    unlit_.Use();
    glUniformMatrix4fv(unlitU_.viewProjection, 1, GL_FALSE, view.viewProjection.Data());
    glUniformMatrix4fv(unlitU_.shadowMatrix, 1, GL_FALSE, view.shadow.lightViewProjection.Data());
    // The unlit program shares the mesh vertex shader and so has this uniform too.
    glUniform1f(unlitU_.normalBias, 0.0f);
    glUniform3f(unlitU_.cameraPosition, view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
    SetFog(view, unlitU_.fogMode, unlitU_.fogParams, unlitU_.fogColor);

    // Bound once for the whole loop. Uploads inside it happen on the main, control or splat units,
    // so they don't disturb this one.
    glActiveTexture(GL_TEXTURE0 + ShadowUnit);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glActiveTexture(GL_TEXTURE0 + MainTexUnit);

    const Material* bound = nullptr;
    const GlProgram* program = nullptr;
    const LitUniforms* L = nullptr; // of the program in use, when it is a lit one
    // -1 matches neither 0 nor 1, so the first batch sets this state whatever GL holds.
    int receive = -1;
    int mirrored = -1;
    for (const DrawBatch& b : batches) {
        if (b.meshId == 0 || b.meshId > meshes_.size() || !meshes_[b.meshId - 1].used || !b.material) continue;
        const Material& m = *b.material;
        const Shader::Kind kind = m.shader().kind();
        // Any kind other than Lit and Terrain is drawn with the unlit program.
        const GlProgram* want = kind == Shader::Kind::Lit ? &lit_ : kind == Shader::Kind::Terrain ? &terrain_ : &unlit_;
        if (want != program) {
            want->Use();
            program = want;
            L = kind == Shader::Kind::Lit ? &litU_ : kind == Shader::Kind::Terrain ? &terrainLitU_ : nullptr;
            bound = nullptr;
            // The shadow switch is stored per program, so the remembered value means nothing after
            // a change.
            receive = -1;
        }
        // Materials are compared by address. A run of batches with one material sets its textures,
        // uniforms, culling and blending once.
        if (&m != bound) {
            const Color c = m.GetColor(Shader::ColorId());
            if (kind == Shader::Kind::Terrain) {
                BindTerrainMaterial(m);
            } else {
                glBindTexture(GL_TEXTURE_2D, TextureName(m.GetTexture(Shader::MainTexId()), nullptr));
            }
            if (L) {
                const Color e = m.GetColor(Shader::EmissionColorId());
                glUniform4f(L->color, c.r, c.g, c.b, c.a);
                glUniform4f(L->emission, e.r, e.g, e.b, e.a);
                glUniform1f(L->metallic, m.GetFloat(Shader::MetallicId()));
                glUniform1f(L->glossiness, m.GetFloat(Shader::GlossinessId()));
            } else {
                glUniform4f(unlitU_.color, c.r, c.g, c.b, c.a);
                glUniform1i(unlitU_.additive, m.shader().blend() == Shader::Blend::Additive ? 1 : 0);
            }
            ApplyCull(m);
            // An earlier material may have left blending on, so an opaque one has to turn it off
            // explicitly.
            if (transparent) BindMaterialBlend(m);
            else if (m.shader().blend() == Shader::Blend::Opaque) glDisable(GL_BLEND);
            else BindMaterialBlend(m);
            bound = &m;
        }
        if (L) {
            // A batch gets shadows only when the view has them and the batch accepts them.
            const int r = shadows && b.receiveShadows ? 1 : 0;
            if (r != receive) {
                glUniform1i(L->shadowOn, r);
                receive = r;
            }
        }
        if (static_cast<int>(b.mirrored) != mirrored) {
            // Culling and gl_FrontFacing both follow this, so a mirrored object keeps its outside out.
            glFrontFace(b.mirrored ? GL_CCW : GL_CW);
            mirrored = b.mirrored ? 1 : 0;
        }
        BindInstances(meshes_[b.meshId - 1], b.firstInstance);
        // The index start is in bytes: firstIndex 6 becomes offset 24.
        glDrawElementsInstanced(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT,
                                Offset(static_cast<std::size_t>(b.firstIndex) * sizeof(std::uint32_t)),
                                static_cast<GLsizei>(b.instanceCount));
    }
    // Back to the winding set in BeginFrame, which the next view relies on.
    glFrontFace(GL_CW);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderDevice::DrawParticles(const ViewPacket& view) {
    if (view.particles.empty()) return;
    const std::size_t bytes = view.particleVertices.size_bytes();
    // Four vertices make a quad. This comes before the bind below because growing the indices
    // unbinds the vertex array.
    EnsureQuadIndices(view.particleVertices.size() / 4);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    Store(GL_ARRAY_BUFFER, particleBytes_, view.particleVertices.data(), bytes, true, GL_STREAM_DRAW);
    particle_.Use();
    glUniformMatrix4fv(particleVp_, 1, GL_FALSE, view.viewProjection.Data());
    glUniform3f(particleCamera_, view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
    SetFog(view, particleFogMode_, particleFogParams_, particleFogColor_);
    // Particles are hidden by solid objects but write no depth, so they do not cut into each
    // other.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0 + MainTexUnit);
    for (const ParticleBatch& b : view.particles) {
        // A batch may have no material. It is then drawn white, alpha blended and with the soft
        // dot.
        const Material* m = b.material;
        Color c = Color::White();
        const Texture2D* tex = nullptr;
        bool additive = false;
        if (m) {
            c = m->GetColor(Shader::ColorId());
            tex = m->GetTexture(Shader::MainTexId());
            additive = m->shader().blend() == Shader::Blend::Additive;
        }
        glBindTexture(GL_TEXTURE_2D, TextureName(tex, particleTexture_.get()));
        glUniform4f(particleColor_, c.r, c.g, c.b, c.a);
        glUniform1i(particleAdditive_, additive ? 1 : 0);
        glEnable(GL_BLEND);
        if (additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Ten quads in, the offset is 10 * 6 * 4 = 240 bytes. The indices there already point at
        // vertices 40 and up, so no base vertex is needed.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT,
                       Offset(static_cast<std::size_t>(b.firstQuad) * 6 * sizeof(std::uint32_t)));
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Flares go over the finished view without a depth test, so hiding one behind an object has to be
// settled before its vertices are made.
void GlRenderDevice::DrawFlares(const ViewPacket& view) {
    if (view.flareVertices.empty()) return;
    EnsureQuadIndices(view.flareVertices.size() / 4);
    glBindVertexArray(flareVao_);
    glBindBuffer(GL_ARRAY_BUFFER, flareVbo_);
    Store(GL_ARRAY_BUFFER, flareBytes_, view.flareVertices.data(), view.flareVertices.size_bytes(), true, GL_STREAM_DRAW);
    flare_.Use();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Unlike additive particles, the colour is not scaled by alpha here, so the shader's output
    // must already be as dim as it should appear.
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    glActiveTexture(GL_TEXTURE0 + MainTexUnit);
    glBindTexture(GL_TEXTURE_2D, TextureName(flareTexture_.get(), nullptr));
    // 12 vertices give 18 indices. The integer division comes first, so a leftover part of a quad
    // is not drawn.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(view.flareVertices.size() / 4 * 6), GL_UNSIGNED_INT, Offset(0));
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

// Draws one view into the offscreen target, between BeginFrame and EndFrame. Several views may
// share a frame, each in its own rectangle.
void GlRenderDevice::DrawView(const ViewPacket& view) {
    if (!sceneFbo_) return;
    UploadInstances(view);
    if (view.shadow.enabled) DrawShadowMap(view);

    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    const CameraMath::PixelRect& vp = view.viewport;
    glViewport(vp.x, vp.y, vp.width, vp.height);
    // glClear ignores the viewport, so the scissor box keeps one view's clear from wiping its
    // neighbours.
    glScissor(vp.x, vp.y, vp.width, vp.height);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    switch (view.clear) {
    case ClearFlags::Skybox:
        // The sky covers the colour of the whole rectangle, so clearing depth is enough.
        glClear(GL_DEPTH_BUFFER_BIT);
        DrawSky(view);
        break;
    case ClearFlags::SolidColor:
        glClearColor(view.background.r, view.background.g, view.background.b, view.background.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    // Keeps the colours already there, which lets this view lie on top of an earlier one.
    case ClearFlags::Depth:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case ClearFlags::Nothing:
        break;
    }
    // Solid objects come first so that their depth can hide the transparent surfaces and particles
    // behind them.
    DrawMeshes(view, view.opaque, false);
    DrawMeshes(view, view.transparent, true);
    DrawParticles(view);
    DrawFlares(view);
    glDisable(GL_SCISSOR_TEST);
    // Counted from the packet in one step, whereas shadow draws are counted as they are issued.
    stats_.drawCalls += ColorDrawCalls(view);
}

// Moves the picture to the window and resets GL state for the code that draws next. Presenting the
// window is left to the caller.
void GlRenderDevice::EndFrame() {
    if (!sceneFbo_) return;
    GLuint source = sceneFbo_;
    // Samples are averaged into the single-sample buffer first, and that buffer is then copied to
    // the window. ReadPixels can read it later.
    if (samples_ > 1 && resolveFbo_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, targetWidth_, targetHeight_, 0, 0, targetWidth_, targetHeight_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = resolveFbo_;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, targetWidth_, targetHeight_, 0, 0, targetWidth_, targetHeight_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Whatever draws next into the window (the UI) starts from GL's usual state.
    glViewport(0, 0, targetWidth_, targetHeight_);
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glUseProgram(0);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
    frameDone_ = true;
}

// Copies the last finished frame into rgba as four bytes per pixel. It returns false and leaves
// the outputs alone before EndFrame has run; after a GL error it also returns false, but the
// outputs have already been changed.
bool GlRenderDevice::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height, CaptureSource source) {
    if (!frameDone_ || !sceneFbo_) return false;
    // Empties errors left by earlier calls, so the check at the end speaks only for this read.
    while (glGetError() != GL_NO_ERROR) {
    }
    width = targetWidth_;
    height = targetHeight_;
    // The cast comes first so that the product is worked out in size_t and not in int.
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    if (source == CaptureSource::Window) {
        // The back buffer still holds this frame (and the UI over it) until it is presented.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
    } else {
        // Reading needs a single-sample source, so the resolved copy is used when anti-aliasing is
        // on.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, samples_ > 1 && resolveFbo_ ? resolveFbo_ : sceneFbo_);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL starts at the lower left corner, so the first row in rgba is the bottom of the picture.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

} // namespace engine
