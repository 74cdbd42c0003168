#include "platform/device/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace qb {

namespace {

std::string Describe(const std::filesystem::path& path, const char* what) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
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

bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SyncPath(const std::filesystem::path& path, int flags, std::string& error) {
    Fd fd(::open(path.c_str(), flags | O_CLOEXEC));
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
                                           std::string& error) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) {
        error = Describe(path, "cannot open");
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path.string() + " is not a regular file";
        return std::nullopt;
    }
    if (static_cast<size_t>(st.st_size) > maxBytes) {
        error = path.string() + " is too large (" + std::to_string(st.st_size) + " bytes)";
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pread(fd.Get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = Describe(path, "cannot read");
            return std::nullopt;
        }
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

bool FileStore::Replace(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    const std::filesystem::path tmp = TempPath(path);
    // The temporary file is overwritten rather than truncated: truncating a file and writing it again costs
    // several times more than overwriting blocks it already has.
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (fd.Get() < 0) {
        error = Describe(tmp, "cannot create");
        return false;
    }
    if (!WriteAll(fd.Get(), bytes) || ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0) {
        error = Describe(tmp, "cannot write");
        return false;
    }
    if (!fd.Close()) {
        error = Describe(tmp, "cannot write");
        return false;
    }
    // Exchanging the names keeps the old file as the next temporary file, so the next save again overwrites
    // instead of creating a file. The first save has nothing to exchange with; some file systems cannot.
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) return true;
    if (errno != ENOENT && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        error = Describe(path, "cannot replace");
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        error = Describe(path, "cannot replace");
        return false;
    }
    return true;
}

bool FileStore::Write(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.Get() < 0) {
        error = Describe(path, "cannot create");
        return false;
    }
    if (!WriteAll(fd.Get(), bytes) || !fd.Close()) {
        error = Describe(path, "cannot write");
        return false;
    }
    return true;
}

bool FileStore::Sync(const std::filesystem::path& path, std::string& error) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    return SyncPath(path, O_RDONLY, error) && SyncPath(dir, O_RDONLY | O_DIRECTORY, error);
}

bool FileStore::Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string& error) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = "cannot rename " + from.string() + " to " + to.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace qb
