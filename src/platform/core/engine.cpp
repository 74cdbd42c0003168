#include "platform/core/engine.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <unordered_map>
#include <utility>

#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/log.h"
#include "platform/core/ref_copies.h"
#include "platform/device/file_store.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_system.h"
#include "platform/scene/scene_file.h"
#include "platform/sdk/services.h"
#include "platform/ui/event_system.h"

namespace qb {

namespace {
// The engine that handle lookups and the static accessors reach. Engines nest: the constructor
// saves the one before it and the destructor puts it back.
Engine* current = nullptr;

// Follows the link to the running executable, so the result does not depend on the working
// directory: /opt/game/app gives /opt/game/resources. If the link cannot be read, the relative
// path is used.
std::filesystem::path DefaultResourceDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "resources";
    return exe.parent_path() / "resources";
}

// Appends parents before their children. DestroyNow relies on that order when it deletes in
// reverse. The pointers are raw, so callers that run hooks which may destroy objects collect ids
// from them first.
void CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (Transform* c : root.GetTransform().Children()) CollectSubtree(c->GetGameObject(), out);
}
}  // namespace

namespace detail {
// Without a running engine each id resolves to null, so handles can still be asked after the last
// engine has gone.
GameObject* LookupObject(SlotId id) {
    return current ? current->objects_.Get(id) : nullptr;
}
Component* LookupComponent(SlotId id) {
    return current ? current->components_.Get(id) : nullptr;
}
}  // namespace detail

Engine::Engine(EngineConfig config)
    : previous_(current),
      platformName_(config.platform.name),
      device_(config.device, std::move(config.platform.openUrl), std::move(config.platform.vibrate)),
      resourceDir_(config.resourceDir.empty() ? DefaultResourceDir() : config.resourceDir),
      documents_(std::make_unique<scene::DocumentCache>()) {
    resourceRoots_.push_back(resourceDir_);
    device_.SetKeepScreenOnHandler(std::move(config.platform.keepScreenOn));
    if (config.platform.flushStorage) FileStore::SetStorageFlush(std::move(config.platform.flushStorage));
    current = this;
    MakeSystems(config.platform);
}

void Engine::MakeSystems(Platform& platform) {
    inputSource_ = platform.input ? platform.input() : std::make_unique<ScriptedInput>();
    // In frame order: services' events (1), physics (5), pointer events before components (6),
    // sound, then whatever the platform adds (8).
    AddSystem(platform.services ? platform.services(*this) : std::make_unique<Services>(*this));
    AddSystem(std::make_unique<PhysicsWorld>(*this));
    AddSystem(std::make_unique<EventSystem>(*this));
    AddSystem(std::make_unique<AudioSystem>(
        *this, platform.audio ? platform.audio() : std::make_unique<NullAudioBackend>()));
    AddSystem(std::make_unique<RenderSystem>(*this, platform.render ? platform.render() : nullptr));
    for (auto& make : platform.systems) AddSystem(make(*this));
}

Engine::~Engine() {
    // Hooks of dying components may still reach the engine through the static accessors.
    Engine* outer = current;
    current = this;
    while (!roots_.empty()) DestroyRoots(std::exchange(roots_, {}));
    AbortStaging();
    // Each system leaves its slot before it goes, so none reaches one already gone.
    for (auto& s : systems_) {
        if (s->Slot() != SystemSlot::None && slots_[static_cast<int>(s->Slot())] == s.get())
            slots_[static_cast<int>(s->Slot())] = nullptr;
        s.reset();
    }
    systems_.clear();
    current = outer == this ? previous_ : outer;
}

Engine& Engine::Current() {
    assert(current && "no engine is running");
    return *current;
}

Engine* Engine::TryCurrent() {
    return current;
}

// --- Frame -----------------------------------------------------------------------------------

void Engine::Post(std::function<void()> fn) {
    events_.Call(std::move(fn));
}

