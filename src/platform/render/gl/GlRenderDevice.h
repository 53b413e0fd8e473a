#pragma once
#include "platform/render/RenderDevice.h"
#include "platform/render/Shader.h"
#include "platform/render/gl/GlProgram.h"

#include <epoxy/gl.h>

#include <memory>
#include <vector>

namespace engine {

class Material;
class Texture2D;

// OpenGL 3.3 core back end. Needs a current context when made and whenever
// it is used (the window's, or any other). Draws into its own framebuffer
// (multisampled when the quality level asks for it), resolved into the
// window's framebuffer at the end of the frame, where screenshots read it.
class GlRenderDevice final : public RenderDevice {
public:
    // Null with an error line when there is no usable GL 3.3 context or a shader fails.
    static std::unique_ptr<GlRenderDevice> Create();
    ~GlRenderDevice() override;

    const char* name() const override { return "gl"; }
    bool IsNull() const override { return false; }
    void UploadMesh(const Mesh& mesh) override;
    void BeginFrame(int width, int height, const QualitySettings::Level& quality) override;
    void DrawView(const ViewPacket& view) override;
    void EndFrame() override;
    void Finish() override { glFinish(); }
    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height, CaptureSource source) override;

    // Samples of the current frame buffer (1 without anti-aliasing).
    int samples() const { return samples_; }
    // Bytes of vertex and index storage held for a mesh id (tests check reuse).
    std::size_t MeshCapacity(std::uint32_t id) const;
    // The GL buffer names of a mesh id (0 when none): a rebuild that fits keeps them.
    GLuint MeshBufferName(std::uint32_t id) const;

private:
    GlRenderDevice() = default;
    bool Initialize();

    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        std::size_t vertexBytes = 0, indexBytes = 0; // capacities
        bool used = false;
    };
    struct GpuTexture {
        GLuint name = 0;
        bool used = false;
    };
    struct LitUniforms {
        GLint viewProjection, shadowMatrix, normalBias, color, emission, metallic, glossiness, mainTex, cameraPosition,
            hasSun, sunDirection, sunColor, shadowOn, shadowMap, shadowStrength, shadowTexel, ambientSky, ambientEquator,
            ambientGround, lightCount, lightPosition, lightDirection, lightColor, lightCone, fogMode, fogParams, fogColor,
            vertexLightCount, vertexLightPosition, vertexLightDirection, vertexLightColor, vertexLightCone;
    };
    struct TerrainUniforms {
        GLint control[2], splat[Shader::TerrainLayers], layerColor, tileSize, terrainSize, layerCount;
    };
    struct UnlitUniforms {
        GLint viewProjection, shadowMatrix, normalBias, color, mainTex, additive, cameraPosition, fogMode, fogParams, fogColor;
    };

    void ReleaseQueued();
    void EnsureTargets(int width, int height, int samples);
    void DestroyTargets();
    void EnsureShadowMap(int resolution);
    void EnsureQuadIndices(std::size_t quads);
    GLuint TextureName(const Texture2D* texture, const Texture2D* fallback);
    void BindInstances(const GpuMesh& mesh, std::uint32_t firstInstance);
    void UploadInstances(const ViewPacket& view);
    void DrawShadowMap(const ViewPacket& view);
    void DrawSky(const ViewPacket& view);
    void DrawMeshes(const ViewPacket& view, std::span<const DrawBatch> batches, bool transparent);
    void DrawParticles(const ViewPacket& view);
    void DrawFlares(const ViewPacket& view);
    void SetFog(const ViewPacket& view, GLint mode, GLint params, GLint color);
    void ApplyCull(const Material& m);
    struct LightArrays; // lights packed as the shaders' uniform arrays take them
    static void Pack(std::span<const LightPacket> lights, int max, LightArrays& out);
    // Per-view uniforms of a lit program (Lit, Terrain); the program must be in use.
    void SetLitView(const ViewPacket& view, const LitUniforms& u, const LightArrays& pixel, const LightArrays& vertex);
    void BindTerrainMaterial(const Material& m);
    void BindMaterialBlend(const Material& m);

    GlProgram lit_, terrain_, unlit_, depth_, sky_, particle_, flare_;
    LitUniforms litU_{}, terrainLitU_{};
    TerrainUniforms terrainU_{};
    UnlitUniforms unlitU_{};
    GLint depthViewProjection_ = -1;
    GLint skyInverseVp_ = -1, skyCamera_ = -1, skyZenith_ = -1, skyHorizon_ = -1, skyGround_ = -1, skyHasSun_ = -1,
          skySunDirection_ = -1, skySunColor_ = -1, skySunSize_ = -1;
    GLint particleVp_ = -1, particleColor_ = -1, particleTex_ = -1, particleAdditive_ = -1, particleCamera_ = -1,
          particleFogMode_ = -1, particleFogParams_ = -1, particleFogColor_ = -1;
    GLint flareTex_ = -1;

    std::vector<GpuMesh> meshes_;          // by id - 1
    std::vector<std::uint32_t> freeMeshIds_;
    std::vector<GpuTexture> textures_;     // by id - 1
    std::vector<std::uint32_t> freeTextureIds_;
    std::vector<float> vertexStaging_;
    std::vector<std::uint32_t> indexStaging_;

    GLuint instanceVbo_ = 0;
    std::size_t instanceBytes_ = 0;
    GLuint emptyVao_ = 0;
    GLuint particleVao_ = 0, particleVbo_ = 0, quadEbo_ = 0, flareVao_ = 0, flareVbo_ = 0;
    std::size_t particleBytes_ = 0, flareBytes_ = 0, quadIndexCount_ = 0;

    GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
    GLuint resolveFbo_ = 0, resolveColor_ = 0;
    int targetWidth_ = 0, targetHeight_ = 0, samples_ = 1;
    GLint maxSamples_ = 1;

    GLuint shadowFbo_ = 0, shadowTexture_ = 0;
    int shadowResolution_ = 0;

    std::unique_ptr<Texture2D> particleTexture_;
    std::unique_ptr<Texture2D> noWeights_; // stands in for a missing splat map: no layer painted
    std::unique_ptr<Texture2D> flareTexture_;
    bool frameDone_ = false;
    int frameWidth_ = 0, frameHeight_ = 0;
};

} // namespace engine
