#pragma once
// The save record: what of the game state lives on between launches, and its encoding in the save file.
//
// The file holds one BSON document: "class": "Save", "version", then each field of Save by name in
// declaration order (integers as 32-bit, lists as arrays of booleans or null when absent), and last a
// "checksum" entry, the CRC-32 of every byte before it. A record with fields this build does not know, or
// without some it knows, loads: unknown ones are skipped, missing ones keep their defaults. So does a record
// of a newer format version: this build reads the fields it knows.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

struct Save {
    int32_t currentLevel = 1;
    int32_t coins = 0;
    bool disableVib = false;
    bool disableSounds = false;
    bool asked = false;
    bool agreed = false;
    bool rated = false;
    int32_t currentCharacter = 0;
    int32_t currentColor = 0;
    int32_t currentBrick = 0;
    // Absent (nullopt) in the record a first launch writes.
    std::optional<std::vector<bool>> charsOwned = std::vector<bool>{};
    std::optional<std::vector<bool>> colorsOwned = std::vector<bool>{};
    std::optional<std::vector<bool>> bricksOwned = std::vector<bool>{};

    friend bool operator==(const Save&, const Save&) = default;
};

struct SaveFormat {
    static constexpr const char* FILE_NAME = "gamesave.save";
    /// Where a damaged save file is moved: the save file's name with this suffix, numbered (".1", ".2", …)
    /// when taken, so that no moved-aside file ever replaces another.
    static constexpr const char* CORRUPT_SUFFIX = ".corrupt";
    /// The same for a save file the game may not open: it is not damaged, only out of reach.
    static constexpr const char* UNREADABLE_SUFFIX = ".unreadable";
    /// Written into every record; older builds read what they know of a newer one.
    static constexpr int VERSION = 1;
    /// Far above any real record; a larger file is not read at all.
    static constexpr size_t MAX_BYTES = 1 << 20;
};

/// The values a sound record keeps to: what the game can reach, with room for the arithmetic it does on them
/// (the next level, a reward of coins) far below the 32-bit limit.
struct SaveLimits {
    static constexpr int32_t MAX_LEVEL = 1'000'000'000;
    static constexpr int32_t MAX_COINS = 1'000'000'000;
    /// Each catalogue (characters, colours, bricks) has this many items; a chosen index is below it.
    static constexpr int32_t ITEMS_PER_CATALOGUE = 9;
};

/// Brings every value outside SaveLimits (a level below 1, negative coins, a chosen item outside the
/// catalogue) to the nearest sound one; the others stay. Says what changed, empty when nothing did.
std::string ClampSave(Save& record);
/// The bytes of the save file for a record.
std::string EncodeSave(const Save& record);
/// Reads the bytes of a save file; false, with the reason in `why`, when they are not a Save record
/// this build can read. `out` is only written on success.
bool DecodeSave(std::string_view bytes, Save& out, std::string& why);
/// The record as JSON, fields in declaration order, absent lists as null.
nlohmann::ordered_json SaveToJson(const Save& record);

}  // namespace qb
