#pragma once
// Writing the save file: a crash-safe replacement (FileStore::Replace), one log line for each stretch of
// failed writes rather than one for each save, and the data directory made again when it has gone.
#include <filesystem>
#include <string>

namespace qb {

struct Save;

class SaveWriter {
public:
    /// Replaces the save file at `path` with the record; false when the storage refused it. Only the first
    /// failure after a success is logged (an error line); the success that ends the stretch says so (info).
    bool Write(const std::filesystem::path& path, const Save& record);
    /// A save that failed before it could write (a file in the way that cannot be moved); logged the same.
    void Fail(const std::string& error);
    /// The last save failed: the file is behind the game, which should try again.
    bool Failing() const { return failing_; }

    /// A debugging aid for crash tests: every save appends "begin <bytes in hex> end" to this file before
    /// it replaces the save file and "done <bytes in hex> end" once it has, each on a line of its own and
    /// straight to the file, so a killed process loses none of it. Empty: no journal (the default).
    static void SetJournal(std::filesystem::path file);

private:
    bool failing_ = false;
};

}  // namespace qb
