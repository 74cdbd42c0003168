#pragma once
// The save record: what of the game state lives on between launches, and its encoding in the save file.
//
// The file holds one BSON document: "class": "Save", "version", then each field of Save by name in
// declaration order (integers as 32-bit, lists as arrays of booleans or null when absent), and last a
// "checksum" entry, the CRC-32 of every byte before it. A record with fields this build does not know, or
// without some it knows, loads: unknown ones are skipped, missing ones keep their defaults.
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
    /// Where a save file that cannot be read is moved.
    static constexpr const char* CORRUPT_SUFFIX = ".corrupt";
    /// Raised only for a change older builds must not read; adding a field does not need it.
    static constexpr int VERSION = 1;
    /// Far above any real record; a larger file is not read at all.
    static constexpr size_t MAX_BYTES = 1 << 20;
};

/// The bytes of the save file for a record.
std::string EncodeSave(const Save& record);
/// Reads the bytes of a save file; false, with the reason in `why`, when they are not a Save record
/// this build can read. `out` is only written on success.
bool DecodeSave(std::string_view bytes, Save& out, std::string& why);
/// The record as JSON, fields in declaration order, absent lists as null.
nlohmann::ordered_json SaveToJson(const Save& record);

}  // namespace qb
