#pragma once
// The device's country as the game's region rules want it: the ISO 3166 three-letter code ("DEU"),
// an empty code for a locale that names no country, or none when it cannot be given.
#include <optional>
#include <string>
#include <string_view>

namespace qb {

/// "DE" or "de" gives "DEU"; a code ISO 3166 does not assign gives none.
std::optional<std::string> CountryAlpha3(std::string_view alpha2);
/// The country of a locale name such as "de_DE.UTF-8" or "pt_BR@euro"; "C", "POSIX" and "en" name no
/// country (empty); a territory without a three-letter code ("xx_QQ", "es_419") gives none.
std::optional<std::string> CountryFromLocale(std::string_view locale);
/// The locale of the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty; none when none is.
std::optional<std::string> CountryFromEnvironment();
/// A country given by hand: two letters ("ch"), three letters ("CHE", kept as they are once in upper
/// case) or empty for no country; none for anything else.
std::optional<std::string> ParseCountryCode(std::string_view code);

}  // namespace qb
