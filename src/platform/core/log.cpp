#include "platform/core/log.h"

#include <cstdio>
#include <mutex>

#include "platform/core/one_line.h"

namespace qb {

namespace {
// The analytics worker thread may log, so the sink is guarded.
std::mutex& LogMutex() {
    static std::mutex m;
    return m;
}
Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}
bool quiet = false;

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view raw) {
    // A message may carry text from a file: it stays one line.
    const std::string line = OneLine(raw, 4000);
    const std::string_view message = line;
    std::lock_guard lock(LogMutex());
    if (CurrentSink()) {
        CurrentSink()(level, message);
        return;
    }
    if (quiet && level == LogLevel::Info) return;
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
}

Log::Sink Log::SetSink(Sink sink) {
    std::lock_guard lock(LogMutex());
    Sink old = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return old;
}

void Log::SetQuiet(bool q) {
    std::lock_guard lock(LogMutex());
    quiet = q;
}

}  // namespace qb
