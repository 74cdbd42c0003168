#include "game/save_writer.h"

#include "game/save.h"
#include "platform/core/log.h"
#include "platform/device/file_store.h"

namespace qb {

namespace {

std::filesystem::path& Journal() {
    static std::filesystem::path journal;
    return journal;
}

void Note(const char* state, const std::string& bytes) {
    if (Journal().empty()) return;
    static constexpr char DIGITS[] = "0123456789abcdef";
    // Starts on a line of its own: the line before may have been cut short by a kill.
    std::string line = std::string("\n") + state + " ";
    // The unsigned type keeps the index within 0 to 15 for bytes above 127; byte 0x1f becomes
    // "1f".
    for (unsigned char c : bytes) {
        line += DIGITS[c >> 4];
        line += DIGITS[c & 15];
    }
    line += " end\n";
    std::string error;
    if (!FileStore::Append(Journal(), line, error)) Log::Warning("save journal: " + error);
}

}  // namespace

void SaveWriter::SetJournal(std::filesystem::path file) {
    Journal() = std::move(file);
}

bool SaveWriter::Write(const std::filesystem::path& path, const Save& record) {
    const std::string bytes = EncodeSave(record);
    std::filesystem::path aside = path;
    aside += SaveFormat::CORRUPT_SUFFIX;
    std::string error;
    Note("begin", bytes);
    bool written = FileStore::Replace(path, bytes, aside, error);
    if (!written) {
        // The data directory is the game's own: removed under a running game, it is made again.
        const std::filesystem::path dir = path.parent_path();
        if (!dir.empty() && !FileStore::Exists(dir)) {
            std::string why;
            if (FileStore::MakeDirectory(dir, why)) {
                Log::Warning("the data directory " + dir.string() + " was gone; made it again");
                written = FileStore::Replace(path, bytes, aside, error);
            } else {
                error += " (" + why + ")";
            }
        }
    }
    if (!written) {
        Fail(error);
        return false;
    }
    Note("done", bytes);
    if (failing_) Log::Info("the game is saved again in " + path.string());
    failing_ = false;
    return true;
}

void SaveWriter::Fail(const std::string& error) {
    if (!failing_)
        Log::Error("could not save the game: " + error + "; the game goes on and saves again when it can");
    failing_ = true;
}

}  // namespace qb
