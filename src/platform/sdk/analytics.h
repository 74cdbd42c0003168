#pragma once
// The analytics service: named events with parameters, and its start-up (a dependency check).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <cstdint>
#include <vector>

#include "platform/sdk/call_log.h"

namespace qb {

/// The outcome of the dependency check: available, or the reason why not.
struct DependencyStatus {
    bool available = true;
    std::string reason;
};

/// A parameter's value: text or an integer.
using AnalyticsValue = std::variant<std::string, int64_t>;
using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;

struct AnalyticsEvent {
    std::string name;
    AnalyticsParameters parameters;
    friend bool operator==(const AnalyticsEvent&, const AnalyticsEvent&) = default;
};

/// "level_start, level_id=7": how events read in logs.
std::string Describe(const std::string& name, const AnalyticsParameters& parameters);

class AnalyticsService {
public:
    using DependencyCallback = std::function<void(const DependencyStatus&)>;
    virtual ~AnalyticsService() = default;

    /// Accepted at any time, also before the dependency check has finished or started. Parameters go in
    /// the order given.
    virtual void Send(const std::string& name, const AnalyticsParameters& parameters) = 0;
    void LogEvent(const std::string& name, const std::string& parameter, const std::string& value) {
        Send(name, {{parameter, value}});
    }
    void LogEvent(const std::string& name, const std::string& parameter, int value) {
        Send(name, {{parameter, int64_t{value}}});
    }
    /// Checks and, where it can, repairs the service's dependencies. Returns at once; `done` runs later and
    /// may run on another thread, so it must touch only this service and the log.
    virtual void CheckAndFixDependencies(DependencyCallback done) = 0;
    /// Creates the service's default app instance.
    virtual void CreateDefaultApp() = 0;
};

/// For desktop and headless runs: events go to the log; the dependency check succeeds at once.
class SimulatedAnalytics : public AnalyticsService {
public:
    void Send(const std::string& name, const AnalyticsParameters& parameters) override;
    void CheckAndFixDependencies(DependencyCallback done) override;
    void CreateDefaultApp() override;
};

/// For tests: records events and calls; the test completes the dependency check when it likes.
class RecordingAnalytics : public AnalyticsService {
public:
    explicit RecordingAnalytics(std::shared_ptr<CallLog> log = NewCallLog()) : log_(std::move(log)) {}

    std::vector<AnalyticsEvent> events;

    void Send(const std::string& name, const AnalyticsParameters& parameters) override;
    void CheckAndFixDependencies(DependencyCallback done) override;
    void CreateDefaultApp() override { log_->Add("analytics.CreateDefaultApp"); }

    bool DependencyCheckPending() const { return static_cast<bool>(pending_); }
    /// Runs the callback of the check started last, once.
    void CompleteDependencyCheck(const DependencyStatus& status);
    CallLog& Log() { return *log_; }

private:
    std::shared_ptr<CallLog> log_;
    DependencyCallback pending_;
};

}  // namespace qb
