#pragma once
// Files the game keeps for the player (the save file): whole-file reads and crash-safe replacement.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

struct FileStore {
    /// True when anything exists at the path.
    static bool Exists(const std::filesystem::path& path);
    /// The whole content of a regular file of at most maxBytes; empty, with the reason in `error`, otherwise.
    static std::optional<std::string> Read(const std::filesystem::path& path, size_t maxBytes,
                                           std::string& error);
    /// Replaces the file's content in one step: the bytes go to TempPath(path) and that file is renamed
    /// over the target, so a crash leaves either the old or the new content. Not forced to disk (see Sync).
    static bool Replace(const std::filesystem::path& path, std::string_view bytes, std::string& error);
    /// Writes a file in place (create or truncate); for outputs nobody loses anything by (screenshots).
    static bool Write(const std::filesystem::path& path, std::string_view bytes, std::string& error);
    /// Forces the file's content and its directory entry to disk (fsync of both).
    static bool Sync(const std::filesystem::path& path, std::string& error);
    /// Renames a file, replacing whatever had the new name.
    static bool Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string& error);
    /// The temporary file Replace writes beside the target: the target's name with ".tmp" appended.
    static std::filesystem::path TempPath(const std::filesystem::path& path);
};

}  // namespace qb
