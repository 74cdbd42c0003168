#pragma once
// What the recording fakes of the services write down: one line per call, in order. Several fakes can
// share one log, so a test sees the order of calls across services. The analytics fake may finish its
// dependency check on a worker thread and write from there, so the lines are guarded.
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qb {

class CallLog {
public:
    void Add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    /// The lines so far, and an empty log.
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }
    /// The lines so far.
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

inline std::shared_ptr<CallLog> NewCallLog() {
    return std::make_shared<CallLog>();
}

}  // namespace qb
