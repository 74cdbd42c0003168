#pragma once
// The engine: owns every scene object, runs the frame, loads scenes, runs timed sequences.
//
// One frame (the headless and the window drivers share it):
//   1 posted functions and events  2 input  3 time  4 Start  5 fixed steps
//   6 Update (systems first, then components)  7 sequences, then delayed calls  8 rendering
//   9 a requested scene load
//
// Order within a step: Start and Update run in the order components were created, which for a
// loaded scene is file order (depth-first) and for copies and code-made components the order of
// their making; a component made during a step starts no earlier than the next frame's step 4.
#include <cassert>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/platform.h"
#include "platform/core/change_journal.h"
#include "platform/core/event_channel.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/scheduler.h"
#include "platform/core/time.h"
#include "platform/device/device.h"
#include "platform/input/input.h"

namespace qb {

namespace scene {
class DocumentCache;
}

/// The engine's own systems, each found through its slot rather than by a search of the list.
enum class SystemSlot : int { Services, Physics, Events, Audio, Render, Frames, None };

/// A part of the engine with its own place in the frame (physics, rendering, audio).
class System {
public:
    virtual ~System() = default;
    /// The slot a system of the engine's own kinds fills (a class with one also says it as `SLOT`).
    virtual SystemSlot Slot() const { return SystemSlot::None; }
    /// Step 5, once per fixed step of Time::fixedDeltaTime.
    virtual void FixedStep(float /*dt*/) {}
    /// Step 6, before any component's Update (pointer events, so components see this frame's clicks).
    virtual void Update() {}
    /// Step 8.
    virtual void Render() {}
};

struct EngineConfig {
    DeviceConfig device;
    std::filesystem::path resourceDir;  // empty: "resources" beside the executable
    Platform platform = HeadlessPlatform();
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine that static accessors (Time, Input, Screen, ...) reach: the newest one alive.
    static Engine& Current();
    static Engine* TryCurrent();

    // --- Frame ---------------------------------------------------------------------------
    /// Runs one frame of the given raw duration in seconds.
    void Frame(float rawDeltaTime);
    /// Queues work for step 1 of the next frame, in one order with Events().Post; safe from any thread.
    void Post(std::function<void()> fn);
    /// Typed events for components, delivered at step 1 (see event_channel.h).
    EventChannel& Events() { return events_; }
    void SendApplicationPause(bool paused);

    TimeState& GetTime() { return time_; }
    const InputFrame& InputState() const { return input_; }
    InputSource* GetInputSource() const { return inputSource_.get(); }
    /// The platform the engine was made for ("headless", "desktop").
    const std::string& PlatformName() const { return platformName_; }
    Device& GetDevice() { return device_; }
    const Device& GetDevice() const { return device_; }
    const std::filesystem::path& ResourceDir() const { return resourceDir_; }
    Scheduler& GetScheduler() { return scheduler_; }
    RandomGenerator& GetRandom() { return random_; }
    /// The transforms whose pose changed, for systems that follow only what moved.
    ChangeJournal& Changes() { return changes_; }

    /// Adds a system after the platform's; one added while systems run joins them from their next
    /// call. For tools and tests (a frame source, a step counter): the engine makes its own.
    /// The first system of a kind with a slot fills it; a later one of that kind is only run.
    template <class S>
    S& AddSystem(std::unique_ptr<S> system) {
        S& ref = *system;
        const SystemSlot slot = ref.Slot();
        if (slot != SystemSlot::None && !slots_[static_cast<int>(slot)])
            slots_[static_cast<int>(slot)] = &ref;
        systems_.push_back(std::move(system));
        return ref;
    }
    /// The system of a kind: through its slot for the engine's own kinds (S::SLOT), else the first
    /// in the list that is one; null for none (also while the engine is made or taken down).
    template <class S>
    S* GetSystem() const {
        if constexpr (requires { S::SLOT; }) {
            System* s = slots_[static_cast<int>(S::SLOT)];
            assert(!s || dynamic_cast<S*>(s) == static_cast<S*>(s));
            return static_cast<S*>(s);
        } else {
            for (auto& s : systems_)
                if (auto* t = dynamic_cast<S*>(s.get())) return t;
            return nullptr;
        }
    }

    // --- Objects -------------------------------------------------------------------------
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    /// Copies an object with its subtree and components; references inside the copy are re-pointed.
    GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
    /// Destroys at the end of the current frame step, or after `delay` seconds of game time.
    void Destroy(GameObject& object, float delay = 0);
    void Destroy(Component& component);
    /// Destroys at once; for the engine's own use, never from inside the object's own hooks.
    void DestroyImmediate(GameObject& object);
    /// Keeps a root object (and its subtree) alive across scene loads.
    void KeepAlive(GameObject& object);
    GameObject* Find(std::string_view nameOrPath) const;
    const std::vector<GameObject*>& RootObjects() const { return roots_; }
    GameObject* GetObject(SlotId id) const { return objects_.Get(id); }
    Component* GetComponentById(SlotId id) const { return components_.Get(id); }
    size_t ObjectCount() const { return objectCount_; }

