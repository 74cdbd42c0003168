#pragma once
// The OpenGL back end: draws a RenderFrame into the bound framebuffer, then what `overlay` draws over
// it: the running engine's user interface through a GlUiPass, unless a caller sets another. Speaks only what
// OpenGL 3.3 core shares with OpenGL ES 3.0.
//
// - Sky: a gradient from the environment's fog colour at the horizon to its sky colour overhead,
//   drawn at the far plane after the opaque meshes, so it fills only the pixels nothing covers.
// - Meshes: every item's model (built-in or glTF, platform/render/model.h), each sub-mesh with the
//   item's material of the same slot (colour times an optional PNG texture); a missing slot or a
//   null material falls back to the file's base colour, then grey. Items are grouped by model,
//   sub-mesh and material, and each group is one instanced draw, so a course of bricks and tiles is
//   a few draws. Materials with alpha below 1 are drawn after the opaque ones, blended.
// - Light: the environment's directional light, wrapped for soft shading, with a sky-and-ground
//   ambient; fog fades distant surfaces into the horizon colour.
// - Shadows: a soft round shadow under every character (skinned mesh), all in one draw.
// - Particles: every live particle as one camera-facing quad in a single draw, animated from its
//   batch's age and its seed alone (deterministic: the same frame draws the same picture).
// - Items outside the camera's view are left out; the field of view is the camera's, the aspect the
//   target's own.
//
// Needs its context current whenever it is made, draws or goes.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/gl/gl_context.h"
#include "platform/render/gl/ui_pass.h"
#include "platform/render/model.h"
#include "platform/render/null_render_backend.h"
#include "platform/render/pose.h"
#include "platform/render/render_backend.h"

namespace qb {

class GlRenderer : public RenderBackend {
public:
    /// Null with the reason when a shader does not build. Models are loaded by the running engine.
    static std::unique_ptr<GlRenderer> Create(GlDialect dialect, std::string& error);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Where Draw puts a frame: binds the framebuffer and says its size in pixels. Unset: the bound
    /// framebuffer at the current viewport's size.
    std::function<void(int& width, int& height)> bindTarget;
    /// Drawn over the scene at the target's size; returns its draw calls. Made: the running engine's
    /// user interface, drawn with the renderer's own UI pass.
    std::function<int(int width, int height)> overlay;

    /// The engine's step 8: binds the target, draws the frame and keeps a copy of it.
    void Draw(const RenderFrame& frame) override;
    /// Draws a frame into the bound framebuffer of width × height pixels, overlay included.
    void DrawFrame(const RenderFrame& frame, int width, int height);

    /// Draw calls of the last frame drawn, the overlay's included.
    int DrawCalls() const { return drawCalls_; }
    /// The last frame Draw was given, to draw it again (a capture between frames).
    const FrameRecord& LastFrame() const { return record_.LastFrame(); }

private:
    struct GpuModel {
        unsigned vao = 0, vertices = 0, indices = 0;
        struct Part {
            size_t firstIndex;
            int count;
        };
        std::vector<Part> parts;
    };
    struct Instance {
        float rows[12];   // the world matrix's rows 0 to 2
        float normal[9];  // the normal matrix's columns
    };
    struct Batch {
        const GpuModel* gpu;
        int part;
        uint64_t material;  // the material's serial; 0 for the fallback colour
        bool mirrored, transparent;
        Color color;
        unsigned texture;
        int pose = -1;  // the item's joint matrices in poses_; -1 for a rigid model
        bool seeThrough = false;
        size_t first = 0, count = 0;
    };
    struct Pending {
        Batch batch;
        Instance instance;
    };

    explicit GlRenderer(GlDialect dialect) : dialect_(dialect) {}
    bool Build(std::string& error);
    const GpuModel* Upload(const ModelPtr& model);
    unsigned TextureFor(const std::string& path);
    void DrawSky(const RenderFrame& frame, const Mat4& world, float aspect);
    /// The meshes, with the sky and the shadows drawn between the opaque and the blended ones.
    void DrawMeshes(const RenderFrame& frame, const Mat4& viewProjection, float aspect);
    void DrawShadows(const Mat4& viewProjection);
    void DrawParticles(const RenderFrame& frame, const Mat4& viewProjection, const Mat4& cameraWorld);
    void SetLighting(unsigned program, const RenderFrame& frame, Vec3 eye);

    GlDialect dialect_;
    unsigned meshProgram_ = 0, skyProgram_ = 0, particleProgram_ = 0, shadowProgram_ = 0;
    unsigned emptyVao_ = 0, instanceBuffer_ = 0, whiteTexture_ = 0;
    unsigned particleVao_ = 0, particleCorners_ = 0, particleBuffer_ = 0;
    unsigned shadowVao_ = 0, shadowBuffer_ = 0;
    std::unordered_map<uint64_t, GpuModel> models_;          // by Model::Serial
    std::map<std::string, unsigned, std::less<>> textures_;  // 0: a file that did not decode
    NullRenderBackend record_;
    int drawCalls_ = 0;
    std::unique_ptr<GlUiPass> ui_;

    // Reused every frame.
    std::vector<Pending> pending_;
    std::vector<Batch> batches_;
    std::vector<JointMatrices> poses_;
    std::vector<size_t> poseSlots_;  // how many matrices of each pose are in use
    std::vector<Instance> instances_;
    std::vector<float> particleData_;
    std::vector<float> shadows_;  // centre and radius of each character's shadow
};

}  // namespace qb
