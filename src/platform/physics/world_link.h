#pragma once
// What a physics component holds of its place in one world. Every brick picked up and every piece
// laid is a copy, and a copy is a new member of the world: so a link copies as empty, and the
// components' copy constructors can stay defaulted and take every setting.
#include <cstddef>
#include <utility>

namespace qb {

class Collider;
class Rigidbody;

namespace detail {

template <class T>
struct WorldLink {
    T value{};

    WorldLink() = default;
    WorldLink(const WorldLink&) {}
    WorldLink& operator=(const WorldLink&) { return *this; }
};

/// The world hears that a setting of the component was written, so its next sync looks at it.
void NoteEdit(Collider& owner);
void NoteEdit(Rigidbody& owner);

}  // namespace detail

/// A setting the physics world builds from (a box's size, a body's mass). It reads as its value and
/// is written by plain assignment; a write that changes it marks its component for the world's next
/// sync, so the world looks at what was edited instead of comparing every component every step.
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
