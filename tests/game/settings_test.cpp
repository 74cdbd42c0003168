/*
 * Checks the build settings in two ways: the shipped file through Load, and small JSON texts
 * through Parse. Parse hands back the settings and reports its complaints in a list, so a rejected
 * entry leaves its own field empty while valid neighbours keep their values.
 */
#include "game/settings.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace qb {
namespace {

TEST(BuildSettings, TheShippedFileIsComplete) {
    test::Harness h;
    test::LogCapture log;
    BuildSettings s = BuildSettings::Load();
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
    EXPECT_EQ(s.adAppKey.size(), 8u);
    EXPECT_EQ(s.androidAppId, "com.tavrin.quenbrook");
    EXPECT_EQ(s.appleAppId.size(), 10u);
    // rfind with start position 0 can match at the beginning alone, which makes this a prefix
    // test.
    EXPECT_EQ(s.website.rfind("https://", 0), 0u);
}

TEST(BuildSettings, EachBadEntryIsOneProblemAndStaysEmpty) {
    // Holds the three valid entries without braces or key, so each case can splice it in after its
    // own AD_APP_KEY.
    const std::string good =
        R"("website": "https://maker.example", "androidAppId": "com.maker.game", "appleAppId": "1234567890")";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> problems;
        std::string key, website;
    } cases[] = {
        {"valid", R"({"AD_APP_KEY": "0a1b2c3d", )" + good + "}", {}, "0a1b2c3d", "https://maker.example"},
        {"upper-case key",
         R"({"AD_APP_KEY": "0A1B2C3D", )" + good + "}",
         {"settings.json: AD_APP_KEY must be 8 lowercase hexadecimal characters"},
         "",
         "https://maker.example"},
        {"short key",
         R"({"AD_APP_KEY": "0a1b2c3", )" + good + "}",
         {"settings.json: AD_APP_KEY must be 8 lowercase hexadecimal characters"},
         "",
         "https://maker.example"},
        {"no key", "{" + good + "}", {"settings.json: AD_APP_KEY is missing"}, "", "https://maker.example"},
        {"plain http and a short store id",
         R"({"AD_APP_KEY": "0a1b2c3d", "website": "http://maker.example", "androidAppId": "a", "appleAppId": "123"})",
         {"settings.json: website must be an https:// address without a trailing slash",
          "settings.json: appleAppId must be 10 digits"},
         "0a1b2c3d",
         ""},
        {"not JSON", "AD_APP_KEY=0a1b2c3d", {"settings.json: not a JSON object"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each case; the whole list is compared, so the number and order of
        // problems count too. In the plain http case website comes before appleAppId, and the
        // androidAppId "a" raises nothing.
        std::vector<std::string> problems;
        BuildSettings s = BuildSettings::Parse(c.text, problems);
        EXPECT_EQ(problems, c.problems);
        EXPECT_EQ(s.adAppKey, c.key);
        EXPECT_EQ(s.website, c.website);
    }
}

}  // namespace
}  // namespace qb
