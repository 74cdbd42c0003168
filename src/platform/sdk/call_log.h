#pragma once
// What the recording fakes of the services write down: one line per call, in order. Several fakes can
// share one log, so a test sees the order of calls across services.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qb {

struct CallLog {
    std::vector<std::string> lines;

    void Add(std::string line) { lines.push_back(std::move(line)); }
    /// The lines so far, and an empty log.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

inline std::shared_ptr<CallLog> NewCallLog() {
    return std::make_shared<CallLog>();
}

}  // namespace qb
