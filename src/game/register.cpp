#include "game/register.h"

#include "platform/register.h"

namespace qb {

void RegisterGameComponents() { RegisterPlatformComponents(); }

}  // namespace qb
