#include "platform/sdk/analytics.h"

#include "platform/core/log.h"

namespace qb {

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

void SimulatedAnalytics::Send(const std::string& name, const AnalyticsParameters& parameters) {
    Log::Info("analytics: " + Describe(name, parameters));
}

void SimulatedAnalytics::CheckAndFixDependencies(DependencyCallback done) {
    if (done) done(DependencyStatus{});
}

void SimulatedAnalytics::CreateDefaultApp() {
    Log::Info("analytics: default app created");
}

void RecordingAnalytics::Send(const std::string& name, const AnalyticsParameters& parameters) {
    events.push_back({name, parameters});
    log_->Add("analytics.LogEvent(" + Describe(name, parameters) + ")");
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
