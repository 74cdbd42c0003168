// The social service's start-up by the level scenes' Analytics components, the connectivity check,
// and the catalogue of analytics events.
#include "services/analytics.h"

#include <gtest/gtest.h>

#include "game/register.h"
#include "game/settings.h"
#include "game/singleton.h"
#include "hud/hud_fixture.h"
#include "services/analytics_events.h"
#include "support/harness.h"

namespace qb {
namespace {

using Calls = std::vector<std::string>;

/// The calls of one service ("social.", "web.") since the last look.
Calls CallsOf(test::Harness& h, const std::string& prefix) {
    Calls out;
    // Taking the calls empties the record of all the services, so those with another prefix are
    // dropped here for good. A test that needs two services must take the list once and sort it
    // itself.
    for (std::string& c : h.Services().TakeCalls())
        if (c.rfind(prefix, 0) == 0) out.push_back(std::move(c));
    return out;
}

// Level and HUD helpers come from HudGame, while the gtest base only makes them usable with
// TEST_F.
class HudLevelEvents : public ::testing::Test, public test::HudGame {};

class ServicesGame : public ::testing::Test {
protected:
    /// A new run of the app: the built Boot scene and levels, each level with its Analytics.
    void SetUp() override {
        // The flag is static and outlives the fixture: the first level's Analytics leaves it
        // false, and the next test in the same process would then see no social.Init. It has to be
        // set before the Boot scene loads.
        Analytics::once = true;
        h.LoadScene("Boot");
        h.Step(2);
    }
    void OpenLevel(int level) {
        // OpenLevel takes no argument and goes by currentLevel, so the number is set first.
        Singleton::Instance()->currentLevel = level;
        Singleton::Instance()->OpenLevel();
        h.Step(2);
    }

    test::Harness h;
};

TEST_F(ServicesGame, TheSocialServiceStartsOncePerRunAndHearsEveryResume) {
    EXPECT_EQ(CallsOf(h, "social."), Calls{"social.Init"});
    OpenLevel(2);
    OpenLevel(3);
    EXPECT_EQ(CallsOf(h, "social."), Calls{}) << "the next levels' Analytics start nothing";
    EXPECT_FALSE(Analytics::once);

    // It answers after the first level is gone: the activation is recorded all the same.
    h.Services().Social().CompleteInit(true);
    // ActivateApp follows only a positive IsInitialized. The callback cannot depend on the
    // Analytics object that made the Init call, because two scene changes lie between them.
    EXPECT_EQ(CallsOf(h, "social."), (Calls{"social.IsInitialized", "social.ActivateApp"}));
    h.GetEngine().SendApplicationPause(true);
    EXPECT_EQ(CallsOf(h, "social."), Calls{}) << "a pause tells it nothing";
    h.GetEngine().SendApplicationPause(false);
    EXPECT_EQ(CallsOf(h, "social."), (Calls{"social.IsInitialized", "social.ActivateApp"}));
}

TEST_F(ServicesGame, ASocialServiceThatDidNotStartIsToldNothing) {
    h.Services().Social().CompleteInit(false);
    h.GetEngine().SendApplicationPause(false);
    // Nothing was taken since SetUp, so the list spans the whole run: Init from the first level,
    // one IsInitialized from the failed completion and one from the resume. Neither question is
    // followed by ActivateApp.
    EXPECT_EQ(CallsOf(h, "social."), (Calls{"social.Init", "social.IsInitialized", "social.IsInitialized"}));
}

TEST_F(ServicesGame, TheConnectivityCheckAsksTheCheckPageOnceAndKeepsItsResult) {
    const std::string page = BuildSettings::Load().connectivityCheck;
    ASSERT_EQ(page.rfind("https://", 0), 0u);
    // The request was made while SetUp booted the game. The whole list is compared, so a second
    // request would fail here too.
    EXPECT_EQ(CallsOf(h, "web."), Calls{"web.Get(" + page + ")"});
    Singleton& gm = *Singleton::Instance();
    EXPECT_FALSE(gm.connected) << "nothing is known before the answer";
    {
        test::LogCapture log;
        h.Services().Web().Complete(true, 200);
        h.Step(2);
        EXPECT_TRUE(gm.connected);
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_NE(log.Lines().back().find("answered"), std::string::npos) << log.Lines().back();
    }
    // A later check keeps the last result until its own answer comes.
    test::LogCapture log;
    gm.CallCheckInternetConnection();
    h.Step(2);
    // The second request is still open, so this is the first answer's value; resetting the flag
    // when a check begins would break it.
    EXPECT_TRUE(gm.connected);
    h.Services().Web().Complete(false, 0, "SSL certificate problem");
    h.Step(2);
    EXPECT_FALSE(gm.connected);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_NE(log.Lines().back().find("failed: SSL certificate problem"), std::string::npos)
        << log.Lines().back();
    EXPECT_TRUE(log.Errors().empty()) << "the game never reports it as an error";
    // The first request was already taken above, so the one entry left belongs to the second
    // check.
    EXPECT_EQ(CallsOf(h, "web."), Calls{"web.Get(" + page + ")"});
}

TEST(ConnectivityCheck, AnEmptyAddressChecksNothing) {
    test::Harness h;
    // The replacement settings go in before Boot loads, since the check is made during start-up.
    // Only the address is empty; the other keys are filled in.
    h.AddResource("settings.json",
                  R"({"AD_APP_KEY": "0a1b2c3d", "website": "https://example.test", "androidAppId": "a.b",
                      "appleAppId": "1234567890", "connectivityCheck": ""})");
    h.LoadScene("Boot");
    h.Step(3);
    EXPECT_EQ(CallsOf(h, "web."), Calls{});
    EXPECT_FALSE(Singleton::Instance()->connected);
}

TEST(ConnectivityCheck, AHeadlessRunNeverReachesTheNetwork) {
    // No Harness is used here, so the test registers the game's components itself before an Engine
    // loads a scene made of them.
    RegisterGameComponents();
    test::TempDir data;
    EngineConfig config;
    config.device.dataDir = data.Path();
    config.device.country = "USA";
    config.resourceDir = QB_TEST_RESOURCE_DIR;
    test::LogCapture log;
    // Locals are destroyed in reverse order, so the engine goes first, while its data directory
    // and the log capture still exist. The capture also sees what the engine logs while it is
    // being built.
    Engine engine(config);
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("Boot", &error)) << error;
    for (int i = 0; i < 3; ++i) engine.Frame(1.0f / 60);
    EXPECT_FALSE(Singleton::Instance()->connected);
    bool offline = false;
    for (const std::string& line : log.Lines())
        offline |= line.find("no network in this run") != std::string::npos;
    EXPECT_TRUE(offline);
}

