#pragma once
// A built level opened as the game opens it: the Boot scene once, then the level's menu.
#include "game/singleton.h"
#include "hud/hud.h"
#include "support/harness.h"

namespace qb::test {

/// Boots the game in the harness (the first time), opens Level<level> and steps until its menu
/// shows; false when either does not come within two seconds.
inline bool OpenBuiltLevel(Harness& h, int level) {
    if (!Singleton::Instance()) {
        h.LoadScene("Boot");
        if (!h.StepUntil([&] { return HUD::Instance() != nullptr; }, 120)) return false;
    }
    Singleton::Instance()->currentLevel = level;
    Singleton::Instance()->OpenLevel();
    return h.StepUntil([&] { return HUD::Instance() && HUD::Instance()->state == HudState::Menu; }, 120);
}

}  // namespace qb::test
