#include "platform/core/scheduler.h"

#include <algorithm>
#include <utility>

#include "platform/core/engine.h"

namespace qb {

namespace detail {

SlotId OwnerIdOf(Component& owner) {
    return owner.Id();
}

void SequenceCreated(SlotId owner) {
    if (Component* c = Engine::Current().GetComponentById(owner)) ++c->liveSequences_;
}

// Runs from the promise's destructor and does nothing when there is no current engine or the owner
// is no longer found.
void SequenceEnded(SlotId owner) {
    Engine* e = Engine::TryCurrent();
    if (!e) return;
    if (Component* c = e->GetComponentById(owner)) --c->liveSequences_;
}

void ScheduleWait(SequenceHandle h, Wait wait) {
    Engine& e = Engine::Current();
    e.GetScheduler().Wait(h, h.promise().owner, std::move(wait), e.GetTime());
}

}  // namespace detail

Scheduler::~Scheduler() {
    for (Waiting& w : waits_)
        if (w.handle) std::exchange(w.handle, nullptr).destroy();
}

void Scheduler::Wait(detail::SequenceHandle h, SlotId owner, detail::Wait wait, const TimeState& time) {
    waits_.push_back(
        {h, owner, wait.kind, time.frameCount + 1, time.time + wait.seconds, std::move(wait.until)});
}

void Scheduler::Delay(SlotId owner, std::function<void()> fn, float seconds, const TimeState& time) {
    delayed_.push_back({owner, time.time + seconds, time.frameCount + 1, std::move(fn)});
}

bool Scheduler::Due(const Waiting& w, const TimeState& time) {
    if (time.frameCount < w.minFrame) return false;
    switch (w.kind) {
        case detail::WaitKind::Frame:
            return true;
        case detail::WaitKind::Seconds:
            return time.time >= w.due;
        case detail::WaitKind::Until:
            return (*w.until)();
    }
    return false;
}

void Scheduler::Tick(const TimeState& time) {
    ticking_ = true;
    // Sequences resumed here may start new waits; those are appended and wait for a later frame.
    size_t resumed = 0;
    for (size_t i = 0; i < waits_.size(); ++i) {
        if (!waits_[i].handle || !Due(waits_[i], time)) continue;
        ++resumed;
        // Cleared before resuming: the body may append to waits_ and move its storage, and a
        // finished coroutine frees its own frame.
        std::exchange(waits_[i].handle, nullptr).resume();
    }
    if (resumed) std::erase_if(waits_, [](const Waiting& w) { return !w.handle; });

    if (delayed_.empty()) {
        ticking_ = false;
        return;
    }
    for (size_t i = 0; i < delayed_.size(); ++i) {
        Delayed& d = delayed_[i];
        if (d.done || time.frameCount < d.minFrame || time.time < d.due) continue;
        d.done = true;
        // Moved out first, since fn may call Delay and reallocate delayed_, leaving d dangling.
        auto fn = std::move(d.fn);
        fn();
    }
    std::erase_if(delayed_, [](const Delayed& d) { return d.done; });
    ticking_ = false;
}

void Scheduler::DropOwnedBy(SlotId owner, bool hasSequences) {
    // Called for every component that dies: a scene unload must not cost components x waits.
    bool dropped = false;
    if (hasSequences)
        for (Waiting& w : waits_)
            if (w.handle && w.owner == owner) {
                std::exchange(w.handle, nullptr).destroy();
                dropped = true;
            }
    for (Delayed& d : delayed_)
        if (d.owner == owner && !d.done) {
            d.done = true;
            dropped = true;
        }
    if (!dropped) return;
    // During Tick entries are only marked, because erasing would shift the indices its loops are
    // using.
    if (!ticking_) {
        std::erase_if(waits_, [](const Waiting& w) { return !w.handle; });
        std::erase_if(delayed_, [](const Delayed& d) { return d.done; });
    }
}

}  // namespace qb
