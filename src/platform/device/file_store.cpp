#include "platform/device/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/core/log.h"

namespace qb {

namespace {

std::function<void()>& StorageFlush() {
    static std::function<void()> flush;
    return flush;
}

void FlushStorage() {
    if (const std::function<void()>& flush = StorageFlush()) flush();
}

}  // namespace

void FileStore::SetStorageFlush(std::function<void()> flush) {
    StorageFlush() = std::move(flush);
}

namespace {

#ifdef __EMSCRIPTEN__
// The browser's C library has no renameat2; the callers' fallbacks for file systems without it apply.
constexpr unsigned RENAME_NOREPLACE = 1, RENAME_EXCHANGE = 2;
int renameat2(int, const char*, int, const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}
#endif

std::string Describe(const std::filesystem::path& path, const char* what) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

struct Injected {
    std::filesystem::path path;
    int err;
    size_t accepted;
};

std::vector<Injected>& InjectedOpenFailures() {
    static std::vector<Injected> failures;
    return failures;
}

std::vector<Injected>& InjectedWriteFailures() {
    static std::vector<Injected> failures;
    return failures;
}

/// Whether `path` is `root` or lies under it, compared name by name.
bool Under(const std::filesystem::path& path, const std::filesystem::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == root.end()) break;  // a trailing separator
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

const Injected* FindInjected(const std::vector<Injected>& failures, const std::filesystem::path& path) {
    for (const Injected& failure : failures)
        if (Under(path, failure.path)) return &failure;
    return nullptr;
}

void Forget(std::vector<Injected>& failures, const std::filesystem::path& path) {
    for (auto it = failures.begin(); it != failures.end(); ++it) {
        if (it->path == path) {
            failures.erase(it);
            return;
        }
    }
}

int Open(const std::filesystem::path& path, int flags, mode_t mode = 0) {
    if (const Injected* failure = FindInjected(InjectedOpenFailures(), path)) {
        errno = failure->err;
        return -1;
    }
    return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

// Directories, links, pipes and devices have no place at a name this store writes.
bool IsStray(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool MoveStrayAside(const std::filesystem::path& path, const std::filesystem::path& asideBase,
                    std::string& error) {
    auto aside = FileStore::MoveAside(path, asideBase, error);
    if (!aside) return false;
    Log::Warning(path.string() + " was not a regular file; moved it to " + aside->string());
    return true;
}

/// Opens the temporary file for writing: a regular file with no other name. Anything else found there is
/// repaired first: our own file we may not write, or one with a second name, is removed; a directory, link
/// or pipe is moved aside.
int OpenTemporary(const std::filesystem::path& tmp, const std::filesystem::path& asideBase,
                  std::string& error) {
    constexpr int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = Open(tmp, flags | (attempt > 0 ? O_EXCL : 0), 0644);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) return fd;
        const int openErrno = errno;
        if (fd >= 0) ::close(fd);
        if (::lstat(tmp.c_str(), &st) != 0 || attempt > 0) {
            errno = fd >= 0 ? EEXIST : openErrno;
            error = Describe(tmp, "cannot create");
            return -1;
        }
        if (S_ISREG(st.st_mode)) {
            if (::unlink(tmp.c_str()) != 0) {
                error = Describe(tmp, "cannot remove");
                return -1;
            }
        } else if (!MoveStrayAside(tmp, asideBase, error)) {
            return -1;
        }
    }
    return -1;
}

// Closes on every path out; a close that fails is reported by Close().
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

/// Writes every byte, from offset 0 or, with `append`, at the end; `done` counts what went through.
bool WriteAll(int fd, std::string_view bytes, const std::filesystem::path& path, bool append, size_t& done) {
    const Injected* failure = FindInjected(InjectedWriteFailures(), path);
    done = 0;
    while (done < bytes.size()) {
        size_t chunk = bytes.size() - done;
        if (failure) {
            if (done >= failure->accepted) {
                errno = failure->err;
                return false;
            }
            chunk = std::min(chunk, failure->accepted - done);
        }
        ssize_t n = append ? ::write(fd, bytes.data() + done, chunk)
                           : ::pwrite(fd, bytes.data() + done, chunk, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
    size_t done = 0;
    return WriteAll(fd, bytes, path, false, done);
}

bool SyncPath(const std::filesystem::path& path, int flags, std::string& error) {
    Fd fd(Open(path, flags));
    if (fd.Get() < 0 || ::fsync(fd.Get()) != 0) {
        error = Describe(path, "cannot flush");
        return false;
    }
    return true;
}

}  // namespace

bool FileStore::Exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> FileStore::Read(const std::filesystem::path& path, size_t maxBytes,
                                           std::string& error, ReadFault* fault) {
    auto fail = [&](ReadFault why, std::string message) {
        if (fault) *fault = why;
        error = std::move(message);
        return std::nullopt;
    };
    // Non-blocking, so that a pipe at the name cannot hold the game up.
    Fd fd(Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
    if (fd.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return fail(ReadFault::Missing, Describe(path, "cannot open"));
        if (errno == ELOOP) return fail(ReadFault::NotAFile, path.string() + " is a symbolic link");
        return fail(ReadFault::Unopenable, Describe(path, "cannot open"));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return fail(ReadFault::Unopenable, Describe(path, "cannot open"));
    if (!S_ISREG(st.st_mode)) return fail(ReadFault::NotAFile, path.string() + " is not a regular file");
    if (static_cast<size_t>(st.st_size) > maxBytes) {
        return fail(ReadFault::TooLarge,
                    path.string() + " is too large (" + std::to_string(st.st_size) + " bytes)");
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pread(fd.Get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(ReadFault::Unopenable, Describe(path, "cannot read"));
        if (n == 0) break;  // shrank while we read: what is there is the content
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

std::filesystem::path FileStore::TempPath(const std::filesystem::path& path) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    return tmp;
}

bool FileStore::Replace(const std::filesystem::path& path, std::string_view bytes,
                        const std::filesystem::path& asideBase, std::string& error) {
    const std::filesystem::path tmp = TempPath(path);
    // Only regular files are ever exchanged: a directory or link swapped into the temporary name would
    // break, or be written through by, every later save.
    if (IsStray(path) && !MoveStrayAside(path, asideBase, error)) return false;
    // The temporary file is overwritten rather than truncated: truncating a file and writing it again costs
    // several times more than overwriting blocks it already has.
    Fd fd(OpenTemporary(tmp, asideBase, error));
    if (fd.Get() < 0) return false;
    if (!WriteAll(fd.Get(), bytes, tmp) || ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0) {
        error = Describe(tmp, "cannot write");
        return false;
    }
    if (!fd.Close()) {
        error = Describe(tmp, "cannot write");
        return false;
    }
    // Exchanging the names keeps the old file as the next temporary file, so the next save again overwrites
    // instead of creating a file. The first save has nothing to exchange with; some file systems cannot.
    if (renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) return true;
    if (errno != ENOENT && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        error = Describe(path, "cannot replace");
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        error = Describe(path, "cannot replace");
        return false;
    }
    // The browser's files live in memory and it may end a page at any time: every replacement goes
    // to its storage straight away (the whole directory in one transaction: the old or the new record).
    FlushStorage();
    return true;
}

bool FileStore::Append(const std::filesystem::path& path, std::string_view bytes, std::string& error,
                       bool* cutShort) {
    if (cutShort) *cutShort = false;
    // Non-blocking, so that a pipe at the name cannot hold the game up.
    Fd fd(Open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0644));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) {
        error = Describe(path, "cannot open");
        return false;
    }
    size_t done = 0;
    if (WriteAll(fd.Get(), bytes, path, true, done)) {
        if (fd.Close()) return true;
        error = Describe(path, "cannot write");
        return false;
    }
    error = Describe(path, "cannot write");
    // Shrinking needs no free space: what went through is taken back.
    if (done > 0 && (!S_ISREG(st.st_mode) || ::ftruncate(fd.Get(), st.st_size) != 0) && cutShort)
        *cutShort = true;
    return false;
}

bool FileStore::Write(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    Fd fd(Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (fd.Get() < 0) {
        error = Describe(path, "cannot create");
        return false;
    }
    if (!WriteAll(fd.Get(), bytes, path) || !fd.Close()) {
        error = Describe(path, "cannot write");
        return false;
    }
    return true;
}

bool FileStore::Sync(const std::filesystem::path& path, std::string& error) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    if (!SyncPath(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, error) ||
        !SyncPath(dir, O_RDONLY | O_DIRECTORY, error))
        return false;
    FlushStorage();
    return true;
}

bool FileStore::MakeDirectory(const std::filesystem::path& path, std::string& error) {
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    error = "cannot make the directory " + path.string() + ": " + std::strerror(errno);
    return false;
}

bool FileStore::Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string& error) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = "cannot rename " + from.string() + " to " + to.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::optional<std::filesystem::path> FileStore::MoveAside(const std::filesystem::path& path,
                                                          const std::filesystem::path& base,
                                                          std::string& error) {
    // Enough for any real history of damaged files; past it something keeps making them.
    constexpr int MAX_ASIDE = 1000;
    for (int n = 0; n < MAX_ASIDE; ++n) {
        // Appended piece by piece: g++ 12 at -O3 misreads `"." + std::to_string(n)` as an overlapping copy.
        std::filesystem::path to = base;
        if (n > 0) {
            to += ".";
            to += std::to_string(n);
        }
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
            error = "cannot rename " + path.string() + " to " + to.string() + ": " + std::strerror(errno);
            return std::nullopt;
        }
        // A file system without the no-replace rename: look first, which is enough in our own directory.
        if (Exists(to)) continue;
        if (::rename(path.c_str(), to.c_str()) == 0) return to;
        error = "cannot rename " + path.string() + " to " + to.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    error = "cannot move " + path.string() + " aside: " + std::to_string(MAX_ASIDE) + " names of " +
            base.string() + " are taken";
    return std::nullopt;
}

InjectedOpenFailure::InjectedOpenFailure(std::filesystem::path path, int err) : path_(std::move(path)) {
    InjectedOpenFailures().push_back({path_, err, 0});
}

InjectedOpenFailure::~InjectedOpenFailure() {
    Forget(InjectedOpenFailures(), path_);
}

InjectedWriteFailure::InjectedWriteFailure(std::filesystem::path path, int err, size_t accepted)
    : path_(std::move(path)) {
    InjectedWriteFailures().push_back({path_, err, accepted});
}

InjectedWriteFailure::~InjectedWriteFailure() {
    Forget(InjectedWriteFailures(), path_);
}

}  // namespace qb
