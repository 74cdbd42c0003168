// quenbrook events: what the simulated analytics, game-analytics and social services were sent, as
// they recorded it in events.jsonl. It only reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "main/options.h"
#include "platform/core/one_line.h"
#include "platform/device/device.h"
#include "platform/sdk/event_file.h"

namespace qb {

namespace {

/// "2024-05-01T12:00:00.125Z  analytics  level_start, level_id=7"; false for a line that is not an event.
bool Format(const std::string& line, const std::string& only, std::string& out) {
    const auto event = nlohmann::ordered_json::parse(line, nullptr, false);
    if (event.is_discarded() || !event.is_object()) return false;
    auto text = [&](const char* key) -> const std::string* {
        auto it = event.find(key);
        return it != event.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
    };
    const std::string *time = text("time"), *service = text("service"), *name = text("name");
    auto parameters = event.find("parameters");
    if (!time || !service || !name || parameters == event.end() || !parameters->is_object()) return false;
    if (!only.empty() && *name != only) {
        out.clear();
        return true;
    }
    out = *time + "  " + *service + "  " + *name;
    for (const auto& [key, value] : parameters->items())
        out += ", " + key + "=" + (value.is_string() ? value.get<std::string>() : value.dump());
    return true;
}

}  // namespace

int RunEvents(const CommonOptions& options, const std::string& name) {
    const std::filesystem::path dir = options.dataDir.empty() ? Device::DefaultDataDir() : options.dataDir;
    const std::filesystem::path path = dir / EventFile::FILE_NAME;
    // Without blocking: a pipe at the name would wait for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "no events recorded at %s (%s)\n", OneLine(path.string()).c_str(),
                     errno == ENOENT ? "no such file" : std::strerror(errno));
        return 1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        std::fprintf(stderr, "%s: not a regular file, so no events to read\n",
                     OneLine(path.string()).c_str());
        return 1;
    }
    FILE* in = ::fdopen(fd, "rb");
    if (!in) {
        ::close(fd);
        std::fprintf(stderr, "%s: cannot be read\n", OneLine(path.string()).c_str());
        return 1;
    }
    std::string line, out;
    long long skipped = 0;
    char* buffer = nullptr;
    size_t capacity = 0;
    for (ssize_t n; (n = ::getline(&buffer, &capacity, in)) >= 0;) {
        line.assign(buffer, static_cast<size_t>(n));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (line.empty()) continue;
        if (!Format(line, name, out)) {
            ++skipped;
            continue;
        }
        // A value that holds a line break must not print as a second event.
        if (!out.empty()) std::printf("%s\n", OneLine(out, 4000).c_str());
    }
    std::free(buffer);
    std::fclose(in);
    // A line cut short by a full disk is no reason to hide the others.
    std::fflush(stdout);
    if (skipped > 0)
        std::fprintf(stderr, "%lld lines of %s are not events; left out\n", skipped, path.c_str());
    return 0;
}

}  // namespace qb
