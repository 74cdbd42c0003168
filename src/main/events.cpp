// quenbrook events: what the simulated analytics, game-analytics and social services were sent, as
// they recorded it in events.jsonl. It only reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "main/options.h"
#include "platform/core/one_line.h"
#include "platform/device/device.h"
#include "platform/sdk/event_file.h"

namespace qb {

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
        if (!EventFile::Describe(line, name, out)) {
            ++skipped;
            continue;
        }
        if (!out.empty()) std::printf("%s\n", out.c_str());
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