void Engine::Frame(float rawDeltaTime) {
    // 1. Functions and events posted since the last frame, in the order they were posted.
    events_.Deliver();

    // 2. Input.
    if (inputSource_) inputSource_->Sample(input_);

    // 3. Time.
    float raw = std::clamp(rawDeltaTime, 0.0f, Time::maximumDeltaTime);
    // A negative delta counts as 0 and a long stall is cut to the maximum, for unscaled time too.
    // With raw 0.016 and a scale of 0.5, time moves on by 0.008 and unscaledTime by 0.016.
    ++time_.frameCount;
    time_.unscaledDeltaTime = raw;
    time_.deltaTime = raw * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += raw;

    // 4. Start.
    RunStarts();
    FlushDestroys();

    // 5. Fixed steps; the tolerance keeps rounding from dropping a step that is due.
    time_.fixedAccumulator += time_.deltaTime;
    // What is left over carries into the next frame. If the step were 0.02, a delta of 0.05 would
    // run two steps and keep 0.01. Destroys are flushed after each step, so the next one does not
    // meet objects already due to go.
    while (time_.fixedAccumulator >= Time::fixedDeltaTime - 1e-6) {
        time_.fixedAccumulator -= Time::fixedDeltaTime;
        ForEachSystem([](System& s) { s.FixedStep(Time::fixedDeltaTime); });
        FlushDestroys();
    }

    // 6. Update: systems first, so components see this frame's pointer events.
    ForEachSystem([](System& s) { s.Update(); });
    RunUpdates();
    FlushDestroys();

    // 7. Sequences, then delayed calls.
    scheduler_.Tick(time_);
    FlushDestroys();

    // 8. Rendering.
    ForEachSystem([](System& s) { s.Render(); });

    // 9. A requested scene load.
    if (!pendingScene_.empty()) {
        // The request is cleared before loading, so a LoadScene call from a hook of the new scene
        // is kept for the next frame, and a failed load is not retried.
        std::string name = std::exchange(pendingScene_, {});
        LoadSceneNow(name);
    }
}

void Engine::SendApplicationPause(bool paused) {
    // Ids are gathered first because a pause hook may destroy components or change the hierarchy.
    // Staged trees are not in roots_ and hear nothing.
    std::vector<SlotId> ids;
    for (GameObject* root : roots_) {
        std::vector<GameObject*> objects;
        CollectSubtree(*root, objects);
        for (GameObject* o : objects)
            if (o->ActiveInHierarchy())
                for (auto& c : o->Components()) ids.push_back(c->Id());
    }
    for (SlotId id : ids)
        if (Component* c = components_.Get(id); c && c->IsEnabled()) c->OnApplicationPause(paused);
}

void Engine::RunStarts() {
    if (pendingStart_.empty()) return;
    std::vector<SlotId> list;
    // Swapping leaves an empty queue, so components woken by a Start wait for the next frame.
    list.swap(pendingStart_);
    for (SlotId id : list) {
        Component* c = components_.Get(id);
        // A component disabled since it was queued is queued again when it is enabled; one whose object
        // is already being destroyed (a duplicate removing itself in Awake) never starts.
        if (!c || c->started_ || !c->onEnableCalled_ || c->object_->pendingDestroy_) continue;
        // Set before the call, so a Start that disables and re-enables its own component does not
        // queue it again. It also makes duplicate ids in the list harmless.
        c->started_ = true;
        c->Start();
    }
}

void Engine::RunUpdates() {
    // Components added during the loop are appended and, not yet started, are skipped.
    const size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) {
        // Read by index, since an Update may add components and make the vector reallocate. Null
        // marks a component released since the last compaction.
        Component* c = updateList_[i];
        if (c && c->started_ && c->onEnableCalled_) c->Update();
    }
    if (updateHoles_ == 0) return;
    size_t w = 0;
    // Closes the holes only after the loop, when no index is in use. [A, null, C] becomes [A, C],
    // and C's updateSlot_ changes from 2 to 1; ReleaseComponent depends on that slot being right.
    for (Component* c : updateList_) {
        if (!c) continue;
        c->updateSlot_ = static_cast<int>(w);
        updateList_[w++] = c;
    }
    updateList_.resize(w);
    updateHoles_ = 0;
}

