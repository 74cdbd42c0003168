#pragma once
// The console report of a benchmark run that keeps each case's time (the median when repeated) and
// whether any case failed its own checks, so that main can print ratios and exit 1 on a failure:
// a case that did not do the work it names is a failure, not a figure.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qb {

class CheckedReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) failed_ = true;
            std::string name =
                r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
            times_[name] = r.GetAdjustedRealTime();
        }
    }
    /// The case's time in its own unit; 0 when it did not run.
    double Time(const std::string& name) const {
        auto it = times_.find(name);
        return it == times_.end() ? 0.0 : it->second;
    }
    bool Failed() const { return failed_; }

private:
    std::map<std::string, double> times_;
    bool failed_ = false;
};

/// Runs the benchmarks the command line selects; 1 when any failed its checks.
inline int RunCheckedBenchmarks(int argc, char** argv, CheckedReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}

}  // namespace qb
