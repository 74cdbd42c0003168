#pragma once
// The contract between the scene and whatever draws it. At frame step 8 the render system hands
// the back end one RenderFrame: the main camera, the scene's environment (sky, fog, light), every
// visible renderer with its pose and materials, and every particle system with particles
// to show. A renderer is visible while it is
// enabled on an active object; nothing else is culled here. The user interface is not part of the
// frame: a back end draws UiDrawList (platform/ui/layout.h) over it itself.
//
// Everything a frame points at (mesh names, material lists) stays valid only until Draw returns;
// a back end that keeps anything copies it. The engine picks the back end at start-up.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/anim/animator.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/render/mat4.h"
#include "platform/render/material.h"

namespace qb {

/// What the scene is seen through.
struct CameraView {
    SlotId camera;
    Mat4 world;              // the camera's pose
    Mat4 view;               // world to eye space: the inverse of the pose, scale ignored
    Mat4 projection;         // eye space to OpenGL clip space, for `aspect`
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    float aspect = 1;  // width / height of the screen
    Color background;
};

/// The sky, fog and light the scene is drawn in.
struct EnvironmentView {
    SlotId environment;
    Color sky;            // overhead
    Color fog;            // at the horizon, and what distant things fade into
    float fogStart = 25;  // metres from the camera
    float fogEnd = 90;
    Vec3 lightDirection;  // unit, the way the light travels
    Color lightColor;
    Color ambient;
};

enum class RendererKind { Mesh, SkinnedMesh };

/// One renderer to draw. Built-in meshes are named "Cube", "Quad" and "Capsule", each of unit
/// size centred on the origin; any other name is a model resource path. An item without a mesh
/// (and without a renderer: a renderer that left) draws nothing.
struct DrawItem {
    SlotId renderer;
    SlotId object;
    RendererKind kind = RendererKind::Mesh;
    std::string_view mesh;
    /// The renderer's pose: in the world, or relative to the frame's `anchors[anchor]` (its
    /// parent's pose, so a moving parent moves its renderers without their items changing).
    /// WorldOf puts the two together.
    Mat4 matrix;
    int anchor = -1;
    /// One per sub-mesh; an entry may be null (a path that named nothing), drawn as the back end's
    /// fallback.
    std::span<const MaterialPtr> materials;
    /// A posed renderer's pose, from the animator on its object or above it; null: the rest pose.
    const AnimatorPose* pose = nullptr;
    /// Drawn with every other pixel left out (Renderer::SetSeeThrough).
    bool seeThrough = false;
};

/// Particles born together (one burst or Emit call).
struct ParticleBatch {
    float age = 0;           // seconds of game time since they were born
    int count = 0;           // how many of them live
    uint32_t firstSeed = 0;  // the system's running count of particles before them: with the
                             // particle's index in the batch, a seed that stays the particle's
};

/// One particle system that has particles to show, or is emitting.
struct ParticleDraw {
    SlotId system;
    SlotId object;
    Mat4 world;
    MaterialPtr material;  // may be null
    bool playing = false;
    int particleCount = 0;  // particles alive now
    float playTime = 0;     // seconds of game time since Play, for a back end that animates them
    float lifetime = 5;     // every particle's lifetime
    std::span<const ParticleBatch> batches;  // the live particles, oldest first
};

struct RenderFrame {
    int frame = 0;
    double time = 0;                               // scaled game time
    const CameraView* camera = nullptr;            // null when no camera is on
    const EnvironmentView* environment = nullptr;  // null: the back end's defaults
    std::span<const DrawItem> items;
    std::span<const ParticleDraw> particles;
    /// For a back end that keeps a copy of the items: unless `itemsRebuilt`, the items are those of
    /// the frame before, in the same places, but for the ones at these indices (each once, in no
    /// particular order), which changed or are new at the end.
    bool itemsRebuilt = true;
    std::span<const size_t> changedItems;
    /// The world poses items are placed relative to. As with the items: unless `itemsRebuilt`,
    /// they are those of the frame before but for the ones at `changedAnchors` (each once).
    std::span<const Mat4> anchors;
    std::span<const size_t> changedAnchors;
};

/// The world matrix of a pose `matrix` relative to `anchors[anchor]` (-1: in the world already).
inline Mat4 WorldOf(std::span<const Mat4> anchors, int anchor, const Mat4& matrix) {
    return anchor >= 0 ? anchors[static_cast<size_t>(anchor)] * matrix : matrix;
}

/// An item's world matrix in its frame.
inline Mat4 WorldOf(std::span<const Mat4> anchors, const DrawItem& item) {
    return WorldOf(anchors, item.anchor, item.matrix);
}

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    /// Draws one frame; called once per engine frame, at step 8.
    virtual void Draw(const RenderFrame& frame) = 0;
};

}  // namespace qb