// --- Objects ---------------------------------------------------------------------------------

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
    // The engine owns the object through this raw pointer until DestroyNow deletes it.
    auto* o = new GameObject(*this, std::move(name));
    o->id_ = objects_.Add(o);
    ++objectCount_;
    o->staged_ = staging_;
    if (parent) {
        o->transform_.parent_ = parent;
        parent->children_.push_back(&o->transform_);
    } else if (!staging_) {
        // Staged trees stay out of roots_, so Find cannot see them before the commit.
        roots_.push_back(o);
    }
    // The tops of staged trees are what a commit wakes or an abort removes.
    if (staging_ && (!parent || !parent->owner_->staged_)) staged_.push_back(o);
    o->UpdateActiveInHierarchy();
    return *o;
}

void Engine::Register(GameObject& /*object*/, Component& c) {
    c.id_ = components_.Add(&c);
    // Only types that override Update take a slot. The slot index lets ReleaseComponent remove the
    // component without a search.
    if (c.type_->updates) {
        c.updateSlot_ = static_cast<int>(updateList_.size());
        updateList_.push_back(&c);
    }
}

// Can be called repeatedly: the flags let Awake run once in a lifetime and OnEnable once per
// enabled period. Each flag is set before its hook, so a nested call does not run the hook twice.
// Awake runs even for a disabled component, as long as its object is active.
void Engine::Activate(Component& c) {
    GameObject& o = *c.object_;
    if (o.staged_ || o.pendingDestroy_ || !o.activeInHierarchy_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    // Tested afresh because Awake may have disabled the component or deactivated its object.
    if (c.enabled_ && o.activeInHierarchy_ && !c.onEnableCalled_) {
        c.onEnableCalled_ = true;
        c.OnEnable();
    }
    if (c.onEnableCalled_ && !c.started_) pendingStart_.push_back(c.id_);
}

void Engine::Deactivate(Component& c) {
    // Pairs each OnDisable with an earlier OnEnable. started_ is left alone, so enabling again
    // does not repeat Start.
    if (!c.onEnableCalled_) return;
    c.onEnableCalled_ = false;
    c.OnDisable();
}

void Engine::RefreshSubtree(GameObject& root) {
    // Hooks may change the hierarchy, so walk a snapshot of ids.
    std::vector<GameObject*> objects;
    CollectSubtree(root, objects);
    std::vector<SlotId> ids;
    for (GameObject* o : objects)
        for (auto& c : o->components_) ids.push_back(c->id_);
    for (SlotId id : ids) {
        Component* c = components_.Get(id);
        if (!c) continue;
        // Read at this moment, not when the ids were taken, as an earlier hook may have switched
        // the object on or off. Callers must have updated activeInHierarchy_ beforehand.
        if (c->object_->activeInHierarchy_) {
            Activate(*c);
        } else {
            Deactivate(*c);
        }
    }
}

GameObject& Engine::CloneTree(const GameObject& original, Transform* parent, CloneMap& map) {
    // Expects staging to be on, as Instantiate arranges; otherwise copies could wake while their
    // references still point into the original.
    GameObject& copy = CreateObject(original.name_, parent);
    copy.activeSelf_ = original.activeSelf_;
    copy.transform_.localPosition_ = original.transform_.localPosition_;
    copy.transform_.localRotation_ = original.transform_.localRotation_;
    copy.transform_.localScale_ = original.transform_.localScale_;
    copy.UpdateActiveInHierarchy();
    map.objects.emplace_back(original.id_, copy.id_);
    for (auto& c : original.components_) {
        if (!c->type_->clone) {
            // The rest of the tree is still copied. References to the skipped component find no
            // entry in the map and keep pointing at the original.
            Log::Error("cannot copy a component of type " + c->type_->name + " on " + original.Path());
            continue;
        }
        auto clone = c->type_->clone(*c);
        Component& ref = *clone;
        copy.Attach(std::move(clone), *c->type_);
        map.components.emplace_back(c->id_, ref.id_);
    }
    for (Transform* child : original.transform_.children_)
        CloneTree(child->GetGameObject(), &copy.transform_, map);
    return copy;
}

GameObject& Engine::Instantiate(const GameObject& original, Transform* parent) {
    bool wasStaging = staging_;
    staging_ = true;  // nothing wakes before the copy's references are re-pointed
    CloneMap map;
    detail::RefCopies refs;
    // Cloned without the parent at first: if the parent lies inside the original, the walk over
    // its children would otherwise meet the growing copy.
    GameObject& copy = CloneTree(original, nullptr, map);
    refs.Close();
    staging_ = wasStaging;
    copy.name_ += "(Clone)";

    // Objects and components have separate id spaces, so each gets its own map.
    auto key = [](SlotId id) { return (uint64_t{id.index} << 32) | id.generation; };
    // Keys hold the index in the upper 32 bits and the generation in the lower, so a reused slot
    // does not match an older id.
    std::unordered_map<uint64_t, SlotId> objectMap, componentMap;
    for (auto& [from, to] : map.objects) objectMap[key(from)] = to;
    for (auto& [from, to] : map.components) componentMap[key(from)] = to;
    auto remap = [&](const std::unordered_map<uint64_t, SlotId>& m, SlotId id) {
        auto it = m.find(key(id));
        return it == m.end() ? id : it->second;
    };
    // Every reference the copies made, whether or not their type declares it as a field.
    for (RefBase* r : refs.live) {
        // References within the tree move to the copy, while those to anything outside it are not
        // in the map and stay as they are.
        r->object = remap(objectMap, r->object);
        if (!r->component.IsNull()) r->component = remap(componentMap, r->component);
    }

    std::vector<GameObject*> subtree;
    CollectSubtree(copy, subtree);
    if (parent) copy.transform_.SetParent(parent, false);
    // Inside an outer staging the copy stays asleep until that commit. Otherwise it leaves
    // staged_, takes its active state from its new parent and wakes here, so Awake and OnEnable
    // have run on return while Start waits for RunStarts.
    if (!wasStaging) {
        for (GameObject* o : subtree) o->staged_ = false;
        std::erase(staged_, &copy);
        if (!parent) roots_.push_back(&copy);
        copy.UpdateActiveInHierarchy();
        RefreshSubtree(copy);
    }
    return copy;
}

void Engine::Destroy(GameObject& object, float delay) {
    // Marked at once, so Find skips the object and its components neither wake nor start, though
    // it lives until the next flush. A delayed destroy leaves it fully usable until then.
    if (delay <= 0) object.pendingDestroy_ = true;
    // Due in scaled time: a delay of 2 asked for at time 10 falls due at 12, and never while the
    // time scale is 0.
    pendingDestroy_.push_back({object.id_, time_.time + std::max(delay, 0.0f)});
}

void Engine::Destroy(Component& component) {
    pendingComponentDestroy_.push_back(component.id_);
}

void Engine::DestroyImmediate(GameObject& object) {
    DestroyNow(object);
}

void Engine::KeepAlive(GameObject& object) {
    // Only whole trees survive a load: keep the root of the given object.
    object.transform_.Root().GetGameObject().keepAlive_ = true;
}

void Engine::FlushDestroys() {
    // Component removals asked for by the object destroys further down wait for the next flush.
    while (!pendingComponentDestroy_.empty()) {
        std::vector<SlotId> list;
        list.swap(pendingComponentDestroy_);
        for (SlotId id : list)
            if (Component* c = components_.Get(id)) DestroyComponentNow(*c);
    }
    // One pass takes out every due entry, in the order they were asked for; hooks of the destroyed
    // may ask for more, which the next pass finds.
    std::vector<SlotId> due;
    while (!pendingDestroy_.empty()) {
        due.clear();
        size_t kept = 0;
        for (size_t i = 0; i < pendingDestroy_.size(); ++i) {
            // Compacts in place. At time 6, entries due at 5, 9 and 5 give two ids to destroy, and
            // the middle one moves to index 0.
            if (pendingDestroy_[i].due > time_.time) {
                pendingDestroy_[kept++] = pendingDestroy_[i];
            } else {
                due.push_back(pendingDestroy_[i].object);
            }
        }
        pendingDestroy_.resize(kept);
        // Only entries for later remain; without this the loop would not end.
        if (due.empty()) break;
        for (SlotId id : due)
            if (GameObject* o = objects_.Get(id)) DestroyNow(*o);
    }
}

void Engine::ReleaseComponent(Component& c) {
    scheduler_.DropOwnedBy(c.id_, c.liveSequences_ > 0);
    if (c.updateSlot_ >= 0) {
        // Leaves a hole instead of erasing, because RunUpdates may be walking this list by index.
        updateList_[c.updateSlot_] = nullptr;
        ++updateHoles_;
        c.updateSlot_ = -1;
    }
    components_.Remove(c.id_);
}

void Engine::DestroyComponentNow(Component& c) {
    // Hooks run while the id still resolves. Erasing the owning pointer comes last and frees the
    // component, so c must not be touched afterwards.
    Deactivate(c);
    if (c.awoken_) c.OnDestroy();
    ReleaseComponent(c);
    auto& list = c.object_->components_;
    std::erase_if(list, [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
}

void Engine::DestroyNow(GameObject& object, bool listed) {
    std::vector<GameObject*> objects;
    CollectSubtree(object, objects);
    // Marking the whole subtree first keeps Activate from waking anything in it again. Then every
    // OnDisable runs before the first OnDestroy, and ids are released only after both, so hooks
    // can still look up their neighbours.
    for (GameObject* o : objects) o->pendingDestroy_ = true;
    for (GameObject* o : objects)
        for (auto& c : o->components_) Deactivate(*c);
    for (GameObject* o : objects)
        for (auto& c : o->components_)
            if (c->awoken_) c->OnDestroy();
    for (GameObject* o : objects)
        for (auto& c : o->components_) ReleaseComponent(*c);

    if (Transform* p = object.transform_.parent_) {
        p->RemoveChild(&object.transform_);
    } else if (listed && !object.staged_) {
        std::erase(roots_, &object);
    }
    if (listed && object.staged_) std::erase(staged_, &object);
    for (GameObject* o : objects) {
        objects_.Remove(o->id_);
        --objectCount_;
    }
    // Children are deleted before their parents.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) delete *it;
}

void Engine::DestroyRoots(std::vector<GameObject*> tops) {
    // Already out of their list: each destroy is linear in its own subtree, not in the scene.
    std::vector<SlotId> ids;
    ids.reserve(tops.size());
    for (GameObject* o : tops) ids.push_back(o->id_);
    // Last root first. Ids are looked up each time because a hook of one root may already have
    // destroyed another.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        if (GameObject* o = objects_.Get(*it)) DestroyNow(*o, /*listed=*/false);
}

GameObject* Engine::Find(std::string_view nameOrPath) const {
    bool anchored = !nameOrPath.empty() && nameOrPath.front() == '/';
    if (anchored) nameOrPath.remove_prefix(1);
    size_t slash = nameOrPath.find('/');
    // "/A/B/C" is anchored, with first "A" and rest "B/C". A trailing slash leaves rest empty, so
    // "A/" finds A itself.
    std::string_view first = nameOrPath.substr(0, slash);
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);

    // Depth-first over active objects; a path may start at any object, or at a root when anchored.
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // An inactive object hides its whole subtree from the search.
        if (!o->ActiveInHierarchy() || o->pendingDestroy_) continue;
        if (o->Name() == first) {
            if (rest.empty()) return o;
            // When the rest of the path is not found here, the search goes on, as another object
            // may have the same first name.
            if (Transform* t = o->GetTransform().Find(rest)) return &t->GetGameObject();
        }
        if (anchored) continue;
        const auto& children = o->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(&(*it)->GetGameObject());
    }
    return nullptr;
}

// --- Scenes ----------------------------------------------------------------------------------

void Engine::LoadScene(std::string name) {
    // Only recorded; Frame loads it at its end. The last request in a frame wins, and an empty
    // name requests nothing.
    pendingScene_ = std::move(name);
}

std::filesystem::path Engine::ScenePath(const std::string& name) const {
    // The first root that has the file wins, with resourceDir_ at the head of the list. If none
    // has it, the default path is returned, so the load fails on a definite file name.
    for (const auto& dir : resourceRoots_) {
        auto file = dir / "Scenes" / (name + ".json");
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) return file;
    }
    return resourceDir_ / "Scenes" / (name + ".json");
}

