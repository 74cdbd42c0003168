// Who is asked for consent, what the answer changes, and changing it later from the start screen:
// the real HUD prefab, opened through the game manager from the Boot scene.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/save.h"
#include "game/save_files.h"
#include "game/singleton.h"
#include "hud/hud.h"
#include "services/consent.h"
#include "support/harness.h"
#include "support/ui_driver.h"

namespace qb {
namespace {

using Calls = std::vector<std::string>;

constexpr const char* LEVEL_SCENE = R"({"objects": [
  {"name": "Main Camera", "components": [{"type": "Camera", "fieldOfView": 70}]},
  {"prefab": "Prefabs/AudioEffects"},
  {"prefab": "Prefabs/HUD"}]})";

/// Sets an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~EnvVar() { old_ ? (void)setenv(name_, old_->c_str(), 1) : (void)unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct DeviceSetup {
    std::string os = "Android OS 13";
    std::optional<std::string> country;
};

class ConsentGame {
public:
    explicit ConsentGame(const DeviceSetup& device)
        : h(test::HarnessOptions{.operatingSystem = device.os, .country = device.country}) {
        for (int i = 1; i <= Singleton::LEVELS_COUNT; ++i)
            h.AddScene("Level" + std::to_string(i), LEVEL_SCENE);
    }

    /// Boots from a save record and runs until the first level's HUD has started.
    Singleton& Boot(const Save& record = {}) {
        test::WriteBytes(h.DataDir() / SaveFormat::FILE_NAME, EncodeSave(record));
        h.LoadScene("Boot");
        h.Step(2);
        return *Singleton::Instance();
    }
    /// Opens the next level as a tap on the finished screen would, and runs until its HUD has started.
    void NextLevel() {
        ++Singleton::Instance()->currentLevel;
        Singleton::Instance()->OpenLevel();
        h.Step(2);
    }
    /// The consent flags the advertising service was given since the last look.
    Calls ConsentCalls() {
        Calls out;
        for (std::string& c : h.Services().TakeCalls())
            if (c.rfind("ads.SetConsent", 0) == 0) out.push_back(std::move(c));
        return out;
    }
    bool Shown(const std::string& path) { return h.GetEngine().Find(path) != nullptr; }
    bool WindowOpen() { return Shown("HUD/ConsentWindow"); }
    Save Stored() { return test::ReadRecord(h.DataDir() / SaveFormat::FILE_NAME); }
    /// The calls of the advertising service only.
    Calls AdCalls() {
        Calls out;
        for (std::string& c : h.Services().TakeCalls())
            if (c.rfind("ads.", 0) == 0) out.push_back(std::move(c));
        return out;
    }

    test::Harness h;
};

TEST(Consent, TheWindowOpensForTheListAndForACountryThatCannotBeFound) {
    struct Case {
        const char* name;
        DeviceSetup device;
        const char* locale;  // LC_ALL while the game runs, for a device reading its locale
        bool asked;
    } cases[] = {
        {"Germany", {.country = "DEU"}, nullptr, true},
        {"Switzerland", {.country = "CHE"}, nullptr, true},
        {"the United Kingdom", {.country = "GBR"}, nullptr, false},
        {"Norway", {.country = "NOR"}, nullptr, false},
        {"a locale without a country", {.country = ""}, nullptr, true},
        {"the locale de_AT", {}, "de_AT.UTF-8", true},
        {"the locale en_GB", {}, "en_GB.UTF-8", false},
        {"the locale C", {}, "C.UTF-8", true},
        {"a country without a code", {}, "es_419.UTF-8", true},
        {"a Windows system in Germany",
         {.os = "Windows 11 (10.0.22631) 64bit", .country = "DEU"},
         nullptr,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<EnvVar> locale;
        if (c.locale) locale.emplace("LC_ALL", c.locale);
        ConsentGame game(c.device);
        Singleton& gm = game.Boot();
        EXPECT_EQ(game.WindowOpen(), c.asked);
        EXPECT_EQ(game.Shown("HUD/MenuButtons/PrivacyButton"), c.asked) << "the Privacy entry";
        // Outside the list the start counts the player as asked and agreeing, and tells the service.
        EXPECT_EQ(gm.asked, !c.asked);
        EXPECT_EQ(gm.agreed, !c.asked);
        EXPECT_EQ(game.ConsentCalls(), Calls{c.asked ? "ads.SetConsent(false)" : "ads.SetConsent(true)"});
    }
}

TEST(Consent, AnAnswerIsSavedTheServiceStartsAgainWithItAndTheWindowStaysClosed) {
    for (bool agree : {true, false}) {
        SCOPED_TRACE(agree ? "agree" : "disagree");
        ConsentGame game({.country = "DEU"});
        Singleton& gm = game.Boot();
        ASSERT_TRUE(game.WindowOpen());
        game.AdCalls();
        test::TapElement(
            game.h, agree ? "ConsentWindow/ConsentBg/AgreeButton" : "ConsentWindow/ConsentBg/DisagreeButton");
        EXPECT_FALSE(game.WindowOpen());
        EXPECT_TRUE(gm.asked);
        EXPECT_EQ(gm.agreed, agree);
        const Save stored = game.Stored();
        EXPECT_TRUE(stored.asked);
        EXPECT_EQ(stored.agreed, agree);
        const Calls calls = game.AdCalls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0], agree ? "ads.SetConsent(true)" : "ads.SetConsent(false)");
        EXPECT_EQ(calls[1].rfind("ads.Init(", 0), 0u) << "the service is started again";

        game.NextLevel();
        EXPECT_FALSE(game.WindowOpen()) << "asked once";
    }
}

