// The quenbrook executable's commands, run as a player or developer would run them.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "game/save.h"
#include "game/save_files.h"
#include "support/harness.h"
#include "support/png_info.h"
#include "support/run_command.h"

namespace qb {
namespace {

using test::CommandResult;
using test::Quenbrook;

// These tests run save show and sim through the executable, each in its own temporary data
// directory, and judge them by exit code, printed text and the files left behind. A test that
// needs earlier progress encodes a Save into that directory before the command starts, and reads
// the record back afterwards to see what the run stored. DataDirArg puts the path in single quotes
// so that it reaches the program as one argument.
std::string DataDirArg(const test::TempDir& dir) {
    return "--data-dir '" + dir.Path().string() + "'";
}

TEST(SaveShow, PrintsTheRecordAsJson) {
    test::TempDir dir;
    Save record;
    record.currentLevel = 37;
    record.coins = 12;
    record.colorsOwned = std::vector<bool>{true, false};
    // An absent list and an empty one must stay apart: this one is expected as null, while
    // charsOwned, left at its default, is expected as an empty array.
    record.bricksOwned.reset();
    test::WriteBytes(dir.Path() / SaveFormat::FILE_NAME, EncodeSave(record));
    CommandResult r = Quenbrook("save show " + DataDirArg(dir));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    nlohmann::json shown = nlohmann::json::parse(r.output, nullptr, false);
    ASSERT_FALSE(shown.is_discarded()) << r.output;
    EXPECT_EQ(shown["currentLevel"], 37);
    EXPECT_EQ(shown["coins"], 12);
    EXPECT_EQ(shown["charsOwned"], nlohmann::json::array());
    EXPECT_EQ(shown["colorsOwned"], (nlohmann::json{true, false}));
    EXPECT_TRUE(shown["bricksOwned"].is_null());
    // The field count catches a field added to or dropped from the printed record, so it changes
    // together with the record.
    EXPECT_EQ(shown.size(), 13u);
}

TEST(SaveShow, SaysSoForADamagedFileAndLeavesIt) {
    test::TempDir dir;
    const auto file = dir.Path() / SaveFormat::FILE_NAME;
    std::string bytes = EncodeSave(Save{});
    // Flipping one bit keeps the file's length, so the command has to notice the damage from the
    // content.
    bytes[30] = static_cast<char>(bytes[30] ^ 1);
    test::WriteBytes(file, bytes);
    CommandResult r = Quenbrook("save show " + DataDirArg(dir));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("damaged"), std::string::npos) << r.output;
    EXPECT_EQ(test::ReadBytes(file), bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
        << "nothing moved or added";

    // With the file gone the exit code is still 1, so the message is what tells a missing save
    // from a damaged one.
    std::filesystem::remove(file);
    CommandResult missing = Quenbrook("save show " + DataDirArg(dir));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("no save file"), std::string::npos) << missing.output;
}

TEST(Sim, OpensTheSavedLevelAndSaysWhich) {
    struct Case {
        // Without a value no save file is written, and the run has to begin at level 1.
        std::optional<int> savedLevel;
        const char* line;
    } cases[] = {{std::nullopt, "opened Level1 (level 1)\n"}, {37, "opened Level7 (level 37)\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        test::TempDir dir;
        if (c.savedLevel) {
            Save record;
            record.currentLevel = *c.savedLevel;
            test::WriteBytes(dir.Path() / SaveFormat::FILE_NAME, EncodeSave(record));
        }
        CommandResult r = Quenbrook("sim --frames 10 " + DataDirArg(dir));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // Searching backwards from position 0 can match only at the very start, so this requires
        // the output to begin with the line.
        EXPECT_EQ(r.output.rfind(c.line, 0), 0u) << r.output;
        // The level number is stored, not the scene's: 37 opens Level7 but must still be 37
        // afterwards.
        EXPECT_EQ(test::ReadRecord(dir.Path() / SaveFormat::FILE_NAME).currentLevel,
                  c.savedLevel.value_or(1));
    }
}

TEST(Sim, PlaysTheLevelItOpenedToItsEndAndSaysHowItEnded) {
    test::TempDir dir;
    CommandResult r = Quenbrook("sim --frames 1800 " + DataDirArg(dir));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("\nLevel1 level 1: finished x"), std::string::npos) << r.output;
    const Save stored = test::ReadRecord(dir.Path() / SaveFormat::FILE_NAME);
    EXPECT_EQ(stored.currentLevel, 2) << "the finished level is counted and saved";
    EXPECT_GT(stored.coins, 0) << "coins picked up on the way are saved";
}

TEST(Sim, MakesTheDataDirectoryOnAFirstRun) {
    test::TempDir dir;
    const auto nested = dir.Path() / "share" / "quenbrook";
    // Neither "share" nor "quenbrook" exists yet, so both directories have to be created.
    CommandResult r = Quenbrook("--data-dir '" + nested.string() + "' sim --frames 2");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(std::filesystem::exists(nested / SaveFormat::FILE_NAME)) << r.output;
}

TEST(Sim, CaptureWritesTheLastFrameWithItsInterface) {
    test::TempDir dir;
    const auto shot = dir.Path() / "hud.png";
    CommandResult r =
        Quenbrook(DataDirArg(dir) + " --os 'Windows 10' sim --frames 30 --capture '" + shot.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(test::PngSize(shot), (std::pair{1080, 1920}));
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    // The start screen draws many colours over the background; a blank capture has one.
    std::set<int> colours;
    for (size_t i = 0; i < static_cast<size_t>(width) * height * 3; i += 3)
        colours.insert(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
    stbi_image_free(pixels);
    EXPECT_GT(colours.size(), 100u);

    CommandResult failed = Quenbrook(DataDirArg(dir) + " sim --frames 2 --capture '" +
                                     (dir.Path() / "missing" / "hud.png").string() + "'");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.output.find("hud.png"), std::string::npos) << failed.output;
}

}  // namespace
}  // namespace qb