bool Engine::LoadSceneNow(const std::string& name, std::string* error) {
    return LoadSceneFile(ScenePath(name), name, error);
}

bool Engine::LoadSceneFile(const std::filesystem::path& file, const std::string& name, std::string* error) {
    std::string message;
    BeginStaging();
    bool ok = scene::BuildScene(*this, file, message);
    if (!ok) {
        AbortStaging();
        Log::Error(message);
        if (error) *error = message;
        return false;
    }
    UnloadScene();
    activeScene_ = name;
    ++scenesLoaded_;
    // Time owed to the old scene's physics is not the new one's: a level plays the same however it
    // was reached.
    time_.fixedAccumulator = 0;
    CommitStaging();
    return true;
}

void Engine::UnloadScene() {
    std::vector<GameObject*> doomed, kept;
    for (GameObject* root : roots_) (root->keepAlive_ ? kept : doomed).push_back(root);
    // Kept roots retain their order. The list is replaced before any hook runs, so roots created
    // by dying components are added to it and survive.
    roots_ = std::move(kept);
    DestroyRoots(std::move(doomed));
    std::erase_if(pendingDestroy_,
                  [&](const PendingDestroy& p) { return objects_.Get(p.object) == nullptr; });
}

void Engine::BeginStaging() {
    staging_ = true;
}

