#include "platform/sdk/game_analytics.h"

#include "platform/core/log.h"

namespace qb {

void SimulatedGameAnalytics::Initialize() {
    Log::Info("game analytics: initialised");
}

}  // namespace qb
