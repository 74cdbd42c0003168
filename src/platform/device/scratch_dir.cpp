#include "platform/device/scratch_dir.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace qb {

namespace {

struct Registry {
    std::mutex mutex;
    std::set<std::filesystem::path> dirs;
};

Registry& Dirs() {
    static Registry* registry = new Registry;  // never destroyed: the watcher may outlive main's statics
    return *registry;
}

// A signal handler may not free memory or walk directories, so SIGINT and SIGTERM are blocked and a
// thread of its own waits for them, removes the scratch directories and ends the process by the signal.
// Threads made later inherit the blocked mask; the commands make their scratch directory before their engine.
void WatchSignals() {
#ifndef __EMSCRIPTEN__  // the web build has no threads, and nothing sends it these signals
    static std::once_flag once;
    std::call_once(once, [] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread([set] {
            int sig = 0;
            while (sigwait(&set, &sig) != 0) {
            }
            {
                std::lock_guard lock(Dirs().mutex);
                std::error_code ec;
                for (const auto& dir : Dirs().dirs) std::filesystem::remove_all(dir, ec);
            }
            signal(sig, SIG_DFL);
            pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
            raise(sig);
            _exit(128 + sig);
        }).detach();
    });
#endif
}

}  // namespace

ScratchDir::ScratchDir(const std::string& prefix) {
    WatchSignals();
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        error_ = "no temporary directory: " + ec.message();
        return;
    }
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    std::lock_guard lock(Dirs().mutex);
    if (!::mkdtemp(pattern.data())) {
        error_ = "cannot make a directory in " + base.string() + ": " + std::strerror(errno);
        return;
    }
    path_ = pattern;
    Dirs().dirs.insert(path_);
}

ScratchDir::~ScratchDir() {
    if (path_.empty()) return;
    std::lock_guard lock(Dirs().mutex);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    Dirs().dirs.erase(path_);
}

}  // namespace qb
