#pragma once
// The analytics service: named events with parameters, and its start-up (a dependency check).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/event_channel.h"
#include "platform/sdk/call_log.h"

// The simulated services write what they are sent to a file (platform/sdk/event_file.h).

namespace qb {

/// The outcome of the dependency check: available, or the reason why not.
struct DependencyStatus {
    bool available = true;
    std::string reason;
    friend bool operator==(const DependencyStatus&, const DependencyStatus&) = default;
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
    /// may run on another thread, so it must touch only this service and the log. Completion is also
    /// posted as AnalyticsDependencyChecked (platform/sdk/events.h), delivered on the main thread.
    virtual void CheckAndFixDependencies(DependencyCallback done) = 0;
    /// Creates the service's default app instance.
    virtual void CreateDefaultApp() = 0;
};

class EventFile;

/// For desktop and headless runs: events go to the event file when one is given (and to the log); the
/// dependency check succeeds on a worker thread, as a real service's may.
class SimulatedAnalytics : public AnalyticsService {
public:
    explicit SimulatedAnalytics(EventChannel& events, std::shared_ptr<EventFile> file = {})
        : events_(&events), file_(std::move(file)) {}
    ~SimulatedAnalytics() override;
    SimulatedAnalytics(const SimulatedAnalytics&) = delete;
    SimulatedAnalytics& operator=(const SimulatedAnalytics&) = delete;

    void Send(const std::string& name, const AnalyticsParameters& parameters) override;
    void CheckAndFixDependencies(DependencyCallback done) override;
    void CreateDefaultApp() override;

private:
    EventChannel* events_;
    std::shared_ptr<EventFile> file_;
    std::thread worker_;
    /// The browser's completion, waiting for the page's next turn; dropped with the service, so a
    /// completion that comes after it does nothing.
    std::shared_ptr<std::function<void()>> pending_;
};

/// For tests: records events and calls; the test completes the dependency check when it likes, on its
/// own thread or on a worker thread as a real service may.
class RecordingAnalytics : public AnalyticsService {
public:
    explicit RecordingAnalytics(EventChannel& events, std::shared_ptr<CallLog> log = NewCallLog())
        : events_(&events), log_(std::move(log)) {}
    ~RecordingAnalytics() override { JoinWorker(); }
    RecordingAnalytics(const RecordingAnalytics&) = delete;
    RecordingAnalytics& operator=(const RecordingAnalytics&) = delete;

    void Send(const std::string& name, const AnalyticsParameters& parameters) override;
    void CheckAndFixDependencies(DependencyCallback done) override;
    void CreateDefaultApp() override { log_->Add("analytics.CreateDefaultApp"); }

    /// The events sent so far, in order.
    std::vector<AnalyticsEvent> Sent() const;
    bool DependencyCheckPending() const { return static_cast<bool>(pending_); }
    /// Completes the check started last, once, here and now: runs its callback, posts its event.
    void CompleteDependencyCheck(const DependencyStatus& status);
    /// The same on a new worker thread; returns at once.
    void CompleteDependencyCheckOnWorker(const DependencyStatus& status);
    /// Waits for the worker thread, if one runs.
    void JoinWorker();
    CallLog& Log() { return *log_; }

private:
    static void Complete(EventChannel& events, const DependencyCallback& done,
                         const DependencyStatus& status);

    EventChannel* events_;
    std::shared_ptr<CallLog> log_;
    DependencyCallback pending_;
    std::thread worker_;
    // The callback may send from the worker thread.
    mutable std::mutex sentMutex_;
    std::vector<AnalyticsEvent> sent_;
};

}  // namespace qb
