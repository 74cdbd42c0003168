#pragma once
// Settings that tell their system when they are written.
#include <cstddef>
#include <utility>

namespace qb {

class Collider;
class Rigidbody;
class Renderer;

namespace detail {
/// The component's system hears that a setting of it was written (the physics world, the render
/// system), so its next step looks at it.
void NoteEdit(Collider& owner);
void NoteEdit(Rigidbody& owner);
void NoteEdit(Renderer& owner);
}  // namespace detail

/// A setting a system builds from (a box's size, a body's mass, a renderer's mesh). It reads as its
/// value and is written by plain assignment; a write that changes it marks its component for the
/// system, which so looks at what was edited instead of comparing every component every step.
/// A copy keeps the distance to its own component, which is the same in a copy of the component.
template <class T, class Owner>
class Watched {
public:
    using WatchedValue = T;

    explicit Watched(Owner& owner, T value = {})
        : value_(std::move(value)),
          toOwner_(reinterpret_cast<const char*>(this) - reinterpret_cast<const char*>(&owner)) {}
    Watched(const Watched& other) : value_(other.value_), toOwner_(other.toOwner_) {}
    Watched& operator=(const Watched& other) { return *this = other.value_; }
    Watched& operator=(const T& value) {
        if (!(value_ == value)) {
            value_ = value;
            Mark();
        }
        return *this;
    }

    operator const T&() const { return value_; }
    const T& Get() const { return value_; }
    const T* operator->() const { return &value_; }

    /// For a writer that goes around the assignment (a scene file's loader), which marks it after.
    T* Raw() { return &value_; }
    void Mark() { detail::NoteEdit(*reinterpret_cast<Owner*>(reinterpret_cast<char*>(this) - toOwner_)); }

private:
    T value_;
    std::ptrdiff_t toOwner_;
};

}  // namespace qb
