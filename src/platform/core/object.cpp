#include "platform/core/object.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace qb {

namespace {
// Splits at the first slash: "Panel/Button" returns "Panel" and leaves "Button" in rest. A
// trailing slash leaves rest empty, as if it were absent.
std::string_view FirstSegment(std::string_view path, std::string_view& rest) {
    size_t slash = path.find('/');
    if (slash == std::string_view::npos) {
        rest = {};
        return path;
    }
    rest = path.substr(slash + 1);
    return path.substr(0, slash);
}
}  // namespace

// --- Transform -----------------------------------------------------------------------------

void Transform::Changed(bool own, bool reparented) {
    ++changeCount_;
    const bool local = own || reparented;
    if (local) ++localChangeCount_;
    if (followers_ > 0 || (local && localFollowers_ > 0))
        owner_->GetEngine().Changes().Record(owner_->Id(), journalAt_);
    for (Transform* c : children_) c->Changed(false, reparented);
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    MarkChanged();
}

void Transform::SetLocalRotation(Quat q) {
    // Inverse is a plain conjugate, so the stored rotation must stay at unit length.
    localRotation_ = q.Normalized();
    MarkChanged();
}

void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    MarkChanged();
}

Vec3 Transform::Position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec3 world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

Quat Transform::Rotation() const {
    return parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quat world) {
    SetLocalRotation(parent_ ? parent_->Rotation().Inverse() * world : world);
}

Vec3 Transform::LossyScale() const {
    return parent_ ? Scale(parent_->LossyScale(), localScale_) : localScale_;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    Vec3 p = localPosition_ + localRotation_ * Scale(localScale_, local);
    return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint from the root down: parents first, then position, rotation and scale. With
// no rotation, a position of 10 and a scale of 2, world x 14 becomes 4, then 2. An axis with zero
// scale cannot be undone and gives 0.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vec3 r = localRotation_.Inverse() * (p - localPosition_);
    auto div = [](float a, float s) { return s != 0 ? a / s : 0.0f; };
    return {div(r.x, localScale_.x), div(r.y, localScale_.y), div(r.z, localScale_.z)};
}

void Transform::RemoveChild(Transform* child) {
    std::erase(children_, child);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // A parent below this object would make a loop.
    if (parent && parent->IsChildOf(*this)) return;
    Vec3 worldPos = Position();
    Quat worldRot = Rotation();
    Vec3 worldScale = LossyScale();

    // Staged objects are listed apart until the staging is committed.
    Engine& engine = owner_->GetEngine();
    if (parent_) {
        parent_->RemoveChild(this);
    } else if (!owner_->staged_) {
        std::erase(engine.roots_, owner_);
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
    } else if (!owner_->staged_) {
        engine.roots_.push_back(owner_);
    }

    if (worldPositionStays) {
        localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPos) : worldPos;
        localRotation_ = (parent_ ? parent_->Rotation().Inverse() * worldRot : worldRot).Normalized();
        Vec3 ps = parent_ ? parent_->LossyScale() : Vec3::One();
        auto div = [](float a, float s) { return s != 0 ? a / s : 0.0f; };
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    Changed(true, true);
    owner_->UpdateActiveInHierarchy();
    if (!owner_->staged_) engine.RefreshSubtree(*owner_);
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int>(it - parent_->children_.begin());
    }
    const auto& roots = owner_->GetEngine().RootObjects();
    auto it = std::find(roots.begin(), roots.end(), owner_);
    // A staged object without a parent is not among the roots and gets -1.
    return it == roots.end() ? -1 : static_cast<int>(it - roots.begin());
}

// Does nothing for a root. The index counts positions after removal: in [A, B, C], moving A to 1
// gives [B, A, C].
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    std::erase(list, this);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

Transform* Transform::Find(std::string_view path) const {
    std::string_view rest;
    std::string_view name = FirstSegment(path, rest);
    for (Transform* c : children_) {
        if (!c->owner_->ActiveInHierarchy() || c->owner_->Name() != name) continue;
        if (rest.empty()) return c;
        // A dead end does not stop the search: a later sibling of the same name is tried too.
        if (Transform* t = c->Find(rest)) return t;
    }
    return nullptr;
}

Transform* Transform::FindAny(std::string_view path) {
    Transform* t = this;
    while (t && !path.empty() && path != ".") {
        std::string_view rest;
        std::string_view name = FirstSegment(path, rest);
        Transform* next = nullptr;
        // Settles on the first child of that name, without trying later ones as Find does.
        for (Transform* c : t->children_)
            if (c->owner_->Name() == name) {
                next = c;
                break;
            }
        t = next;
        path = rest;
    }
    return t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// --- Component -----------------------------------------------------------------------------

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // While staged only the flag is kept, with no call to the engine.
    if (object_->staged_) return;
    if (enabled) {
        object_->GetEngine().Activate(*this);
    } else {
        object_->GetEngine().Deactivate(*this);
    }
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && object_->ActiveInHierarchy();
}

// Needs object_, which Attach sets, so it cannot be called from a component's constructor.
void Component::Invoke(std::function<void()> fn, float seconds) {
    Engine& e = object_->GetEngine();
    e.GetScheduler().Delay(id_, std::move(fn), seconds, e.GetTime());
}

// --- GameObject ----------------------------------------------------------------------------

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::IsKeptAlive() const {
    // Kept-alive objects are the roots the engine marked; their subtrees go with them.
    const GameObject& root = const_cast<GameObject*>(this)->transform_.Root().GetGameObject();
    return root.keepAlive_;
}

std::string GameObject::Path() const {
    std::string path = name_;
    for (const Transform* t = transform_.Parent(); t; t = t->Parent())
        path = t->GetGameObject().Name() + "/" + path;
    return path;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    UpdateActiveInHierarchy();
    if (!staged_) engine_->RefreshSubtree(*this);
}

// Reads the parent's flag instead of walking up, so a parent must be updated before its children,
// as the recursion does. An object with activeSelf_ true under an inactive parent gets false.
void GameObject::UpdateActiveInHierarchy() {
    const Transform* p = transform_.Parent();
    activeInHierarchy_ = activeSelf_ && (!p || p->GetGameObject().activeInHierarchy_);
    for (Transform* c : transform_.Children()) c->GetGameObject().UpdateActiveInHierarchy();
}

Component& GameObject::AddComponent(const ComponentType& type) {
    auto c = type.create();
    Component& ref = *c;
    Attach(std::move(c), type);
    return ref;
}

void GameObject::Attach(std::unique_ptr<Component> c, const ComponentType& type) {
    Component& ref = *c;
    ref.object_ = this;
    ref.type_ = &type;
    components_.push_back(std::move(c));
    // Owner and type are set before the engine sees the component, and Register comes before
    // Activate.
    engine_->Register(*this, ref);
    if (!staged_) engine_->Activate(ref);
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
    return Engine::Current().Find(nameOrPath);
}

}  // namespace qb
