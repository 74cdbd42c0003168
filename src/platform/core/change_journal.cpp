/*
 * Keeps changed objects' ids at ever-growing positions, so cursors stay valid when read records
 * are dropped from the front.
 */
#include "platform/core/change_journal.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace qb {

ChangeJournal::Reader ChangeJournal::Open() {
    ++open_;
    // The new reader starts past the existing records. Without this, a transform with an unread
    // record would not be written again, and this reader would miss its next move.
    furthest_ = std::max(furthest_, End());
    // Closed slots are reused, so a Reader means nothing after its Close.
    for (Reader r = 0; r < cursors_.size(); ++r)
        if (cursors_[r] == CLOSED) {
            cursors_[r] = End();
            return r;
        }
    cursors_.push_back(End());
    return cursors_.size() - 1;
}

void ChangeJournal::Close(Reader reader) {
    if (reader >= cursors_.size() || cursors_[reader] == CLOSED) return;
    cursors_[reader] = CLOSED;
    --open_;
    Trim();
}

void ChangeJournal::Read(Reader reader, std::vector<Transform*>& out) {
    if (reader >= cursors_.size() || cursors_[reader] == CLOSED) return;
    for (uint64_t i = cursors_[reader] - base_; i < records_.size(); ++i)
        if (GameObject* o = engine_.GetObject(records_[i])) out.push_back(&o->GetTransform());
    cursors_[reader] = End();
    furthest_ = End();
    Trim();
}

void ChangeJournal::Trim() {
    // With no open reader this stays at the end, and everything is dropped.
    uint64_t oldest = End();
    for (uint64_t c : cursors_)
        if (c != CLOSED) oldest = std::min(oldest, c);
    // Of 10 records, 4 dead ones stay; at 5 they are erased and base_ rises by 5.
    const uint64_t dead = oldest - base_;
    if (dead == records_.size()) {
        records_.clear();
    } else if (dead > 0 && dead * 2 >= records_.size()) {
        // A slow reader keeps its part; the read part goes once it is the larger half.
        records_.erase(records_.begin(), records_.begin() + static_cast<ptrdiff_t>(dead));
    } else {
        return;
    }
    base_ = oldest;
}

}  // namespace qb
