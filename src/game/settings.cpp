/*
 * Reads the build settings from JSON text and checks the form of each entry. Load fetches the text
 * from the resources and logs the problems, while Parse only collects them, so it can be used on
 * text from elsewhere. A bad entry stays empty and does not keep the others from being read.
 */
#include "game/settings.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/scene/resources.h"

namespace qb {

namespace {

constexpr const char* FILE_NAME = "settings.json";

bool AllOf(const std::string& s, size_t length, bool (*ok)(char)) {
    // The length is compared first and must match exactly, so an empty string fails for a length
    // of 8 or 10.
    return s.size() == length && std::all_of(s.begin(), s.end(), ok);
}
bool LowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
bool Digit(char c) {
    return c >= '0' && c <= '9';
}

using Check = bool (*)(const std::string&);

// Writes `out` only once the value has passed its check. A value that is not a string is reported
// as missing.
void Read(const nlohmann::json& doc, const char* key, std::string& out, Check check, const char* expected,
          std::vector<std::string>& problems) {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) {
        problems.push_back(std::string(FILE_NAME) + ": " + key + " is missing");
        return;
    }
    std::string value = it->get<std::string>();
    if (!check(value)) {
        problems.push_back(std::string(FILE_NAME) + ": " + key + " must be " + expected);
        return;
    }
    out = std::move(value);
}

}  // namespace

BuildSettings BuildSettings::Parse(std::string_view text, std::vector<std::string>& problems) {
    BuildSettings s;
    // Parsing without exceptions: malformed text gives a discarded value, which the next test
    // turns into a problem.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        problems.push_back(std::string(FILE_NAME) + ": not a JSON object");
        return s;
    }
    Read(
        doc, "AD_APP_KEY", s.adAppKey, [](const std::string& v) { return AllOf(v, 8, LowerHex); },
        "8 lowercase hexadecimal characters", problems);
    Read(
        doc, "website", s.website,
        [](const std::string& v) { return v.rfind("https://", 0) == 0 && v.size() > 8 && v.back() != '/'; },
        "an https:// address without a trailing slash", problems);
    Read(
        doc, "androidAppId", s.androidAppId, [](const std::string& v) { return !v.empty(); },
        "an application id", problems);
    Read(
        doc, "appleAppId", s.appleAppId, [](const std::string& v) { return AllOf(v, 10, Digit); },
        "10 digits", problems);
    // Optional: a build without it, or with it empty, makes no check.
    if (doc.contains("connectivityCheck"))
        Read(
            doc, "connectivityCheck", s.connectivityCheck,
            [](const std::string& v) { return v.empty() || (v.rfind("https://", 0) == 0 && v.size() > 8); },
            "empty or an https:// address", problems);
    return s;
}

BuildSettings BuildSettings::Load() {
    std::vector<std::string> problems;
    BuildSettings s;
    // Without the file, the settings come back with their strings empty and the game still starts.
    if (auto text = Resources::LoadText("settings", {".json"})) {
        s = Parse(*text, problems);
    } else {
        problems.push_back(std::string(FILE_NAME) + " is missing from the resource directory");
    }
    for (const std::string& p : problems) Log::Error(p);
    return s;
}

}  // namespace qb
