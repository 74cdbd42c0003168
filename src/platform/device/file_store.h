#pragma once
// Files the game keeps for the player (the save file): whole-file reads and crash-safe replacement.
// Read, Replace and Sync never follow a symbolic link at the file's own name, and Replace writes only
// regular files.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

/// Why FileStore::Read gave nothing.
enum class ReadFault {
    Missing,     // nothing at the path
    Unopenable,  // something is there that this process may not open or read (permissions, storage)
    NotAFile,    // a directory, a symbolic link, a pipe or a device
    TooLarge,
};

struct FileStore {
    /// Runs after every replacement and sync: a browser keeps its files in memory and must be told to
    /// write them to lasting storage (set by the page's driver from its platform). Empty: a disk.
    static void SetStorageFlush(std::function<void()> flush);

    /// Makes one directory (its parent must exist), mode 0755; false with the reason in `error`.
    static bool MakeDirectory(const std::filesystem::path& path, std::string& error);
    /// True when anything exists at the path.
    static bool Exists(const std::filesystem::path& path);
    /// The whole content of a regular file of at most maxBytes; empty, with the reason in `error` (and its
    /// kind in `fault` when given), otherwise.
    static std::optional<std::string> Read(const std::filesystem::path& path, size_t maxBytes,
                                           std::string& error, ReadFault* fault = nullptr);
    /// Replaces the file's content in one step: the bytes go to TempPath(path) and that file is renamed
    /// over the target, so a crash leaves either the old or the new content. Not forced to disk (see Sync).
    /// Whatever is at either name and is not a regular file of ours (a directory, a link, a pipe) is moved
    /// aside to a free name of MoveAside(…, asideBase) first, with a warning.
    static bool Replace(const std::filesystem::path& path, std::string_view bytes,
                        const std::filesystem::path& asideBase, std::string& error);
    /// Adds bytes at the end of a file, creating it; a write that fails part way is cut back off,
    /// so the file keeps none of it. `cutShort` tells when that failed too and part of the bytes stayed.
    static bool Append(const std::filesystem::path& path, std::string_view bytes, std::string& error,
                       bool* cutShort = nullptr);
    /// Writes a file in place (create or truncate); for outputs nobody loses anything by (screenshots).
    static bool Write(const std::filesystem::path& path, std::string_view bytes, std::string& error);
    /// Forces the file's content and its directory entry to disk (fsync of both).
    static bool Sync(const std::filesystem::path& path, std::string& error);
    /// Renames a file, replacing whatever had the new name.
    static bool Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string& error);
    /// Renames whatever is at `path` to the first free one of `base`, `base`.1, `base`.2, …, never
    /// replacing anything; the name it got, or empty with the reason in `error`.
    static std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                                          const std::filesystem::path& base,
                                                          std::string& error);
    /// The temporary file Replace writes beside the target: the target's name with ".tmp" appended.
    static std::filesystem::path TempPath(const std::filesystem::path& path);
};

/// While alive, every open by FileStore of `path`, or of anything under it when it is a directory, fails
/// with the error number `err`: storage faults a test cannot cause otherwise (file permissions do not keep
/// a root process out, a read-only mount needs privileges).
class InjectedOpenFailure {
public:
    InjectedOpenFailure(std::filesystem::path path, int err);
    ~InjectedOpenFailure();
    InjectedOpenFailure(const InjectedOpenFailure&) = delete;
    InjectedOpenFailure& operator=(const InjectedOpenFailure&) = delete;

private:
    std::filesystem::path path_;
};

/// While alive, writes by FileStore into `path`, or anything under it, fail with `err` (ENOSPC: a full
/// disk) once `accepted` bytes of a file's write have gone through.
class InjectedWriteFailure {
public:
    InjectedWriteFailure(std::filesystem::path path, int err, size_t accepted = 0);
    ~InjectedWriteFailure();
    InjectedWriteFailure(const InjectedWriteFailure&) = delete;
    InjectedWriteFailure& operator=(const InjectedWriteFailure&) = delete;

private:
    std::filesystem::path path_;
};

}  // namespace qb
