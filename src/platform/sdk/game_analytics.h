#pragma once
// The game-analytics service (level progression); its keys and settings are its own configuration.
#include <memory>

#include "platform/sdk/call_log.h"

namespace qb {

class GameAnalyticsService {
public:
    virtual ~GameAnalyticsService() = default;
    virtual void Initialize() = 0;
};

/// For desktop and headless runs: logs its start-up.
class SimulatedGameAnalytics : public GameAnalyticsService {
public:
    void Initialize() override;
};

/// For tests: writes every call to its log ("gameanalytics.Initialize").
class RecordingGameAnalytics : public GameAnalyticsService {
public:
    explicit RecordingGameAnalytics(std::shared_ptr<CallLog> log = NewCallLog()) : log_(std::move(log)) {}
    void Initialize() override { log_->Add("gameanalytics.Initialize"); }
    CallLog& Log() { return *log_; }

private:
    std::shared_ptr<CallLog> log_;
};

}  // namespace qb
