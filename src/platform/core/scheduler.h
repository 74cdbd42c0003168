#pragma once
// Waiting sequences and delayed calls, resumed at step 7 of the frame.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/sequence.h"
#include "platform/core/time.h"

namespace qb {

class Scheduler {
public:
    ~Scheduler();

    void Wait(detail::SequenceHandle h, SlotId owner, detail::Wait wait, const TimeState& time);
    void Delay(SlotId owner, std::function<void()> fn, float seconds, const TimeState& time);
    /// Resumes every sequence whose wait has run out, then runs the delayed calls that are due.
    void Tick(const TimeState& time);
    /// Destroys the owner's waiting sequences without resuming them and drops its delayed calls;
    /// `hasSequences` false spares the walk over the waiting sequences.
    void DropOwnedBy(SlotId owner, bool hasSequences = true);

    size_t WaitingSequences() const { return waits_.size(); }

private:
    // Kept small and cheap to move: the scheduler compacts this list every frame.
    struct Waiting {
        detail::SequenceHandle handle;
        SlotId owner;
        detail::WaitKind kind;
        int minFrame;
        double due;
        std::unique_ptr<std::function<bool()>> until;
    };
    struct Delayed {
        SlotId owner;
        double due;
        int minFrame;
        std::function<void()> fn;
        bool done = false;
    };
    static bool Due(const Waiting& w, const TimeState& time);

    std::vector<Waiting> waits_;
    std::vector<Delayed> delayed_;
    bool ticking_ = false;
};

}  // namespace qb
