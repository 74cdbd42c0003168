#pragma once
// The level events both analytics services hear: a progression event, then the named event.

namespace qb {

enum class LevelEvent { Start, Complete, Fail };

/// Sends the game-analytics progression for "Level<level>" and then "level_start", "level_end" or
/// "level_fail" with "level_id" = level.
void LogLevelEvent(LevelEvent event, int level);

}  // namespace qb
