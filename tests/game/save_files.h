#pragma once
// Save files for tests: records spelled out field by field, and plain file reads and writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/bson_builder.h"
#include "game/save.h"

namespace qb::test {

/// "class", "version" and every field of the record in declaration order, not yet sealed.
inline BsonBuilder SaveFields(const Save& s, int version = 1) {
    BsonBuilder b;
    b.String("class", "Save")
        .Int32("version", version)
        .Int32("currentLevel", s.currentLevel)
        .Int32("coins", s.coins)
        .Bool("disableVib", s.disableVib)
        .Bool("disableSounds", s.disableSounds)
        .Bool("asked", s.asked)
        .Bool("agreed", s.agreed)
        .Bool("rated", s.rated)
        .Int32("currentCharacter", s.currentCharacter)
        .Int32("currentColor", s.currentColor)
        .Int32("currentBrick", s.currentBrick)
        .OptionalBools("charsOwned", s.charsOwned)
        .OptionalBools("colorsOwned", s.colorsOwned)
        .OptionalBools("bricksOwned", s.bricksOwned);
    return b;
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << file;
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// The record in a save file; a test failure when the file holds none.
inline Save ReadRecord(const std::filesystem::path& file) {
    Save record;
    std::string why;
    EXPECT_TRUE(DecodeSave(ReadBytes(file), record, why)) << file << ": " << why;
    return record;
}

/// The record a first launch writes: defaults, no lists.
inline Save FirstLaunchRecord() {
    Save s;
    s.charsOwned.reset();
    s.colorsOwned.reset();
    s.bricksOwned.reset();
    return s;
}

}  // namespace qb::test
