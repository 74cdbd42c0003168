#pragma once
// What a headless run shows of itself: the simulated analytics with the events they were sent kept,
// and the game's state as JSON for `--dump-at`.
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/core/engine.h"
#include "platform/sdk/analytics.h"

namespace qb {

/// The simulated analytics service, remembering every event sent (sends come on the main thread).
class ObservedAnalytics : public AnalyticsService {
public:
    explicit ObservedAnalytics(EventChannel& events) : inner_(events) {}
    void Send(const std::string& name, const AnalyticsParameters& parameters) override {
        sent_.push_back({name, parameters});
        inner_.Send(name, parameters);
    }
    void CheckAndFixDependencies(DependencyCallback done) override {
        inner_.CheckAndFixDependencies(std::move(done));
    }
    void CreateDefaultApp() override { inner_.CreateDefaultApp(); }
    const std::vector<AnalyticsEvent>& Sent() const { return sent_; }

private:
    SimulatedAnalytics inner_;
    std::vector<AnalyticsEvent> sent_;
};

/// Makes the engine's services the simulated ones with observed analytics; `*analytics` is set to them.
void ObserveServices(EngineConfig& config, ObservedAnalytics** analytics);

/// The state at `frame`: scene, game manager, runner and HUD fields, the save record on disk, and the
/// analytics events so far (when observed).
nlohmann::ordered_json DumpState(Engine& engine, long long frame, const ObservedAnalytics* analytics);

}  // namespace qb
