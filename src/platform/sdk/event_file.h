#pragma once
// Where the simulated analytics, game-analytics and social services put what a real service would
// receive: one JSON object a line, appended to events.jsonl in the data directory:
//
//   {"time":"2024-05-01T12:00:00.125Z","service":"analytics","name":"level_start","parameters":{"level_id":7}}
//
// Parameters keep the order they were sent in. A full or missing disk never stops the game: the first
// failed line is logged, later ones are dropped quietly until a line is written again (said in an info
// line). A line the disk filled up in the middle of is taken back off, so the file holds whole lines.
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/sdk/analytics.h"

namespace qb {

class EventFile {
public:
    using Clock = std::function<std::string()>;
    static constexpr const char* FILE_NAME = "events.jsonl";

    /// Appends to `path`, stamping each line with `clock` (UTC, ISO 8601, milliseconds by default).
    explicit EventFile(std::filesystem::path path, Clock clock = UtcNow);

    /// Appends one line; safe from any thread.
    void Write(std::string_view service, std::string_view name, const AnalyticsParameters& parameters);

    const std::filesystem::path& Path() const { return path_; }
    /// "2024-05-01T12:00:00.125Z".
    static std::string UtcNow();
    /// One line as Write puts it, without its newline.
    static std::string Line(std::string_view time, std::string_view service, std::string_view name,
                            const AnalyticsParameters& parameters);

    /// A line of the file as `quenbrook events` prints it, on one line whatever its values hold:
    /// "2024-05-01T12:00:00.125Z  analytics  level_start, level_id=7"; empty when `only` names another
    /// event. False for a line that is not an event.
    static bool Describe(const std::string& line, const std::string& only, std::string& out);

private:
    bool Append(const std::string& text, std::string& error);

    std::filesystem::path path_;
    Clock clock_;
    std::mutex mutex_;
    bool failing_ = false;
    // A line cut short by a full disk that could not be taken back: the next one starts on a line of its own.
    bool brokenLine_ = false;
    // The file is looked at once, before this launch's first line: one cut short when an earlier
    // launch ended (a kill, a full disk) would otherwise swallow it.
    bool endChecked_ = false;
};

}  // namespace qb
