#pragma once
// While an object is copied, every reference made (declared field or not, in lists and captured
// callbacks too) is listed, so the copy can be re-pointed at its own objects afterwards.
#include <unordered_set>

#include "platform/core/component_type.h"

namespace qb::detail {

struct RefCopies {
    std::unordered_set<RefBase*> live;

    RefCopies() : outer_(activeRefCopies) { activeRefCopies = this; }
    ~RefCopies() { activeRefCopies = outer_; }
    RefCopies(const RefCopies&) = delete;
    RefCopies& operator=(const RefCopies&) = delete;

    /// Stops listing; what is listed stays for re-pointing.
    void Close() { activeRefCopies = outer_; }

private:
    RefCopies* outer_;
};

}  // namespace qb::detail
