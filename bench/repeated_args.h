#pragma once
// The command line of a benchmark that prints ratios: its cases repeated and interleaved by default,
// so that both figures of a ratio see the same machine state. A line naming its own repetitions keeps
// them.
#include <string>
#include <vector>

namespace qb {

class RepeatedArgs {
public:
    RepeatedArgs(int argc, char** argv, int repetitions)
        : repetitions_("--benchmark_repetitions=" + std::to_string(repetitions)), args_(argv, argv + argc) {
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]).starts_with("--benchmark_repetitions")) return;
        for (std::string* s : {&repetitions_, &interleave_, &aggregates_}) args_.push_back(s->data());
    }
    RepeatedArgs(const RepeatedArgs&) = delete;
    RepeatedArgs& operator=(const RepeatedArgs&) = delete;

    int Count() const { return static_cast<int>(args_.size()); }
    char** Data() { return args_.data(); }

private:
    std::string repetitions_;
    std::string interleave_ = "--benchmark_enable_random_interleaving=true";
    std::string aggregates_ = "--benchmark_report_aggregates_only=true";
    std::vector<char*> args_;
};

}  // namespace qb
