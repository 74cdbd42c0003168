// Reading a level's plan, and the runner's distance along its path.
#include <gtest/gtest.h>

#include "bot/plan.h"
#include "game/save_files.h"
#include "support/harness.h"

namespace qb {
namespace {

constexpr const char* TURNING_PLAN = R"({"level": 7, "path": [[0, 0], [0, 9], [-7.2, 9], [-7.2, 40]],
  "holds": [{"button": "FloorButton", "from": 11.8, "to": 14.2}, {"button": "StairButton", "from": 20.5, "to": 22.4},
            {"button": "LadderButton", "from": 30, "to": 30.4, "above": 1.7}],
  "finish": 45.0, "bricks": 48})";

TEST(Plan, ReadsEveryKey) {
    std::string error;
    auto plan = ParsePlan(TURNING_PLAN, &error);
    ASSERT_TRUE(plan) << error;
    EXPECT_EQ(plan->level, 7);
    ASSERT_EQ(plan->path.size(), 4u);
    EXPECT_EQ(plan->path[2], (Vec2{-7.2f, 9}));
    EXPECT_FLOAT_EQ(plan->Length(), 9 + 7.2f + 31);
    EXPECT_FLOAT_EQ(plan->finish, 45);
    EXPECT_EQ(plan->bricks, 48);
    EXPECT_EQ(plan->ButtonAt(11.8f), "FloorButton");
    EXPECT_EQ(plan->ButtonAt(14.2f), "") << "a hold ends before its `to`";
    EXPECT_EQ(plan->ButtonAt(21), "StairButton");
    EXPECT_EQ(plan->ButtonAt(5), "");
    ASSERT_NE(plan->HoldAt(30.1f), nullptr);
    EXPECT_EQ(plan->HoldAt(30.1f)->above, 1.7f);
    EXPECT_FALSE(plan->HoldAt(21)->above) << "a hold without one is held by distance alone";
}

TEST(Plan, RefusesMalformedPlans) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"not json", "not valid JSON"},
        {"[1, 2]", "not a JSON object"},
        {R"({"path": [[0, 0]]})", "\"path\" needs at least two points"},
        {R"({"path": [[0, 0], [0]]})", "a path point is not [x, z]"},
        {R"({"path": [[0, 0], [0, 5]], "holds": [{"button": "FloorButton", "from": 1}]})",
         "a hold needs \"button\", \"from\" and \"to\""},
        {R"({"path": [[0, 0], [0, 5]], "holds": [{"button": "FloorButton", "from": 3, "to": 1}]})",
         "a hold ends before it starts"},
        {R"({"path": [[0, 0], [0, 5]], "holds": [{"button": "LadderButton", "from": 1, "to": 2, "above": "high"}]})",
         "a hold's \"above\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ParsePlan(c.text, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(Plan, LoadsFromTheFirstRootThatHasOneAndNamesABadFile) {
    // The overlay has a Scenes directory but no plans, so the search has to go on to the second
    // root.
    test::TempDir overlay, base;
    std::filesystem::create_directories(overlay.Path() / "Scenes");
    std::filesystem::create_directories(base.Path() / "Scenes");
    test::WriteBytes(base.Path() / "Scenes" / "Level7.plan.json", TURNING_PLAN);
    test::WriteBytes(base.Path() / "Scenes" / "Level8.plan.json", R"({"path": []})");
    const std::vector<std::filesystem::path> roots{overlay.Path(), base.Path()};
    auto plan = LoadPlan(roots, 7);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->bricks, 48);

    // An absent plan leaves the error empty while a malformed one fills it; that is how a caller
    // tells the two apart.
    std::string error;
    EXPECT_FALSE(LoadPlan(roots, 9, &error)) << "no plan: the bot looks ahead instead";
    EXPECT_EQ(error, "");
    EXPECT_FALSE(LoadPlan(roots, 8, &error));
    EXPECT_NE(error.find("Level8.plan.json: \"path\" needs"), std::string::npos) << error;
}

TEST(PathTracker, MeasuresAlongTheSegmentTheRunnerIsOnAndNeverBack) {
    const Plan plan = *ParsePlan(TURNING_PLAN);
    PathTracker tracker(&plan);
    struct Step {
        Vec2 at;
        float distance;
    } steps[] = {
        {{0, 0}, 0},
        {{0.3f, 4}, 4},  // off the centre line: the nearest point counts
        {{0, 8.9f}, 8.9f},
        {{-2, 9.1f}, 11},        // turned onto the side road
        {{-7.2f, 9.5f}, 16.7f},  // turned onto the last segment
        {{-7.2f, 9.2f}, 16.7f},  // a step back is no progress lost
        {{-7.2f, 20}, 27.2f},
        {{-7.2f, 45}, 52.2f},  // past the last point, on along its heading
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.at.x << ", " << s.at.y);
        EXPECT_NEAR(tracker.Update(s.at), s.distance, 1e-4f);
    }
}

}  // namespace
}  // namespace qb
