#pragma once
// Settings of the build, from resources/settings.json: the advertising key, the maker's web site and the
// store identifiers. They live in that one file so that no key is written into the code.
#include <string>
#include <string_view>
#include <vector>

namespace qb {

struct BuildSettings {
    std::string adAppKey;           // 8 lowercase hexadecimal characters
    std::string website;            // "https://..." without a trailing slash
    std::string androidAppId;       // the Android application id
    std::string appleAppId;         // the numeric app-store identifier (10 digits), for iOS and macOS
    std::string connectivityCheck;  // the page the connectivity check asks for, "https://..."; empty: none

    /// Reads the settings file of the running engine's resources; each problem is logged as one error line
    /// and leaves its entry empty.
    static BuildSettings Load();
    /// The settings in a file's text; each problem found is appended to `problems`.
    static BuildSettings Parse(std::string_view text, std::vector<std::string>& problems);
};

}  // namespace qb
