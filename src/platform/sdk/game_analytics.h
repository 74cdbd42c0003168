#pragma once
// The game-analytics service (level progression); its keys and settings are its own configuration.
#include <memory>
#include <string>

#include "platform/sdk/call_log.h"
#include "platform/sdk/event_file.h"

namespace qb {

enum class ProgressionStatus { Start, Complete, Fail };

/// "Start", "Complete" or "Fail".
const char* ProgressionStatusName(ProgressionStatus status);

class GameAnalyticsService {
public:
    virtual ~GameAnalyticsService() = default;
    virtual void Initialize() = 0;
    /// A level progression event: a status and one progression text ("Level12").
    virtual void AddProgressionEvent(ProgressionStatus status, const std::string& progression) = 0;
};

/// For desktop and headless runs: logs its start-up; progression events go to the event file when one
/// is given, as "progression" with "status" and "progression".
class SimulatedGameAnalytics : public GameAnalyticsService {
public:
    explicit SimulatedGameAnalytics(std::shared_ptr<EventFile> file = {}) : file_(std::move(file)) {}
    void Initialize() override;
    void AddProgressionEvent(ProgressionStatus status, const std::string& progression) override;

private:
    std::shared_ptr<EventFile> file_;
};

/// For tests: writes every call to its log ("gameanalytics.Initialize").
class RecordingGameAnalytics : public GameAnalyticsService {
public:
    explicit RecordingGameAnalytics(std::shared_ptr<CallLog> log = NewCallLog()) : log_(std::move(log)) {}
    void Initialize() override { log_->Add("gameanalytics.Initialize"); }
    void AddProgressionEvent(ProgressionStatus status, const std::string& progression) override {
        log_->Add(std::string("gameanalytics.Progression(") + ProgressionStatusName(status) + ", " +
                  progression + ")");
    }
    CallLog& Log() { return *log_; }

private:
    std::shared_ptr<CallLog> log_;
};

}  // namespace qb
