/*
 * Turns a level event into one message for each of two analytics services, taking both names from
 * a single table row.
 */
#include "hud/level_events.h"

#include <string>

#include "platform/sdk/services.h"

namespace qb {

void LogLevelEvent(LevelEvent event, int level) {
    struct Names {
        ProgressionStatus status;
        const char* event;
    };
    // Indexed by the value of LevelEvent, so the rows must keep the order Start, Complete, Fail.
    static constexpr Names NAMES[] = {{ProgressionStatus::Start, "level_start"},
                                      {ProgressionStatus::Complete, "level_end"},
                                      {ProgressionStatus::Fail, "level_fail"}};
    const Names& names = NAMES[static_cast<int>(event)];
    Services& services = Services::Current();
    services.GameAnalytics().AddProgressionEvent(names.status, "Level" + std::to_string(level));
    services.Analytics().LogEvent(names.event, "level_id", level);
}

}  // namespace qb
