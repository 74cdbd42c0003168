#include "hud/level_events.h"

#include <string>

#include "platform/sdk/services.h"

namespace qb {

void LogLevelEvent(LevelEvent event, int level) {
    Services& services = Services::Current();
    const std::string progression = "Level" + std::to_string(level);
    switch (event) {
        case LevelEvent::Start:
            services.GameAnalytics().AddProgressionEvent(ProgressionStatus::Start, progression);
            services.Analytics().LogEvent("level_start", "level_id", level);
            break;
        case LevelEvent::Complete:
            services.GameAnalytics().AddProgressionEvent(ProgressionStatus::Complete, progression);
            services.Analytics().LogEvent("level_end", "level_id", level);
            break;
        case LevelEvent::Fail:
            services.GameAnalytics().AddProgressionEvent(ProgressionStatus::Fail, progression);
            services.Analytics().LogEvent("level_fail", "level_id", level);
            break;
    }
}

}  // namespace qb