    // --- Scenes --------------------------------------------------------------------------
    /// Requests a scene load by name ("Level7"); it happens at the end of the frame.
    void LoadScene(std::string name);
    /// Loads a scene at once; on failure the current scene stays and the error is logged.
    bool LoadSceneNow(const std::string& name, std::string* error = nullptr);
    /// Loads a scene file from anywhere (test fixtures, tools) under the given scene name.
    bool LoadSceneFile(const std::filesystem::path& file, const std::string& name,
                       std::string* error = nullptr);
    const std::string& ActiveSceneName() const { return activeScene_; }
    bool SceneLoadPending() const { return !pendingScene_.empty(); }
    /// Scenes loaded since the engine was made: a frame that loads one changes it.
    int ScenesLoaded() const { return scenesLoaded_; }
    std::filesystem::path ScenePath(const std::string& name) const;
    /// Resources (scenes and prefabs included) in this directory are found before those of the
    /// resource directory; tests and tools lay small fixtures over the built resources this way.
    void AddResourceOverlay(std::filesystem::path dir) {
        resourceRoots_.insert(resourceRoots_.begin(), std::move(dir));
    }
    /// Every directory a resource path is looked up in, first match wins.
    const std::vector<std::filesystem::path>& ResourceRoots() const { return resourceRoots_; }
    /// Scene and prefab files parsed so far.
    scene::DocumentCache& Documents() { return *documents_; }

    /// Objects created between Begin and Commit stay invisible to look-ups and get no hooks;
    /// Commit adds them to the scene and wakes them, Abort removes them without a trace.
    void BeginStaging();
    std::vector<GameObject*> CommitStaging();
    void AbortStaging();

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend class Scheduler;
    friend GameObject* detail::LookupObject(SlotId);
    friend Component* detail::LookupComponent(SlotId);

    void Register(GameObject& object, Component& component);
    void Activate(Component& c);
    void Deactivate(Component& c);
    void RefreshSubtree(GameObject& root);
    /// `listed`: the object is still in the root or staged list and must leave it.
    void DestroyNow(GameObject& object, bool listed = true);
    /// Destroys trees already taken out of the root or staged list, last first.
    void DestroyRoots(std::vector<GameObject*> tops);
    void DestroyComponentNow(Component& c);
    void ReleaseComponent(Component& c);
    void FlushDestroys();
    void RunStarts();
    void RunUpdates();
    /// By index: a system may be added while the others run.
    template <class Fn>
    void ForEachSystem(Fn&& fn) {
        const size_t n = systems_.size();
        for (size_t i = 0; i < n; ++i) fn(*systems_[i]);
    }
    void UnloadScene();
    struct CloneMap {
        std::vector<std::pair<SlotId, SlotId>> objects, components;
    };
    GameObject& CloneTree(const GameObject& original, Transform* parent, CloneMap& map);

    void MakeSystems(Platform& platform);

    Engine* previous_;
    std::string platformName_;
    TimeState time_;
    InputFrame input_;
    std::unique_ptr<InputSource> inputSource_;
    Device device_;
    std::filesystem::path resourceDir_;
    Scheduler scheduler_;
    RandomGenerator random_;
    ChangeJournal changes_{*this};  // outlives the systems that read it
    std::vector<std::unique_ptr<System>> systems_;
    System* slots_[static_cast<int>(SystemSlot::None)] = {};

    SlotTable<GameObject> objects_;
    SlotTable<Component> components_;
    size_t objectCount_ = 0;
    std::vector<GameObject*> roots_;
    std::vector<GameObject*> staged_;
    bool staging_ = false;

    std::vector<Component*> updateList_;
    size_t updateHoles_ = 0;
    std::vector<SlotId> pendingStart_;
    struct PendingDestroy {
        SlotId object;
        double due;
    };
    std::vector<PendingDestroy> pendingDestroy_;
    std::vector<SlotId> pendingComponentDestroy_;

    std::vector<std::filesystem::path> resourceRoots_;
    std::unique_ptr<scene::DocumentCache> documents_;
    std::string activeScene_;
    std::string pendingScene_;
    int scenesLoaded_ = 0;

    // Step 1: what other threads posted, functions and events in one queue.
    EventChannel events_{*this};
};

/// Static access to the running engine's scenes.
struct SceneManager {
    static void LoadScene(std::string name) { Engine::Current().LoadScene(std::move(name)); }
    static const std::string& ActiveSceneName() { return Engine::Current().ActiveSceneName(); }
};

inline GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr) {
    return Engine::Current().Instantiate(original, parent);
}
inline void Destroy(GameObject& object, float delay = 0) {
    Engine::Current().Destroy(object, delay);
}
inline void Destroy(Component& component) {
    Engine::Current().Destroy(component);
}
inline void DontDestroyOnLoad(GameObject& object) {
    Engine::Current().KeepAlive(object);
}

}  // namespace qb
