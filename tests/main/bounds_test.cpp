// Progress at the save file's bounds: raised values stop there, so the next launch has nothing to
// bring back and progress never moves backwards.
#include <gtest/gtest.h>

#include "bot/bot_fixture.h"
#include "game/save_files.h"
#include "support/harness.h"
#include "support/run_command.h"

namespace qb {
namespace {

TEST(Bounds, LevelsPlayedAtTheBoundsSaveTheBoundsAndTheNextLaunchKeepsThem) {
    struct Case {
        const char* what;
        int32_t level, coins;
        int32_t savedLevel, savedCoins;  // none past the bounds
    };
    const Case cases[] = {
        {"both at the bound", SaveLimits::MAX_LEVEL, SaveLimits::MAX_COINS, SaveLimits::MAX_LEVEL,
         SaveLimits::MAX_COINS},
        {"one below", SaveLimits::MAX_LEVEL - 1, SaveLimits::MAX_COINS - 1, SaveLimits::MAX_LEVEL,
         SaveLimits::MAX_COINS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir data, overlay;
        test::WriteFixtureLevels(overlay.Path(), 30);
        Save start = test::FirstLaunchRecord();
        start.currentLevel = c.level;
        start.coins = c.coins;
        const auto file = data.Path() / SaveFormat::FILE_NAME;
        test::WriteBytes(file, EncodeSave(start));
        const std::string args =
            "--data-dir '" + data.Path().string() + "' --overlay '" + overlay.Path().string() + "' ";
        test::CommandResult r = test::Quenbrook(args + "sim --levels 3");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        Save saved = test::ReadRecord(file);
        EXPECT_EQ(saved.currentLevel, c.savedLevel);
        EXPECT_EQ(saved.coins, c.savedCoins);
        // The next launch reads what it saved, unchanged.
        r = test::Quenbrook(args + "save show");
        EXPECT_NE(r.output.find("\"currentLevel\": " + std::to_string(c.savedLevel)), std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("clamp"), std::string::npos) << r.output;
        EXPECT_EQ(test::ReadRecord(file).currentLevel, c.savedLevel);
    }
}

}  // namespace
}  // namespace qb
