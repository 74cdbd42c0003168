#pragma once
// Private scratch directories for commands that must not touch the player's files: each is made fresh
// (mkdtemp, mode 0700) under the temporary directory, so nothing planted at a guessable name is ever
// used or followed, and it is removed when the command ends, also when SIGINT or SIGTERM end it.
#include <filesystem>
#include <optional>
#include <string>

namespace qb {

class ScratchDir {
public:
    /// Makes "<temp>/<prefix>-XXXXXX"; Path() is empty when it could not be made (the reason in Error()).
    explicit ScratchDir(const std::string& prefix);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    bool Made() const { return !path_.empty(); }
    const std::string& Error() const { return error_; }

private:
    std::filesystem::path path_;
    std::string error_;
};

}  // namespace qb
