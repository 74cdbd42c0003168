// libFuzzer target for settings.json: any text gives settings or one-line problems naming the file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "game/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    const qb::BuildSettings settings = qb::BuildSettings::Parse(text, problems);
    for (const std::string& p : problems) {
        qb::fuzz::RequireOneLine(p, "settings_fuzz", 300);
        qb::fuzz::Require(p.rfind("settings.json", 0) == 0, "settings_fuzz",
                          "a problem without its file:", p);
    }
    if (problems.empty()) {
        qb::fuzz::Require(settings.adAppKey.size() == 8, "settings_fuzz", "a key not of 8 characters taken");
        qb::fuzz::Require(settings.website.rfind("https://", 0) == 0, "settings_fuzz",
                          "a website not https taken");
    }
    return 0;
}
