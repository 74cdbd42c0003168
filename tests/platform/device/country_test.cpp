/*
 * Checks how a country code is derived from a locale name, a two-letter code, the environment or a
 * value given by hand. Every route ends in an upper-case three-letter code, and an optional result
 * tells a missing answer from an empty one. The environment test changes variables of the whole
 * process, so it saves them first and puts them back at the end.
 */
#include "platform/device/country.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/device/device.h"

namespace qb {
namespace {

using Code = std::optional<std::string>;

TEST(Country, ALocaleNameGivesTheThreeLetterCodeOfItsTerritory) {
    struct Case {
        const char* locale;
        // Empty means the name has no territory part, as in "C" or "en"; nullopt means it has one
        // that yields no code, as in "de_" or "es_419".
        Code code;
    } cases[] = {
        {"de_DE.UTF-8", "DEU"},
        {"de_CH", "CHE"},
        {"en_GB.ISO-8859-1", "GBR"},
        {"sv_FI@euro", "FIN"},
        {"pt_br.utf8", "BRA"},
        {"sr_RS@latin", "SRB"},
        {"nb_NO.UTF-8", "NOR"},
        {"C", ""},
        {"C.UTF-8", ""},
        {"POSIX", ""},
        {"en", ""},
        {"es_419.UTF-8", std::nullopt},
        {"xx_QQ", std::nullopt},
        {"de_", std::nullopt},
        {"de_DEU", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CountryFromLocale(c.locale), c.code) << c.locale;
}

TEST(Country, EveryTwoLetterCodeHasItsOwnThreeLetterCode) {
    std::set<std::string> seen;
    int assigned = 0;
    // Tries all 676 pairs of letters, so a missing, extra or repeated entry shows up in the count
    // or in the set.
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b)
            if (Code code = CountryAlpha3(std::string{a, b})) {
                ++assigned;
                EXPECT_EQ(code->size(), 3u);
                EXPECT_TRUE(seen.insert(*code).second) << *code << " twice";
            }
    EXPECT_EQ(assigned, 249) << "the officially assigned codes of ISO 3166-1";
    EXPECT_EQ(CountryAlpha3("ch"), "CHE");
}

TEST(Country, TheEnvironmentIsReadInTheOrderTheCLibraryReadsIt) {
    struct Var {
        const char* name;
        // Stays empty for a variable that was not set, which differs from one set to "". The text
        // is copied because setenv may invalidate the pointer getenv returned.
        std::optional<std::string> old;
    } vars[] = {{"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANG", {}}};
    for (Var& v : vars)
        if (const char* value = std::getenv(v.name)) v.old = value;
    // A null argument unsets the variable, while "" sets it to an empty value; the cases below
    // need both.
    auto set = [](const char* all, const char* messages, const char* lang) {
        const char* values[] = {all, messages, lang};
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        for (int i = 0; i < 3; ++i)
            values[i] ? (void)setenv(names[i], values[i], 1) : (void)unsetenv(names[i]);
    };
    set("fr_FR.UTF-8", "de_DE.UTF-8", "en_US.UTF-8");
    EXPECT_EQ(CountryFromEnvironment(), "FRA");
    set("", "de_DE.UTF-8", "en_US.UTF-8");
    EXPECT_EQ(CountryFromEnvironment(), "DEU") << "an empty variable counts as unset";
    set(nullptr, nullptr, "en_US.UTF-8");
    EXPECT_EQ(CountryFromEnvironment(), "USA");
    // The device is built here, after the variables are set, so it sees the same locale as the
    // line above.
    EXPECT_EQ(Device().Country(), "USA") << "a device given no country reads the locale";
    DeviceConfig given;
    given.country = "CHE";
    EXPECT_EQ(Device(given).Country(), "CHE");
    set(nullptr, nullptr, nullptr);
    EXPECT_EQ(CountryFromEnvironment(), std::nullopt);
    // EXPECT checks do not leave the test on failure, so this restore is still reached after a
    // mismatch. An ASSERT above it would skip it.
    for (const Var& v : vars) v.old ? (void)setenv(v.name, v.old->c_str(), 1) : (void)unsetenv(v.name);
}

TEST(Country, ACodeGivenByHandIsTwoOrThreeLettersOrNone) {
    EXPECT_EQ(ParseCountryCode("DEU"), "DEU");
    EXPECT_EQ(ParseCountryCode("deu"), "DEU");
    EXPECT_EQ(ParseCountryCode("ch"), "CHE");
    EXPECT_EQ(ParseCountryCode(""), "");
    // "QQ" has a valid length but is unassigned, "D3U" contains a digit, and "de_DE" is a locale
    // name rather than a code.
    for (const char* bad : {"D", "QQ", "DEUT", "D3U", "de_DE"})
        EXPECT_EQ(ParseCountryCode(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace qb
