// The save record's encoding, checked against documents written byte by byte.
#include <gtest/gtest.h>

#include "game/save.h"
#include "game/save_files.h"

namespace qb {
namespace {

using test::BsonBuilder;
using test::SaveFields;

// Neighbouring fields differ, so two swapped ones would show. The coins, -5, are outside the
// game's range on purpose: encoding and decoding must carry them through unchanged, because
// bringing values into range is a separate step, ClampSave.
Save FullRecord() {
    Save s;
    s.currentLevel = 37;
    s.coins = -5;
    s.disableVib = true;
    s.disableSounds = false;
    s.asked = true;
    s.agreed = false;
    s.rated = true;
    s.currentCharacter = 8;
    s.currentColor = 2;
    s.currentBrick = 4;
    s.charsOwned =
        std::vector<bool>{true, false, false, true, false, false, false, false, false, false, false};
    s.colorsOwned = std::vector<bool>(12, true);
    s.bricksOwned.reset();
    return s;
}

struct RecordCase {
    const char* name;
    Save record;
};

std::vector<RecordCase> Records() {
    Save maxed;
    maxed.currentLevel = std::numeric_limits<int32_t>::max();
    maxed.coins = std::numeric_limits<int32_t>::min();
    return {{"defaults", Save{}},
            {"first launch", test::FirstLaunchRecord()},
            {"full", FullRecord()},
            {"limits", maxed}};
}

// SaveFields spells the fields out by hand with version 1 and Sealed adds the checksum, so
// EncodeSave is held to exact bytes. A changed name, type or order of fields fails here, even if
// encoder and decoder still agree with each other.
TEST(SaveRecord, IsTheBsonDocumentOfItsFieldsInOrderWithAChecksumLast) {
    for (const RecordCase& c : Records()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeSave(c.record), SaveFields(c.record).Sealed());
    }
}

TEST(SaveRecord, ComesBackUnchanged) {
    for (const RecordCase& c : Records()) {
        SCOPED_TRACE(c.name);
        Save back;
        back.coins = 999;  // must be overwritten
        std::string why;
        ASSERT_TRUE(DecodeSave(EncodeSave(c.record), back, why)) << why;
        EXPECT_EQ(back, c.record);
    }
}

// The flips run over the whole document, so they also hit the length at its front and the checksum
// at its end. The cuts start at 0 bytes, the empty file, and stop one byte short of the full
// record.
TEST(SaveRecord, EveryFlippedByteAndEveryCutIsTold) {
    const std::string good = EncodeSave(FullRecord());
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0x20);
        Save out;
        std::string why;
        EXPECT_FALSE(DecodeSave(bad, out, why)) << "byte " << i << " flipped";
        EXPECT_FALSE(why.empty());
    }
    for (size_t n = 0; n < good.size(); ++n) {
        Save out;
        std::string why;
        EXPECT_FALSE(DecodeSave(good.substr(0, n), out, why)) << "cut to " << n << " bytes";
    }
}

// The output starts out filled, so a decoder that wrote fields or defaults into it before finding
// the damage would be caught.
TEST(SaveRecord, ADamagedRecordLeavesTheOutputAlone) {
    Save out = FullRecord();
    std::string why;
    EXPECT_FALSE(DecodeSave("not a record", out, why));
    EXPECT_EQ(out, FullRecord());
}