TEST_F(HudLevelEvents, ALevelFailedThenFinishedSendsEachEventAfterItsProgressionWithTheShownNumber) {
    HUD* hud = &OpenLevel(31);
    // Drops the calls made while the level opened, so the list below starts with the first tap.
    h.Services().TakeCalls();
    hud->OnTapToPlayPressed();
    hud->GameOver();
    hud->OnTapToPlayPressed();  // try again: the same level
    h.Step(2);
    // The retry loaded the scene again, so the old pointer belongs to the HUD that went with it
    // and must not be used any more.
    hud = HUD::Instance();
    hud->OnTapToPlayPressed();
    hud->LevelFinished();
    Calls levelCalls;
    // The search is case-sensitive: "level" finds level_start but not Level31, so the progression
    // calls need the second word. Calls about advertisements match neither and fall out.
    for (std::string& c : h.Services().TakeCalls())
        if (c.find("level") != std::string::npos || c.find("Progression") != std::string::npos)
            levelCalls.push_back(c);
    // Both attempts carry 31 because a failure leaves currentLevel alone. The finish raises it to
    // 32 only after level_end is sent, so that event still names the level played.
    EXPECT_EQ(
        levelCalls,
        (Calls{"gameanalytics.Progression(Start, Level31)", "analytics.LogEvent(level_start, level_id=31)",
               "gameanalytics.Progression(Fail, Level31)", "analytics.LogEvent(level_fail, level_id=31)",
               "gameanalytics.Progression(Start, Level31)", "analytics.LogEvent(level_start, level_id=31)",
               "gameanalytics.Progression(Complete, Level31)",
               "analytics.LogEvent(level_end, level_id=31)"}));
    EXPECT_EQ(Gm().currentLevel, 32) << "raised after its events";
}

TEST(AnalyticsCatalogue, APurchaseSendsItsEventsWithTheirParametersInOrder) {
    test::Harness h;
    LogPurchase(EventState::Attempt, "Color");
    LogPurchase(EventState::Success, "Color");
    // One call sends two events, attempt and then success, so the five calls here make six events.
    LogCustomizationUse(4);
    LogPurchase(EventState::Attempt, "Character");
    LogPurchase(EventState::Failure, "Character");
    const std::vector<AnalyticsEvent> sent = h.Services().Analytics().Sent();
    const Calls expected = {"soft_currency_purchase, state=attempt, type=Color",
                            "soft_currency_purchase, state=success, type=Color",
                            "soft_currency_use, state=attempt, customization_id=4",
                            "soft_currency_use, state=success, customization_id=4",
                            "soft_currency_purchase, state=attempt, type=Character",
                            "soft_currency_purchase, state=failure, type=Character"};
    // The loop indexes expected by the size of sent, so a difference in length must stop the test
    // first.
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(Describe(sent[i].name, sent[i].parameters), expected[i]);
        std::string why;
        EXPECT_TRUE(InCatalogue(sent[i], why)) << why;
    }
}

TEST(AnalyticsCatalogue, RefusesEventsOutsideItsNamesOrderKindsAndValues) {
    // Each row breaks one rule: an unknown name, a missing parameter, text for a number, a number
    // too large, swapped parameters, and two values outside the lists. The shift starts from an
    // int64_t, so 1 << 40 is a valid 1099511627776 that does not fit in 32 bits.
    const struct {
        AnalyticsEvent event;
        const char* why;
    } cases[] = {
        {{"level_won", {{"level_id", int64_t{1}}}}, "no event"},
        {{"level_start", {}}, "takes 1"},
        {{"level_start", {{"level_id", std::string("1")}}}, "not an integer"},
        {{"level_start", {{"level_id", int64_t{1} << 40}}}, "32-bit"},
        {{"soft_currency_purchase", {{"type", std::string("Color")}, {"state", std::string("attempt")}}},
         "must be \"state\""},
        {{"soft_currency_purchase", {{"state", std::string("attempt")}, {"type", std::string("Brick")}}},
         "Brick"},
        {{"banner_show", {{"state", std::string("done")}}}, "done"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(InCatalogue(c.event, why)) << c.event.name;
        // Matching a fragment of the reason makes sure the event was refused for the rule its row
        // breaks and not for another one.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace qb
