#include "platform/sdk/analytics.h"

#include "platform/core/log.h"

namespace qb {

void SimulatedAnalytics::LogEvent(const std::string& name, const std::string& parameter,
                                  const std::string& value) {
    Log::Info("analytics: " + name + " " + parameter + "=" + value);
}

void SimulatedAnalytics::CheckAndFixDependencies(DependencyCallback done) {
    if (done) done(DependencyStatus{});
}

void SimulatedAnalytics::CreateDefaultApp() {
    Log::Info("analytics: default app created");
}

void RecordingAnalytics::LogEvent(const std::string& name, const std::string& parameter,
                                  const std::string& value) {
    events.push_back({name, {{parameter, value}}});
    log_->Add("analytics.LogEvent(" + name + ", " + parameter + "=" + value + ")");
}

void RecordingAnalytics::CheckAndFixDependencies(DependencyCallback done) {
    log_->Add("analytics.CheckAndFixDependencies");
    pending_ = std::move(done);
}

void RecordingAnalytics::CompleteDependencyCheck(const DependencyStatus& status) {
    DependencyCallback done = std::exchange(pending_, {});
    if (done) done(status);
}

}  // namespace qb