TEST(SaveRecord, UnreadableRecordsSayWhy) {
    const std::string good = EncodeSave(Save{});
    std::string flipped = good;
    // Offset 40 lies in a field name. The length takes 4 bytes, the class element 16, the version
    // element 13 and the next type byte 1, so "currentLevel" starts at 34 and its "t" at 40
    // becomes "u". The document keeps its size and structure, and the checksum has to catch it.
    flipped[40] = static_cast<char>(flipped[40] ^ 1);
    std::string longer = good;
    // A BSON document opens with its length, low byte first, so this changes the length the record
    // claims while the bytes present stay the same.
    longer[0] = static_cast<char>(longer[0] + 10);
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"empty", "", "empty"},
        {"cut short", good.substr(0, good.size() / 2), "cut short"},
        {"size field beyond the end", longer, "cut short"},
        {"two records", good + good, "more than one record"},
        {"a byte changed", flipped, "checksum does not match"},
        {"no checksum", SaveFields(Save{}).Document(), "no checksum"},
        {"another class", BsonBuilder().String("class", "Profile").Int32("version", 1).Sealed(),
         "\"Profile\" record"},
        {"no class", BsonBuilder().Int32("version", 1).Int32("coins", 3).Sealed(), "names no class"},
        {"format zero", SaveFields(Save{}, 0).Sealed(), "no valid format version"},
        {"text for a number",
         BsonBuilder().String("class", "Save").Int32("version", 1).String("coins", "lots").Sealed(),
         "coins is not a 32-bit integer"},
        {"number beyond 32 bits",
         BsonBuilder()
             .String("class", "Save")
             .Int32("version", 1)
             .Int64("currentLevel", int64_t{1} << 40)
             .Sealed(),
         "currentLevel is not a 32-bit integer"},
        {"number for a flag",
         BsonBuilder().String("class", "Save").Int32("version", 1).Int32("rated", 1).Sealed(),
         "rated is not a boolean"},
        {"text for a list",
         BsonBuilder().String("class", "Save").Int32("version", 1).String("charsOwned", "TTF").Sealed(),
         "charsOwned is not a list of booleans"},
    };
    // Each expected text is a fragment of the message, not the whole of it. From "another class"
    // on the records are sealed, so their checksum matches and the refusal has to come from the
    // content.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Save out;
        std::string why;
        EXPECT_FALSE(DecodeSave(c.bytes, out, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

// Version 7 loads like version 1, and fields with unknown names are skipped whatever their type or
// place. A 64-bit integer is accepted when its value fits 32 bits, as 12 and 40 do; 1 << 40 in a
// known field is refused in the test above.
TEST(SaveRecord, RecordsOfOtherBuildsLoadWithTheFieldsThisBuildKnows) {
    struct Case {
        const char* name;
        std::string bytes;
        Save expected;
    };
    Save some;
    some.currentLevel = 12;
    some.coins = 40;
    Save withLists = some;
    withLists.charsOwned = std::vector<bool>{true, true};
    // A field stored as null reads as an absent list, hence the reset. A field that is missing,
    // such as colorsOwned here, keeps the value a new Save has.
    withLists.bricksOwned.reset();
    Case cases[] = {
        {"fields missing",
         BsonBuilder()
             .String("class", "Save")
             .Int32("version", 1)
             .Int32("currentLevel", 12)
             .Int32("coins", 40)
             .Sealed(),
         some},
        {"unknown fields among known ones",
         BsonBuilder()
             .String("class", "Save")
             .Int32("version", 1)
             .String("nickname", "Ada")
             .Int32("currentLevel", 12)
             .Bools("hatsOwned", {true})
             .Int32("coins", 40)
             .Int64("playSeconds", int64_t{1} << 40)
             .Bools("charsOwned", {true, true})
             .Null("bricksOwned")
             .Sealed(),
         withLists},
        {"a newer version with fields this build does not know",
         BsonBuilder()
             .String("class", "Save")
             .Int32("version", 7)
             .Int32("currentLevel", 12)
             .String("league", "gold")
             .Int32("coins", 40)
             .Bools("charsOwned", {true, true})
             .Null("bricksOwned")
             .Sealed(),
         withLists},
        {"an older version's 64-bit integer",
         BsonBuilder()
             .String("class", "Save")
             .Int32("version", 1)
             .Int64("currentLevel", 12)
             .Int64("coins", 40)
             .Sealed(),
         some},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Save out;
        std::string why;
        ASSERT_TRUE(DecodeSave(c.bytes, out, why)) << why;
        EXPECT_EQ(out, c.expected);
    }
}

TEST(SaveRecord, ValuesTheGameCannotReachAreClampedToTheNearestSoundOne) {
    // These must be constexpr: the lambdas below become plain function pointers, so they cannot
    // capture, and can use local constants only by value.
    constexpr int32_t MAX = std::numeric_limits<int32_t>::max(), MIN = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* name;
        void (*set)(Save&);
        void (*expect)(Save&);
        const char* said;
    } cases[] = {
        {"level 0", [](Save& s) { s.currentLevel = 0; }, [](Save& s) { s.currentLevel = 1; },
         "currentLevel 0 to 1"},
        {"negative level", [](Save& s) { s.currentLevel = MIN; }, [](Save& s) { s.currentLevel = 1; },
         "currentLevel -2147483648 to 1"},
        {"level at the integer limit", [](Save& s) { s.currentLevel = MAX; },
         [](Save& s) { s.currentLevel = SaveLimits::MAX_LEVEL; }, "currentLevel 2147483647 to 1000000000"},
        {"negative coins", [](Save& s) { s.coins = -5; }, [](Save& s) { s.coins = 0; }, "coins -5 to 0"},
        {"coins at the integer limit", [](Save& s) { s.coins = MAX; },
         [](Save& s) { s.coins = SaveLimits::MAX_COINS; }, "coins 2147483647 to 1000000000"},
        {"items outside the catalogues",
         [](Save& s) {
             // Three fields go wrong at once to fix the form of the message: one entry for each
             // changed field, in declaration order, joined by commas. The valid indexes run from 0
             // to 8.
             s.currentCharacter = 9;
             s.currentColor = -1;
             s.currentBrick = MAX;
         },
         [](Save& s) {
             s.currentCharacter = 8;
             s.currentColor = 0;
             s.currentBrick = 8;
         },
         "currentCharacter 9 to 8, currentColor -1 to 0, currentBrick 2147483647 to 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Save record = FullRecord();
        // FullRecord's own -5 coins would be clamped as well and add "coins -5 to 0" to each
        // message, so they are made valid before the case spoils its field.
        record.coins = 5;
        Save expected = record;
        c.set(record);
        c.expect(expected);
        EXPECT_EQ(ClampSave(record), c.said);
        EXPECT_EQ(record, expected) << "only the value out of bounds changes";
    }
    // The limits themselves are allowed: 1000000000 stays in both fields, and the text is empty
    // when nothing was changed.
    Save sound = FullRecord();
    sound.coins = SaveLimits::MAX_COINS;
    sound.currentLevel = SaveLimits::MAX_LEVEL;
    const Save before = sound;
    EXPECT_EQ(ClampSave(sound), "");
    EXPECT_EQ(sound, before);
}

// The -5 coins are printed as stored, so printing does not clamp either.
TEST(SaveRecord, PrintsAsJsonInDeclarationOrderWithAbsentListsAsNull) {
    EXPECT_EQ(
        SaveToJson(FullRecord()).dump(),
        R"({"currentLevel":37,"coins":-5,"disableVib":true,"disableSounds":false,"asked":true,)"
        R"("agreed":false,"rated":true,"currentCharacter":8,"currentColor":2,"currentBrick":4,)"
        R"("charsOwned":[true,false,false,true,false,false,false,false,false,false,false],)"
        R"("colorsOwned":[true,true,true,true,true,true,true,true,true,true,true,true],"bricksOwned":null})");
}

}  // namespace
}  // namespace qb