TEST(Consent, UnansweredTheWindowComesBackAtEveryLevelStart) {
    ConsentGame game({.country = "FRA"});
    Singleton& gm = game.Boot();
    EXPECT_TRUE(game.WindowOpen());
    game.NextLevel();
    EXPECT_TRUE(game.WindowOpen());
    EXPECT_FALSE(gm.asked);
    EXPECT_FALSE(game.Stored().asked);
}

// The answer is known after the first level start: the privacy entry does not ask the device again.
TEST(Consent, TheDeviceIsAskedItsCountryOnce) {
    ConsentGame game({.country = "FRA"});
    Save answered;
    answered.asked = true;
    game.Boot(answered);
    const int asked = game.h.GetEngine().GetDevice().CountryQueries();
    EXPECT_EQ(asked, 1);
    game.NextLevel();
    game.NextLevel();
    EXPECT_TRUE(game.Shown("HUD/MenuButtons/PrivacyButton") || game.h.GetEngine().Find("PrivacyButton"));
    EXPECT_EQ(game.h.GetEngine().GetDevice().CountryQueries(), asked);
}

TEST(Consent, ThePolicyButtonOpensThePageEachTimeAndLeavesTheWindowOpen) {
    ConsentGame game({.country = "DEU"});
    Singleton& gm = game.Boot();
    test::TapElement(game.h, "ConsentWindow/ConsentBg/PolicyButton");
    test::TapElement(game.h, "ConsentWindow/ConsentBg/PolicyButton");
    const std::string page = gm.Settings().website + "/policy/quenbrook.html";
    EXPECT_EQ(game.h.GetEngine().GetDevice().OpenedUrls(), (Calls{page, page}));
    EXPECT_TRUE(game.WindowOpen());
    EXPECT_FALSE(gm.asked);
}

TEST(Consent, ThePrivacyEntryLetsAPlayerWithdrawAndGiveConsentAgain) {
    ConsentGame game({.country = "DEU"});
    Save record;
    record.asked = true;
    record.agreed = true;
    Singleton& gm = game.Boot(record);
    EXPECT_FALSE(game.WindowOpen()) << "answered before";
    game.AdCalls();

    // Twice in one scene: each answer reaches the service once, without starting it again.
    for (bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "give" : "withdraw");
        test::TapElement(game.h, "MenuButtons/PrivacyButton");
        ASSERT_TRUE(game.WindowOpen());
        test::TapElement(
            game.h, agree ? "ConsentWindow/ConsentBg/AgreeButton" : "ConsentWindow/ConsentBg/DisagreeButton");
        EXPECT_FALSE(game.WindowOpen());
        EXPECT_EQ(gm.agreed, agree);
        EXPECT_EQ(game.Stored().agreed, agree) << "saved at once";
        EXPECT_EQ(game.AdCalls(), Calls{agree ? "ads.SetConsent(true)" : "ads.SetConsent(false)"});
    }
    game.NextLevel();
    EXPECT_FALSE(game.WindowOpen());
    EXPECT_EQ(game.AdCalls(), (Calls{"ads.LoadBanner"})) << "the next opening asks nothing more of consent";
}

TEST(Consent, TheEuListMatchesByContainingTheCode) {
    // The whole list in its order: a misspelled or missing code is a player not asked.
    const std::vector<std::string_view> expected = {
        "AUT", "BEL", "BGR", "HRV", "CYP", "CZE", "DNK", "EST", "FIN", "FRA", "DEU", "GRC", "HUN", "IRL",
        "ITA", "LVA", "LTU", "LUX", "MLT", "NLD", "POL", "PRT", "ROU", "SVK", "SVN", "ESP", "SWE", "CHE"};
    EXPECT_EQ(std::vector<std::string_view>(EU_COUNTRIES.begin(), EU_COUNTRIES.end()), expected);
    for (std::string_view code : {"AUT", "DEU", "CHE", "SWE", "HRV", ""})
        EXPECT_TRUE(InEuCountryList(code)) << code;
    for (std::string_view code : {"GBR", "NOR", "ISL", "LIE", "USA", "deu", "DEUX"})
        EXPECT_FALSE(InEuCountryList(code)) << code;
    // Shorter codes are found inside an entry: the list's rule, kept as it is.
    EXPECT_TRUE(InEuCountryList("EU"));
}

}  // namespace
}  // namespace qb
