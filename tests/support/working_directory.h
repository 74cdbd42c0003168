#pragma once
// Runs a test inside its own working directory (screenshots are written relative to it) and goes back
// to the previous one afterwards.
#include <filesystem>

#include "support/harness.h"

namespace qb::test {

class ScopedWorkingDirectory {
public:
    ScopedWorkingDirectory() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.Path());
    }
    ~ScopedWorkingDirectory() { std::filesystem::current_path(previous_); }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;
    const std::filesystem::path& Path() const { return dir_.Path(); }

private:
    TempDir dir_;
    std::filesystem::path previous_;
};

}  // namespace qb::test
