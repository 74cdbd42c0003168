/*
 * Provides two analytics services without a real backend: one logs events and can write them to a
 * file, the other records them for tests. In both, a dependency check ends by running the caller's
 * callback and then posting an event. The simulated service completes it by itself, later or on a
 * worker thread; the recording one holds the callback until the test completes it.
 */
#include "platform/sdk/analytics.h"

#include "platform/core/log.h"
#include "platform/sdk/event_file.h"
#include "platform/sdk/events.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace qb {

// Joins the name and parameters into one line, such as "level_up, level=3". A value that is not
// text must be an int64_t, or std::get throws.
std::string Describe(const std::string& name, const AnalyticsParameters& parameters) {
    std::string line = name;
    for (const auto& [parameter, value] : parameters) {
        line += ", " + parameter + "=";
        if (const auto* text = std::get_if<std::string>(&value)) {
            line += *text;
        } else {
            line += std::to_string(std::get<int64_t>(value));
        }
    }
    return line;
}

SimulatedAnalytics::~SimulatedAnalytics() {
    if (worker_.joinable()) worker_.join();
}

void SimulatedAnalytics::Send(const std::string& name, const AnalyticsParameters& parameters) {
    Log::Info("analytics: " + Describe(name, parameters));
    if (file_) file_->Write("analytics", name, parameters);
}

void SimulatedAnalytics::CheckAndFixDependencies(DependencyCallback done) {
    // Assigning to a std::thread that is still joinable ends the program, so an earlier check is
    // waited for first.
    if (worker_.joinable()) worker_.join();
    // The completion touches only this service, the log and the thread-safe event queue.
    auto work = [events = events_, done = std::move(done)] {
        if (done) done(DependencyStatus{});
        events->Post(AnalyticsDependencyChecked{});
    };
#ifdef __EMSCRIPTEN__
    // A page has no threads of its own here: the completion comes later on the page's one thread,
    // as late as from a worker.
    pending_ = std::make_shared<std::function<void()>>(std::move(work));
    using Pending = std::weak_ptr<std::function<void()>>;
    // The heap-allocated weak pointer is freed by the callback itself. If the service is gone by
    // then, or a newer check has replaced pending_, the lock fails and the completion is dropped.
    emscripten_async_call(
        [](void* arg) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(arg));
            if (auto work = pending->lock()) (*work)();
        },
        new Pending(pending_), 0);
#else
    worker_ = std::thread(std::move(work));
#endif
}

void SimulatedAnalytics::CreateDefaultApp() {
    Log::Info("analytics: default app created");
}

void RecordingAnalytics::Send(const std::string& name, const AnalyticsParameters& parameters) {
    {
        std::lock_guard lock(sentMutex_);
        sent_.push_back({name, parameters});
    }
    log_->Add("analytics.LogEvent(" + Describe(name, parameters) + ")");
}

std::vector<AnalyticsEvent> RecordingAnalytics::Sent() const {
    std::lock_guard lock(sentMutex_);
    // Returns a copy made under the lock, so the caller can read it while other threads go on
    // sending.
    return sent_;
}

void RecordingAnalytics::CheckAndFixDependencies(DependencyCallback done) {
    log_->Add("analytics.CheckAndFixDependencies");
    // Nothing runs yet, and a second request replaces a callback still waiting.
    pending_ = std::move(done);
}

void RecordingAnalytics::Complete(EventChannel& events, const DependencyCallback& done,
                                  const DependencyStatus& status) {
    // Without a waiting callback no event is posted either.
    if (!done) return;
    done(status);
    events.Post(AnalyticsDependencyChecked{status});
}

void RecordingAnalytics::CompleteDependencyCheck(const DependencyStatus& status) {
    // The exchange empties pending_ before the callback runs, so completing twice reports once and
    // the callback may start a new check.
    Complete(*events_, std::exchange(pending_, {}), status);
}

void RecordingAnalytics::CompleteDependencyCheckOnWorker(const DependencyStatus& status) {
    JoinWorker();
    // The callback is taken on the calling thread. The channel is passed by reference and must
    // outlive the worker.
    worker_ = std::thread(Complete, std::ref(*events_), std::exchange(pending_, {}), status);
}

void RecordingAnalytics::JoinWorker() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace qb
