#pragma once
// What a physics component holds of its place in one world. Every brick picked up and every piece
// laid is a copy, and a copy is a new member of the world: so a link copies as empty, and the
// components' copy constructors can stay defaulted and take every setting.
#include "platform/core/watched.h"

namespace qb {

namespace detail {

template <class T>
struct WorldLink {
    T value{};

    WorldLink() = default;
    WorldLink(const WorldLink&) {}
    WorldLink& operator=(const WorldLink&) { return *this; }
};

}  // namespace detail

}  // namespace qb
