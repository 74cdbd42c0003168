#pragma once
// The back end of headless runs and tests: draws nothing and keeps a copy of the last frame, so a
// test can ask what a player would have seen: whether a renderer was drawn, where, and with which
// materials, and which particle systems were playing.
#include <optional>
#include <string>
#include <vector>

#include "platform/render/render_backend.h"

namespace qb {

class Component;

struct DrawRecord {
    SlotId renderer;
    SlotId object;
    RendererKind kind = RendererKind::Mesh;
    std::string mesh;
    Mat4 matrix;  // in the world, or relative to `(*anchors)[anchor]`, as DrawItem's
    int anchor = -1;
    const std::vector<Mat4>* anchors = nullptr;  // its frame record's
    std::vector<MaterialPtr> materials;
    int pose = -1;  // in the frame's `poses`; -1 for none
    bool seeThrough = false;

    Mat4 World() const { return anchors ? WorldOf(*anchors, anchor, matrix) : matrix; }
    Vec3 Position() const { return World().Translation(); }
    /// The path of the material in `slot`; empty for none.
    std::string MaterialPath(size_t slot = 0) const;
};

struct FrameRecord {
    int frame = 0;
    double time = 0;
    std::optional<CameraView> camera;
    std::optional<EnvironmentView> environment;
    /// They point at `anchors` and their batches into `particleBatches`, so a copied record must
    /// not outlive the original, and reads the original's anchors.
    std::vector<DrawRecord> draws;
    std::vector<Mat4> anchors;
    std::vector<ParticleDraw> particles;
    std::vector<ParticleBatch> particleBatches;
    std::vector<AnimatorPose> poses;

    /// The recorded frame as a back end takes it, to draw it again (a capture between frames);
    /// `items` holds its draw items and must live as long as the result is used.
    RenderFrame View(std::vector<DrawItem>& items) const;
};

class NullRenderBackend : public RenderBackend {
public:
    void Draw(const RenderFrame& frame) override;

    /// The last frame drawn; empty before the first.
    const FrameRecord& LastFrame() const { return last_; }
    /// How many frames were drawn.
    int FramesDrawn() const { return framesDrawn_; }
    /// How many items the last frame made it copy: all of them when they were rebuilt, else
    /// those that changed.
    size_t ItemsCopied() const { return itemsCopied_; }
    /// The renderer's entry in the last frame; null when it was not drawn.
    const DrawRecord* Drawn(SlotId renderer) const;
    const DrawRecord* Drawn(const Component& renderer) const;
    /// The particle system's entry in the last frame; null when it showed nothing.
    const ParticleDraw* Particles(SlotId system) const;
    const ParticleDraw* Particles(const Component& system) const;

private:
    FrameRecord last_;
    int framesDrawn_ = 0;
    size_t itemsCopied_ = 0;
};

}  // namespace qb
