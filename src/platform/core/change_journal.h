#pragma once
// The transforms whose pose changed, for a system that follows many transforms and wants to visit
// only the moved ones. Each reader has its own cursor. A transform is written again only once some
// reader has read its last record, so a read sees every transform moved since the reader's last
// read at least once (now and then twice). Nothing is written while no reader is open, nor for a
// transform no system follows (Transform::Follow).
#include <cstdint>
#include <vector>

#include "platform/core/handle.h"

namespace qb {

class Engine;
class Transform;

class ChangeJournal {
public:
    using Reader = size_t;

    explicit ChangeJournal(Engine& engine) : engine_(engine) {}
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    /// A new reader, which will see the changes made from now on.
    Reader Open();
    void Close(Reader reader);
    /// Appends to `out` the transforms changed since this reader last read, leaving out those
    /// whose objects are gone.
    void Read(Reader reader, std::vector<Transform*>& out);
    /// Records currently kept (for tests and diagnostics).
    size_t Size() const { return records_.size(); }

private:
    friend class Transform;
    static constexpr uint64_t CLOSED = UINT64_MAX;

    /// `at` is the transform's own mark: one past the position of its last record, 0 for none.
    void Record(SlotId object, uint64_t& at);
    uint64_t End() const { return base_ + records_.size(); }
    void Trim();

    Engine& engine_;
    std::vector<SlotId> records_;  // records_[i] sits at position base_ + i
    uint64_t base_ = 0;
    std::vector<uint64_t> cursors_;  // by reader; CLOSED once closed
    size_t open_ = 0;
    uint64_t furthest_ = 0;  // the furthest cursor any reader has had
};

inline void ChangeJournal::Record(SlotId object, uint64_t& at) {
    // Still unread by the furthest reader: every reader will come across the earlier record.
    if (open_ == 0 || at > furthest_) return;
    records_.push_back(object);
    at = End();
}

}  // namespace qb
