#include "platform/sdk/event_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/one_line.h"
#include "platform/device/file_store.h"

namespace qb {

namespace {

/// True when a file is there and its last byte is not a line break; never blocks or follows a link.
bool EndsMidLine(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    char last = '\n';
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        ::pread(fd, &last, 1, st.st_size - 1) != 1)
        last = '\n';
    ::close(fd);
    return last != '\n';
}

}  // namespace

EventFile::EventFile(std::filesystem::path path, Clock clock)
    : path_(std::move(path)), clock_(std::move(clock)) {}

std::string EventFile::UtcNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The part of a second that time_t drops: 1714564800125 ms since the epoch leaves 125, written
    // after the seconds as ".125Z".
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis));
    return text;
}

std::string EventFile::Line(std::string_view time, std::string_view service, std::string_view name,
                            const AnalyticsParameters& parameters) {
    nlohmann::ordered_json line;
    line["time"] = time;
    line["service"] = service;
    line["name"] = name;
    // Starts as an object so that an event without parameters gives {} and not null. A repeated
    // parameter name keeps its first position but takes the last value.
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const auto& [parameter, value] : parameters) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            values[parameter] = *text;
        } else {
            values[parameter] = std::get<int64_t>(value);
        }
    }
    line["parameters"] = std::move(values);
    // Names come from the game, but a stray byte must not make the file unreadable.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool EventFile::Describe(const std::string& line, const std::string& only, std::string& out) {
    const auto event = nlohmann::ordered_json::parse(line, nullptr, false);
    if (event.is_discarded() || !event.is_object()) return false;
    auto text = [&](const char* key) -> const std::string* {
        auto it = event.find(key);
        return it != event.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
    };
    const std::string *time = text("time"), *service = text("service"), *name = text("name");
    auto parameters = event.find("parameters");
    if (!time || !service || !name || parameters == event.end() || !parameters->is_object()) return false;
    out.clear();
    if (!only.empty() && *name != only) return true;
    std::string shown = *time + "  " + *service + "  " + *name;
    for (const auto& [key, value] : parameters->items())
        shown += ", " + key + "=" +
                 (value.is_string()
                      ? value.get<std::string>()
                      : value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    // A value that holds a line break must not print as a second event.
    out = OneLine(shown, 4000);
    return true;
}

void EventFile::Write(std::string_view service, std::string_view name,
                      const AnalyticsParameters& parameters) {
    // Done outside the lock, so the clock must bear calls from several threads at once, and lines
    // may land slightly out of time order.
    std::string text = Line(clock_(), service, name, parameters) + "\n";
    std::lock_guard lock(mutex_);
    std::string error;
    if (Append(text, error)) {
        // Three failures followed by a success log one error and one info line.
        if (failing_) Log::Info("events are recorded in " + path_.string() + " again");
        failing_ = false;
        return;
    }
    if (!failing_)
        Log::Error("could not record an event in " + path_.string() + " (" + error + "); the game goes on");
    failing_ = true;
}

bool EventFile::Append(const std::string& text, std::string& error) {
    // Opened for each line: a file removed or a disk that comes back is picked up at the next event.
    bool cutShort = false;
    if (!endChecked_) {
        endChecked_ = true;
        if (EndsMidLine(path_)) brokenLine_ = true;
    }
    if (FileStore::Append(path_, brokenLine_ ? "\n" + text : text, error, &cutShort)) {
        brokenLine_ = false;
        return true;
    }
    if (cutShort) brokenLine_ = true;
    return false;
}

}  // namespace qb