std::vector<GameObject*> Engine::CommitStaging() {
    // Switched off first, so objects created by the hooks below are ordinary ones.
    staging_ = false;
    std::vector<GameObject*> roots;
    roots.swap(staged_);
    for (GameObject* root : roots) {
        std::vector<GameObject*> objects;
        CollectSubtree(*root, objects);
        // Flags and roots are settled for all trees before any of them wakes, so the first Awake
        // can already find objects in later trees.
        for (GameObject* o : objects) o->staged_ = false;
        if (!root->transform_.parent_) roots_.push_back(root);
    }
    // Awake in file order: roots in order, each subtree depth-first.
    std::vector<SlotId> ids;
    for (GameObject* root : roots) ids.push_back(root->id_);
    for (SlotId id : ids)
        if (GameObject* root = objects_.Get(id)) RefreshSubtree(*root);
    return roots;
}

void Engine::AbortStaging() {
    // Staged components never woke, so they go without OnDisable or OnDestroy.
    staging_ = false;
    while (!staged_.empty()) DestroyRoots(std::exchange(staged_, {}));
}

// --- Static accessors ----------------------------------------------------------------------

float Time::DeltaTime() {
    // During a fixed step this is still the frame's delta, not the step length.
    return Engine::Current().GetTime().deltaTime;
}
float Time::UnscaledDeltaTime() {
    return Engine::Current().GetTime().unscaledDeltaTime;
}
float Time::TimeScale() {
    return Engine::Current().GetTime().timeScale;
}
void Time::SetTimeScale(float scale) {
    // Negative scales become 0, which stops scaled time and with it fixed steps and delayed
    // destroys. Deltas already worked out for the current frame do not change.
    Engine::Current().GetTime().timeScale = std::max(scale, 0.0f);
}
double Time::Now() {
    return Engine::Current().GetTime().time;
}
double Time::UnscaledNow() {
    return Engine::Current().GetTime().unscaledTime;
}
int Time::FrameCount() {
    return Engine::Current().GetTime().frameCount;
}

}  // namespace qb
