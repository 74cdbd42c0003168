#include "platform/render/render_system.h"

#include <algorithm>
#include <utility>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/environment.h"
#include "platform/render/null_render_backend.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/scene/resources.h"

namespace qb {

// Recurses up to the root, with the parent's matrix on the left so that its scale and rotation
// apply to the child's offset: a child at local x 2 under an unrotated root at x 10 with scale 3
// ends at 10 + 3 * 2 = 16.
Mat4 WorldMatrix(const Transform& t) {
    Mat4 local = Mat4::FromTrs(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    return t.Parent() ? WorldMatrix(*t.Parent()) * local : local;
}

// A null back end is replaced here, so Backend() and Render can dereference backend_ without a
// check.
RenderSystem::RenderSystem(Engine& engine, std::unique_ptr<RenderBackend> backend)
    : engine_(engine), backend_(backend ? std::move(backend) : std::make_unique<NullRenderBackend>()) {}

RenderSystem::~RenderSystem() {
    // Components normally leave first; any left must not point at a system that is gone.
    for (RendererEntry& e : renderers_)
        if (e.renderer) e.renderer->renderSlot_ = -1;
    for (ParticleSystem* p : particleSystems_) p->inRenderSystem_ = false;
    if (changeReader_) engine_.Changes().Close(*changeReader_);
}

RenderSystem& RenderSystem::Of(Engine& engine) {
    // Dereferences without a check, so callers that may run while the engine is made or taken down
    // go through Find instead.
    return *engine.GetSystem<RenderSystem>();
}

RenderSystem* RenderSystem::Find(Engine& engine) {
    return engine.GetSystem<RenderSystem>();
}

NullRenderBackend* RenderSystem::Recorder() {
    return dynamic_cast<NullRenderBackend*>(backend_.get());
}

MaterialPtr RenderSystem::LoadMaterial(std::string_view path, std::string& error) {
    auto it = materials_.find(path);
    if (it == materials_.end()) {
        MaterialEntry entry;
        if (auto text = Resources::LoadText(path, {".json"})) {
            entry.material = Material::FromJson(std::string(path), *text, entry.error);
            if (!entry.material) entry.error = "material " + std::string(path) + ": " + entry.error;
        } else {
            entry.error = "no material named '" + std::string(path) + "'";
        }
        // Failures are stored too, with a null material and the reason, so a bad path is not read
        // again on the next request.
        it = materials_.emplace(std::string(path), std::move(entry)).first;
    }
    error = it->second.error;
    return it->second.material;
}

MaterialPtr RenderSystem::LoadMaterial(std::string_view path) {
    std::string error;
    MaterialPtr m = LoadMaterial(path, error);
    if (!m) {
        // The call above has just found or added an entry for this path, so find cannot miss. The
        // exchange returns the old flag: false at the first failure, which logs, and true
        // afterwards.
        MaterialEntry& entry = materials_.find(path)->second;
        if (!std::exchange(entry.reported, true)) Log::Error(error);
    }
    return m;
}

ModelPtr RenderSystem::LoadModel(std::string_view name, std::string& error) {
    // Built-in shapes return before the cache is reached, so a stale reason in the caller's string
    // has to be cleared here. They also win over a resource of the same name.
    error.clear();
    if (ModelPtr builtIn = Model::BuiltIn(name)) return builtIn;
    auto it = models_.find(name);
    if (it == models_.end()) {
        ModelEntry entry;
        if (auto text = Resources::LoadText(name, {".gltf"})) {
            entry.model = Model::FromGltf(std::string(name), *text, entry.error);
            if (!entry.model) entry.error = "model " + std::string(name) + ": " + entry.error;
        } else {
            entry.error = "no model named '" + std::string(name) + "'";
        }
        it = models_.emplace(std::string(name), std::move(entry)).first;
    }
    error = it->second.error;
    return it->second.model;
}

ModelPtr RenderSystem::LoadModel(std::string_view name) {
    std::string error;
    ModelPtr m = LoadModel(name, error);
    if (!m) {
        // Only a cache lookup can have given null, since a built-in returns its model, so the
        // entry exists.
        ModelEntry& entry = models_.find(name)->second;
        if (!std::exchange(entry.reported, true)) Log::Error(error);
    }
    return m;
}

// --- Registration ------------------------------------------------------------------------------

void RenderSystem::Add(Renderer& r) {
    if (r.renderSlot_ >= 0) return;
    if (!changeReader_) changeReader_ = engine_.Changes().Open();
    r.renderSlot_ = static_cast<int>(renderers_.size());
    const bool posed =
        r.Kind() == RendererKind::SkinnedMesh || r.mesh.Get().starts_with("Models/Characters/");
    if (posed) posedSlots_.push_back(renderers_.size());
    renderers_.push_back({&r, 0, {}, -1, posed});
    std::vector<Renderer*>& here = onTransform_[&r.GetTransform()];
    if (here.empty()) r.GetTransform().FollowLocal();
    here.push_back(&r);
}

void RenderSystem::Remove(Renderer& r) {
    if (r.renderSlot_ < 0) return;
    const auto slot = static_cast<size_t>(r.renderSlot_);
    renderers_[slot].renderer = nullptr;
    Release(std::exchange(renderers_[slot].anchor, -1));
    ++holes_;
    vacated_.push_back(slot);
    if (renderers_[slot].posed)
        posedSlots_.erase(std::lower_bound(posedSlots_.begin(), posedSlots_.end(), slot));
    r.renderSlot_ = -1;
    if (auto it = onTransform_.find(&r.GetTransform()); it != onTransform_.end()) {
        std::erase(it->second, &r);
        if (it->second.empty()) {
            r.GetTransform().UnfollowLocal();
            onTransform_.erase(it);
        }
    }
    std::erase(edited_, &r);
}

void RenderSystem::NoteEdit(Renderer& r) {
    if (r.renderSlot_ >= 0 && std::find(edited_.begin(), edited_.end(), &r) == edited_.end())
        edited_.push_back(&r);
}

void RenderSystem::Add(ParticleSystem& p) {
    if (p.inRenderSystem_) return;
    p.inRenderSystem_ = true;
    particleSystems_.push_back(&p);
}

void RenderSystem::Remove(ParticleSystem& p) {
    if (!p.inRenderSystem_) return;
    p.inRenderSystem_ = false;
    // Erasing at once is fine here because a particle system remembers only a flag, not its index.
    std::erase(particleSystems_, &p);
}

void RenderSystem::Add(Camera& c) {
    // Cameras carry no registration mark, so the list itself is searched to keep each one in it
    // once.
    if (std::find(cameras_.begin(), cameras_.end(), &c) == cameras_.end()) cameras_.push_back(&c);
}

void RenderSystem::Remove(Camera& c) {
    std::erase(cameras_, &c);
}

void RenderSystem::Add(Environment& e) {
    if (std::find(environments_.begin(), environments_.end(), &e) == environments_.end())
        environments_.push_back(&e);
}

void RenderSystem::Remove(Environment& e) {
    std::erase(environments_, &e);
}

void RenderSystem::CloseHoles() {
    size_t w = 0;
    posedSlots_.clear();
    for (size_t i = 0; i < renderers_.size(); ++i) {
        if (!renderers_[i].renderer) continue;
        if (w != i) renderers_[w] = renderers_[i];
        renderers_[w].renderer->renderSlot_ = static_cast<int>(w);
        if (renderers_[w].posed) posedSlots_.push_back(w);
        ++w;
    }
    renderers_.resize(w);
    holes_ = 0;
    vacated_.clear();
    rebuild_ = true;
}

// --- The frame ---------------------------------------------------------------------------------

bool RenderSystem::BuildCamera(CameraView& v) const {
    const Camera* c = MainCamera();
    if (!c) return false;
    const Resolution res = engine_.GetDevice().CurrentResolution();
    const Device& device = engine_.GetDevice();
    // Each side falls back to the device's screen size by itself when the current resolution has
    // no positive value for it.
    const int w = res.width > 0 ? res.width : device.ScreenWidth();
    const int h = res.height > 0 ? res.height : device.ScreenHeight();
    v.camera = c->Id();
    v.world = c->WorldMatrix();
    v.view = c->ViewMatrix();
    // Without a usable size the aspect is 1, which avoids dividing by zero; 1920 by 1080 gives
    // about 1.78.
    v.aspect = w > 0 && h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    v.projection = c->ProjectionMatrix(v.aspect);
    v.fieldOfView = c->fieldOfView;
    v.nearClip = c->nearClip;
    v.farClip = c->farClip;
    v.background = c->background;
    return true;
}

int RenderSystem::AnchorOf(const Transform& t) const {
    const SlotId id = t.GetGameObject().Id();
    if (id.index >= anchorOfObject_.size()) return -1;
    const int k = anchorOfObject_[id.index];
    return k >= 0 && anchors_[static_cast<size_t>(k)].object == id ? k : -1;
}

int RenderSystem::Anchor(Transform& parent) {
    int k = AnchorOf(parent);
    if (k < 0) {
        if (freeAnchors_.empty()) {
            k = static_cast<int>(anchors_.size());
            anchors_.emplace_back();
            anchorMatrices_.emplace_back();
        } else {
            k = static_cast<int>(freeAnchors_.back());
            freeAnchors_.pop_back();
        }
        const SlotId id = parent.GetGameObject().Id();
        if (id.index >= anchorOfObject_.size()) anchorOfObject_.resize(id.index + 1, -1);
        anchorOfObject_[id.index] = k;
        anchors_[static_cast<size_t>(k)] = {id, parent.ChangeCount(), 0};
        anchorMatrices_[static_cast<size_t>(k)] = AnchorWorld(parent);
        parent.Follow();
        changedAnchors_.Add(static_cast<size_t>(k));
    }
    ++anchors_[static_cast<size_t>(k)].users;
    return k;
}

Mat4 RenderSystem::AnchorWorld(const Transform& t) const {
    // A parent that is an anchor made at its present count already holds the walk above: the same
    // product, bit for bit (a character's model hangs three levels down from what moves it).
    if (const Transform* p = t.Parent()) {
        const int j = AnchorOf(*p);
        if (j >= 0 && anchors_[static_cast<size_t>(j)].seenChange == p->ChangeCount())
            return anchorMatrices_[static_cast<size_t>(j)] *
                   Mat4::FromTrs(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    }
    return WorldMatrix(t);
}

void RenderSystem::Release(int anchor) {
    if (anchor < 0) return;
    AnchorEntry& a = anchors_[static_cast<size_t>(anchor)];
    if (--a.users > 0) return;
    // A parent that is gone follows nothing any more.
    if (GameObject* o = engine_.GetObject(a.object)) o->GetTransform().Unfollow();
    if (anchorOfObject_[a.object.index] == anchor) anchorOfObject_[a.object.index] = -1;
    a.object = {};
    freeAnchors_.push_back(static_cast<size_t>(anchor));
}

void RenderSystem::Place(RendererEntry& e) {
    Transform& t = e.renderer->GetTransform();
    // The new anchor is taken before the old one goes, so one that stays is not made again.
    const int anchor = t.Parent() ? Anchor(*t.Parent()) : -1;
    Release(e.anchor);
    e.anchor = anchor;
    e.matrix = Mat4::FromTrs(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    e.seenLocal = t.LocalChangeCount();
}

DrawItem RenderSystem::MakeItem(RendererEntry& e) {
    // A slot whose renderer left draws nothing (no mesh).
    if (!e.renderer) return {};
    if (e.renderer->GetTransform().LocalChangeCount() != e.seenLocal) Place(e);
    return {e.renderer->Id(),
            e.renderer->GetGameObject().Id(),
            e.renderer->Kind(),
            e.renderer->mesh.Get(),
            e.matrix,
            e.anchor,
            e.renderer->Materials(),
            nullptr,
            e.renderer->SeeThrough()};
}

void RenderSystem::Render() {
    // A renderer leaving blanks its item; only when half the slots are blank are they closed up.
    if (holes_ > 0 && holes_ * 2 >= renderers_.size()) CloseHoles();

    moved_.clear();
    if (changeReader_) engine_.Changes().Read(*changeReader_, moved_);
    changed_.Clear();
    changedAnchors_.Clear();
    for (const Transform* t : moved_) {
        const int k = AnchorOf(*t);
        if (k < 0) continue;
        AnchorEntry& a = anchors_[static_cast<size_t>(k)];
        if (t->ChangeCount() == a.seenChange) continue;
        a.seenChange = t->ChangeCount();
        anchorMatrices_[static_cast<size_t>(k)] = AnchorWorld(*t);
        changedAnchors_.Add(static_cast<size_t>(k));
    }
    // When most of the scene moved, one walk over every renderer is cheaper than the look-ups.
    if (moved_.size() * 2 > renderers_.size()) rebuild_ = true;
    const bool rebuilt = rebuild_;
    if (rebuild_) {
        items_.clear();
        for (RendererEntry& e : renderers_) items_.push_back(MakeItem(e));
        rebuild_ = false;
    } else {
        // Renderers that joined since the last frame are at the end.
        for (size_t i = items_.size(); i < renderers_.size(); ++i) {
            items_.push_back(MakeItem(renderers_[i]));
            changed_.Add(i);
        }
        for (const Transform* t : moved_) {
            auto it = onTransform_.find(t);
            if (it == onTransform_.end()) continue;
            for (Renderer* r : it->second) {
                RendererEntry& e = renderers_[static_cast<size_t>(r->renderSlot_)];
                if (t->LocalChangeCount() == e.seenLocal) continue;
                Place(e);
                DrawItem& item = items_[static_cast<size_t>(r->renderSlot_)];
                item.matrix = e.matrix;
                item.anchor = e.anchor;
                changed_.Add(static_cast<size_t>(r->renderSlot_));
            }
        }
        for (size_t slot : vacated_) {
            items_[slot] = {};
            changed_.Add(slot);
        }
        for (Renderer* r : edited_) {
            items_[static_cast<size_t>(r->renderSlot_)] =
                MakeItem(renderers_[static_cast<size_t>(r->renderSlot_)]);
            changed_.Add(static_cast<size_t>(r->renderSlot_));
        }
    }
    edited_.clear();
    vacated_.clear();

    // Posed items move every frame without their transforms: each is drawn anew with this frame's
    // pose. The poses are all in place before the pointers are taken, so none moves under the back end.
    poses_.clear();
    posedItems_.clear();
    for (size_t i : posedSlots_) {
        RendererEntry& e = renderers_[i];
        // Left from the last frame, the pointer would name a pose that is gone.
        items_[i].pose = nullptr;
        if (const Animator* a = e.renderer->GetGameObject().GetComponentInParent<Animator>()) {
            poses_.push_back(a->Pose());
            posedItems_.push_back(i);
        }
    }
    for (size_t k = 0; k < posedItems_.size(); ++k) items_[posedItems_[k]].pose = &poses_[k];
    if (!rebuilt && !posedItems_.empty()) {
        for (size_t i : posedItems_) changed_.Add(i);
    }

    particles_.clear();
    particleBatches_.clear();
    particleBatchStarts_.clear();
    for (ParticleSystem* p : particleSystems_) {
        const bool playing = p->IsPlaying();
        const int count = p->ParticleCount();
        if (!playing && count == 0) continue;
        particleBatchStarts_.push_back(particleBatches_.size());
        const double now = p->Now();
        for (const ParticleSystem::Batch& b : p->batches_)
            if (b.birth <= now && now < b.birth + p->startLifetime)
                particleBatches_.push_back({static_cast<float>(now - b.birth), b.count, b.firstSeed});
        particles_.push_back({p->Id(),
                              p->GetGameObject().Id(),
                              WorldMatrix(p->GetTransform()),
                              p->GetMaterial(),
                              playing,
                              count,
                              p->PlayTime(),
                              p->startLifetime,
                              {}});
    }
    // The batches are all in place now, so the spans cannot move under the back end.
    for (size_t i = 0; i < particles_.size(); ++i) {
        const size_t end = i + 1 < particles_.size() ? particleBatchStarts_[i + 1] : particleBatches_.size();
        particles_[i].batches = std::span<const ParticleBatch>(particleBatches_)
                                    .subspan(particleBatchStarts_[i], end - particleBatchStarts_[i]);
    }

    const TimeState& time = engine_.GetTime();
    RenderFrame frame;
    frame.frame = time.frameCount;
    frame.time = time.time;
    frame.camera = BuildCamera(cameraView_) ? &cameraView_ : nullptr;
    frame.environment = nullptr;
    if (const Environment* env = ActiveEnvironment()) {
        environmentView_ = {env->Id(),       env->sky,    env->fog,
                            env->fogStart,   env->fogEnd, env->LightDirection(),
                            env->lightColor, env->ambient};
        frame.environment = &environmentView_;
    }
    frame.items = items_;
    frame.itemsRebuilt = rebuilt;
    frame.changedItems = changed_.Indices();
    frame.anchors = anchorMatrices_;
    frame.changedAnchors = changedAnchors_.Indices();
    frame.particles = particles_;
    backend_->Draw(frame);
}

}  // namespace qb
