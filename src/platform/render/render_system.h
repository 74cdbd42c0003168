#pragma once
// The engine's rendering: the back end frames are drawn with, the materials loaded so far, and
// who is on screen. Renderers, particle systems and cameras join when they are enabled on an active
// object and leave when disabled, deactivated or destroyed, so a frame never walks the scene.
//
// A renderer with a parent is drawn relative to it: the parent is the item's anchor, whose world
// matrix the frame carries once for all its renderers. A moving parent changes one anchor, not the
// items of everything it carries (a stack of bricks, a character's pieces). Each renderer's own
// matrix is made again only when its transform's LocalChangeCount() differs from the count it was
// made at, and an anchor's only when its ChangeCount() does, whoever moved them (game code, an
// animation, the physics step).
//
// The main camera is the first camera in the order cameras were enabled: a camera disabled and
// enabled again goes to the back of that order.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/model.h"
#include "platform/render/render_backend.h"

namespace qb {

class Camera;
class Environment;
class NullRenderBackend;
class ParticleSystem;
class Renderer;

/// The world matrix of a transform: its local poses multiplied down from the root.
Mat4 WorldMatrix(const Transform& t);

/// Indices listed once each, in the order first added; cleared for the next frame in the time it
/// took to list them.
class IndexList {
public:
    void Add(size_t i) {
        if (i >= marked_.size()) marked_.resize(i + 1);
        if (marked_[i]) return;
        marked_[i] = 1;
        list_.push_back(i);
    }
    void Clear() {
        for (size_t i : list_) marked_[i] = 0;
        list_.clear();
    }
    std::span<const size_t> Indices() const { return list_; }

private:
    std::vector<size_t> list_;
    std::vector<uint8_t> marked_;
};

class RenderSystem : public System {
public:
    static constexpr SystemSlot SLOT = SystemSlot::Render;
    SystemSlot Slot() const override { return SLOT; }
    /// Draws with `backend`; null: the null back end.
    RenderSystem(Engine& engine, std::unique_ptr<RenderBackend> backend);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    /// The engine's render system; every engine has one from the start, its back end the platform's.
    static RenderSystem& Of(Engine& engine);
    /// The same, or null while the engine is still being made or taken down.
    static RenderSystem* Find(Engine& engine);

    RenderBackend& Backend() { return *backend_; }
    /// The null back end's recording when that is the back end, else null.
    NullRenderBackend* Recorder();

    /// The material a resource path names, read once; null with the reason in `error` when the
    /// path names nothing or the file is malformed.
    MaterialPtr LoadMaterial(std::string_view path, std::string& error);
    /// The same, with one log line per failing path instead of the reason.
    MaterialPtr LoadMaterial(std::string_view path);
    /// The model a mesh name stands for (a built-in shape or a glTF resource), read once; null with
    /// the reason in `error` when it names nothing or the file is malformed.
    ModelPtr LoadModel(std::string_view name, std::string& error);
    /// The same, with one log line per failing name instead of the reason.
    ModelPtr LoadModel(std::string_view name);

    /// The first enabled camera on an active object, in the order cameras were enabled; null for none.
    Camera* MainCamera() const { return cameras_.empty() ? nullptr : cameras_.front(); }
    /// The first enabled environment on an active object, in the order they were enabled; null for none.
    Environment* ActiveEnvironment() const { return environments_.empty() ? nullptr : environments_.front(); }
    /// Renderers on screen now (enabled, on active objects).
    size_t RendererCount() const { return renderers_.size() - holes_; }

    /// Step 8: gives the back end this frame.
    void Render() override;
    /// A renderer's mesh or materials changed: its item is made again at the next frame.
    void NoteEdit(Renderer& r);

private:
    friend class Renderer;
    friend class ParticleSystem;
    friend class Camera;
    friend class Environment;

    struct RendererEntry {
        // Null for a renderer that left: its item is blank until the slots are closed up, once
        // half of them are empty (closing renumbers every item, so the back end copies them all).
        Renderer* renderer;
        uint64_t seenLocal = 0;
        Mat4 matrix;      // relative to the anchor, or in the world without one
        int anchor = -1;  // in anchors_
        // Posed by the animator above it: a skinned mesh, or a character's model (a crown worn on a
        // head), as the renderer was when it joined.
        bool posed = false;
    };
    struct MaterialEntry {
        MaterialPtr material;
        std::string error;
        bool reported = false;
    };
    struct ModelEntry {
        ModelPtr model;
        std::string error;
        bool reported = false;
    };

    void Add(Renderer& r);
    void Remove(Renderer& r);
    void Add(ParticleSystem& p);
    void Remove(ParticleSystem& p);
    void Add(Camera& c);
    void Remove(Camera& c);
    void Add(Environment& e);
    void Remove(Environment& e);
    void CloseHoles();
    /// Makes the entry's matrix and anchor from its transform as it stands.
    void Place(RendererEntry& e);
    /// The anchor for `parent`, joining it if it is new; Release when a renderer stops using it.
    int Anchor(Transform& parent);
    void Release(int anchor);
    bool BuildCamera(CameraView& view) const;

    Engine& engine_;
    std::unique_ptr<RenderBackend> backend_;
    std::map<std::string, MaterialEntry, std::less<>> materials_;  // failed paths are kept as null
    std::map<std::string, ModelEntry, std::less<>> models_;        // the same for models

    // Kept in the order they joined, so frames list them in a stable order.
    std::vector<RendererEntry> renderers_;
    size_t holes_ = 0;
    std::vector<ParticleSystem*> particleSystems_;
    std::vector<Camera*> cameras_;
    std::vector<Environment*> environments_;

    // One item per entry of renderers_, kept from frame to frame: a frame visits only the renderers
    // whose transforms the change journal lists, those edited and those new since the last.
    std::vector<DrawItem> items_;
    std::vector<AnimatorPose> poses_;  // of the posed items, in order
    std::vector<size_t> posedItems_;
    std::vector<size_t> posedSlots_;  // of the renderers that are posed, sorted
    std::vector<size_t> vacated_;     // slots whose renderer left since the last frame
    bool rebuild_ = true;             // every item is made again at the next frame (slots closed up)
    std::optional<ChangeJournal::Reader> changeReader_;
    std::unordered_map<const Transform*, std::vector<Renderer*>> onTransform_;
    std::vector<Renderer*> edited_;
    std::vector<Transform*> moved_;
    IndexList changed_;  // slots whose items changed this frame
    DrawItem MakeItem(RendererEntry& e);

    // The parents renderers are drawn relative to. A slot is found by its object's id (not its
    // transform's address, which a new object may take while a renderer still names a parent that
    // went), and freed slots are taken again.
    struct AnchorEntry {
        SlotId object;
        uint64_t seenChange = 0;
        size_t users = 0;
    };
    std::vector<AnchorEntry> anchors_;
    std::vector<Mat4> anchorMatrices_;  // by anchor
    std::vector<int> anchorOfObject_;   // by object slot index; -1 for none
    std::vector<size_t> freeAnchors_;
    IndexList changedAnchors_;
    int AnchorOf(const Transform& t) const;
    /// WorldMatrix of an anchor's transform, from its parent's anchor when that is up to date.
    Mat4 AnchorWorld(const Transform& t) const;

    // Reused every frame.
    std::vector<ParticleDraw> particles_;
    std::vector<ParticleBatch> particleBatches_;
    std::vector<size_t> particleBatchStarts_;
    CameraView cameraView_;
    EnvironmentView environmentView_;
};

}  // namespace qb
