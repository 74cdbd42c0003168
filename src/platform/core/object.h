#pragma once
// Scene objects, their transforms and components, and references between them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component_type.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace qb {

class Engine;
class GameObject;
class Collider;
struct ControllerHit;

namespace detail {
GameObject* LookupObject(SlotId id);
Component* LookupComponent(SlotId id);
void SequenceCreated(SlotId owner);
void SequenceEnded(SlotId owner);
}  // namespace detail

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& GetGameObject() const { return *owner_; }

    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    Quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q);
    Vec3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);

    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Quat Rotation() const;
    void SetRotation(Quat world);
    Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
    /// World scale as the product of the local scales above (exact without rotated non-uniform scale).
    Vec3 LossyScale() const;

    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    void Translate(Vec3 worldDelta) { SetPosition(Position() + worldDelta); }
    /// Rotates about the object's own axes by Euler angles in degrees.
    void Rotate(Vec3 degrees) { SetLocalRotation(localRotation_ * Quat::Euler(degrees)); }

    Transform* Parent() const { return parent_; }
    /// Re-parents; with worldPositionStays the world pose is kept. A null parent detaches to the root.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t ChildCount() const { return children_.size(); }
    Transform& GetChild(size_t i) const { return *children_.at(i); }
    const std::vector<Transform*>& Children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    /// Finds an active descendant by a slash-separated path of names ("Panel/Button").
    Transform* Find(std::string_view path) const;
    /// The same, inactive descendants included, for data that may point anywhere (scene files, clips);
    /// "" and "." name this transform itself.
    Transform* FindAny(std::string_view path);
    bool IsChildOf(const Transform& ancestor) const;
    Transform& Root();

    /// Goes up here and on every descendant whenever a local pose changes (or the parent does).
    /// Each consumer keeps the count it last saw and compares, so any number of them can follow
    /// one transform without clearing anything for the others. The engine's change journal lists
    /// the transforms whose count went up, for those that follow many.
    uint64_t ChangeCount() const { return changeCount_; }
    /// The same for this transform's own changes only: its local pose, its parent, and the parent
    /// of any transform above it (its place in the hierarchy), not the poses above it.
    uint64_t LocalChangeCount() const { return localChangeCount_; }
    /// A system that finds this transform's moves through the journal says so, and says when it
    /// stops: the journal lists only transforms some system follows (a brick's hidden skins, most
    /// of a character's joints, follow nobody).
    void Follow() { ++followers_; }
    void Unfollow() { --followers_; }
    /// The same for a system that wants only the changes LocalChangeCount counts, not the moves of
    /// the transforms above it (a renderer drawn relative to its parent).
    void FollowLocal() { ++localFollowers_; }
    void UnfollowLocal() { --localFollowers_; }

private:
    friend class GameObject;
    friend class Engine;
    void MarkChanged() { Changed(true, false); }
    /// `own`: this transform's local pose or parent changed, not only a pose above it;
    /// `reparented`: a parent changed here or above.
    void Changed(bool own, bool reparented);
    void RemoveChild(Transform* child);

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::One();
    uint64_t changeCount_ = 1;
    uint64_t localChangeCount_ = 1;
    uint64_t journalAt_ = 0;  // the engine's change journal's mark for this transform
    uint32_t followers_ = 0;
    uint32_t localFollowers_ = 0;
};

/// Base of every component. Hooks are called by the engine; none is required.
class Component {
public:
    virtual ~Component() = default;

    /// Once, when the component first is on an active object (scene load, creation, activation).
    virtual void Awake() {}
    /// Each time the component becomes enabled on an active object, after Awake.
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    /// Once, at the start of the first frame in which the component is enabled and active.
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnControllerColliderHit(const ControllerHit& /*hit*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}

    GameObject& GetGameObject() const { return *object_; }
    Transform& GetTransform() const;
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    SlotId Id() const { return id_; }
    const ComponentType& Type() const { return *type_; }

    template <class T>
    T* GetComponent() const;

    /// Runs fn after `seconds` of scaled game time, on the main thread; dropped if this component dies first.
    void Invoke(std::function<void()> fn, float seconds);

protected:
    Component() = default;
    // A copy takes only the enabled flag of the base; the engine gives it its own identity.
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;

private:
    friend class GameObject;
    friend class Engine;
    friend void detail::SequenceCreated(SlotId);
    friend void detail::SequenceEnded(SlotId);

    GameObject* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    SlotId id_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;
    int liveSequences_ = 0;
    int updateSlot_ = -1;
};

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }
    SlotId Id() const { return id_; }
    Engine& GetEngine() const { return *engine_; }
    /// True once destruction has been requested.
    bool IsDestroyed() const { return pendingDestroy_; }
    bool IsKeptAlive() const;
    /// Slash-separated names from the root down to this object.
    std::string Path() const;

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c), ComponentType::Of<T>());
        return ref;
    }
    /// Adds a component of a registered type, made with its defaults.
    Component& AddComponent(const ComponentType& type);

    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// This object first, then its descendants depth-first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform_.Children())
            if (T* t = child->GetGameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    /// This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = &transform_; t; t = t->Parent()) {
            const GameObject& o = t->GetGameObject();
            if (!includeInactive && !o.activeInHierarchy_) continue;
            if (T* c = o.GetComponent<T>()) return c;
        }
        return nullptr;
    }

    /// Finds an active object scene-wide by name, or by a path whose first name is a root object.
    static GameObject* Find(std::string_view nameOrPath);

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    GameObject(Engine& engine, std::string name);
    void Attach(std::unique_ptr<Component> c, const ComponentType& type);
    void UpdateActiveInHierarchy();

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* child : transform_.Children())
            child->GetGameObject().CollectInChildren(out, includeInactive);
    }

    Engine* engine_;
    std::string name_;
    SlotId id_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool pendingDestroy_ = false;
    bool staged_ = false;
    bool keepAlive_ = false;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

inline Transform& Component::GetTransform() const {
    return object_->GetTransform();
}

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

/// A handle to an object or component that reads as empty once its target is destroyed.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Set(target); }
    Ref(T& target) { Set(&target); }
    Ref& operator=(T* target) {
        Set(target);
        return *this;
    }

    T* Get() const {
        if constexpr (std::is_same_v<T, GameObject>) {
            return detail::LookupObject(object);
        } else {
            if (detail::LookupObject(object) == nullptr) return nullptr;
            return static_cast<T*>(detail::LookupComponent(component));
        }
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }

private:
    void Set(T* target) {
        if (!target) {
            object = component = SlotId{};
        } else if constexpr (std::is_same_v<T, GameObject>) {
            object = target->Id();
            component = SlotId{};
        } else {
            object = target->GetGameObject().Id();
            component = target->Id();
        }
    }
};

}  // namespace qb
