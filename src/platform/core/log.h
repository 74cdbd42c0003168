#pragma once
// The engine's log: one line per message on standard error, and an optional sink for tests.
#include <functional>
#include <string>
#include <string_view>

namespace qb {

enum class LogLevel { Info, Warning, Error };

struct Log {
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    /// Replaces where lines go; an empty sink restores standard error. Returns the previous sink.
    static Sink SetSink(Sink sink);
    /// Drops info lines (warnings and errors still pass); the headless game uses it.
    static void SetQuiet(bool quiet);
};

}  // namespace qb
