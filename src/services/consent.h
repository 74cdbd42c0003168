#pragma once
// Consent and region: who is asked for consent to personalised advertising, and the answer's way to
// the save file and the advertising service. The region test is the game manager's (IsFromEU), the
// consent window the HUD's (AskForConsent, ConsentResponse, OnPolicyButtonPressed, OnPrivacyPressed).
#include <array>
#include <string_view>

namespace qb {

/// The countries whose players are asked, in the order they are searched.
inline constexpr std::array<std::string_view, 28> EU_COUNTRIES = {
    "AUT", "BEL", "BGR", "HRV", "CYP", "CZE", "DNK", "EST", "FIN", "FRA", "DEU", "GRC", "HUN", "IRL",
    "ITA", "LVA", "LTU", "LUX", "MLT", "NLD", "POL", "PRT", "ROU", "SVK", "SVN", "ESP", "SWE", "CHE"};

/// Whether an entry of the list contains the code: equality for three letters, and true for an empty
/// code, which every entry contains.
bool InEuCountryList(std::string_view code);

/// The privacy-policy page on the maker's web site.
inline constexpr std::string_view POLICY_PATH = "/policy/quenbrook.html";

}  // namespace qb
