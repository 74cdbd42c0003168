#include "platform/sdk/game_analytics.h"

#include "platform/core/log.h"

namespace qb {

const char* ProgressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start:
            return "Start";
        case ProgressionStatus::Complete:
            return "Complete";
        case ProgressionStatus::Fail:
            return "Fail";
    }
    return "?";
}

void SimulatedGameAnalytics::Initialize() {
    Log::Info("game analytics: initialised");
}

void SimulatedGameAnalytics::AddProgressionEvent(ProgressionStatus status, const std::string& progression) {
    Log::Info(std::string("game analytics: ") + ProgressionStatusName(status) + " " + progression);
    if (file_)
        file_->Write("game_analytics", "progression",
                     {{"status", std::string(ProgressionStatusName(status))}, {"progression", progression}});
}

}  // namespace qb
