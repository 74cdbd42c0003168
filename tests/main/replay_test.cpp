// sim --record and replay through the executable: a recorded level plays back identically, a
// changed touch is caught at the first hashed frame after it, and a broken file is refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <vector>

#include "bot/bot_fixture.h"
#include "bot/recording.h"
#include "support/harness.h"
#include "support/run_command.h"

namespace qb {
namespace {

using test::CommandResult;
using test::Quenbrook;

// A run recorded by sim --record is a text file of JSON lines: a header with the starting save and
// options, then inputs and state hashes by frame, and an end line. The tests record a run, edit
// the file line by line with ReadLines and WriteLines, and hand it to replay. Its exit code
// separates the outcomes: 0 when the hashes match, 1 when the state differs at a frame, and 2 when
// the file or the level scenes are refused before play.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void WriteLines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    // The stream closes on return, so the whole file is on disk before a replay reads it.
    std::ofstream out(file, std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
}

/// One level recorded from a save that already stands at level 2, so the replay must start from
/// the recorded save rather than a fresh game.
class RecordedLevel : public testing::Test {
protected:
    // Recording plays whole levels, so it is done once and shared by the suite's tests. The first
    // run finishes level 1 and leaves the save at level 2; the second run, on the same data
    // directory, is the one recorded.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        const std::string data = "--data-dir '" + dir_->Path().string() + "' ";
        CommandResult first = Quenbrook(data + "sim --levels 1");
        ASSERT_EQ(first.exitCode, 0) << first.output;
        CommandResult r = Quenbrook(data + "sim --levels 1 --record '" + File().string() + "'");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ASSERT_NE(r.output.find("level 2: finished"), std::string::npos) << r.output;
    }
    static void TearDownTestSuite() {
        // Deleting the object here, not at program exit, ties the directory to the suite; File
        // must not be called after this.
        delete dir_;
        dir_ = nullptr;
    }
    static std::filesystem::path File() { return dir_->Path() / "run.jsonl"; }
    // Changed lines go to a separate file so that the shared recording stays as it was for the
    // other tests. The name is fixed, so a second call within a test replaces the first copy.
    std::filesystem::path Copy(const std::vector<std::string>& lines) const {
        const auto file = scratch_.Path() / "changed.jsonl";
        WriteLines(file, lines);
        return file;
    }

    static test::TempDir* dir_;
    // GoogleTest builds a new fixture object for each test, so this directory is new each time,
    // unlike the static one.
    test::TempDir scratch_;
};
test::TempDir* RecordedLevel::dir_ = nullptr;

TEST_F(RecordedLevel, PlaysBackIdentically) {
    std::string error;
    const std::optional<Recording> rec = ReadRecording(File(), error);
    ASSERT_TRUE(rec) << error;
    EXPECT_TRUE(rec->header.save) << "the starting save is kept";
    EXPECT_EQ(rec->header.physics, PHYSICS_REVISION);
    EXPECT_GT(rec->hashes.size(), 3u);
    EXPECT_FALSE(rec->inputs.empty());
    CommandResult r = Quenbrook("replay '" + File().string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(std::to_string(rec->hashes.size()) + " hashes match"), std::string::npos)
        << r.output;
}

TEST_F(RecordedLevel, AChangedTouchIsCaughtAtTheNextHashedFrame) {
    std::vector<std::string> lines = ReadLines(File());
    // The first build-button press once the level runs: the touch after the first hash line.
    bool running = false;
    int changed = 0;
    for (std::string& line : lines) {
        nlohmann::json j = nlohmann::json::parse(line);
        // A hash line marks that the level is running. Presses before it belong to the start
        // screen and are passed over.
        if (j.contains("hash")) running = true;
        // A touch is a list of id, phase, x and y, so index 1 is the phase and 2 and 3 the
        // position. The contains test comes first because most lines may have no touches to index.
        if (!running || !j.contains("touches") || j["touches"][0][1] != "Began") continue;
        // The press keeps its frame and phase and only its position moves, so the file still reads
        // as valid and the difference has to show in the state.
        j["touches"][0][2] = 3.0;
        j["touches"][0][3] = 3.0;
        line = j.dump();
        changed = j["f"].get<int>();
        break;
    }
    // Zero means that the loop found no press, and the frame worked out below would be
    // meaningless.
    ASSERT_GT(changed, 0) << "no press while the level runs";
    // Rounds up to the next multiple. Were HASH_EVERY 60, a change at frame 130 would give (130 +
    // 59) / 60 * 60 = 180, while one at 120 would give 120 itself.
    const int expected = (changed + HASH_EVERY - 1) / HASH_EVERY * HASH_EVERY;
    CommandResult r = Quenbrook("replay '" + Copy(lines).string() + "'");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("replay: frame " + std::to_string(expected) + ": state differs"),
              std::string::npos)
        << "touch changed at frame " << changed << "\n"
        << r.output;
}

TEST_F(RecordedLevel, AChangedHashIsNamed) {
    std::vector<std::string> lines = ReadLines(File());
    int frame = 0;
    for (std::string& line : lines) {
        nlohmann::json j = nlohmann::json::parse(line);
        // The counter rises only on hash lines, because the first condition cuts the test short on
        // the others. The third hash falls through, and the variable is then reused for that
        // line's frame number.
        if (!j.contains("hash") || ++frame < 3) continue;
        // Sixteen digits keep the hash well formed, so the replay must reject it by comparing and
        // not while reading.
        j["hash"] = "0000000000000000";
        line = j.dump();
        frame = j["f"].get<int>();
        break;
    }
    CommandResult r = Quenbrook("replay '" + Copy(lines).string() + "'");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("replay: frame " + std::to_string(frame) + ": state differs"), std::string::npos)
        << r.output;
}

TEST_F(RecordedLevel, RefusesABrokenFileNamingItsLine) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> edit;
        int line;  // 1-based; 0: the last line
        const char* message;
    };
    const std::vector<Case> cases = {
        {"not JSON", [](auto& l) { l[3] = "{\"f\": 4,"; }, 4, "not a JSON object"},
        {"unknown phase", [](auto& l) { l[1] = R"({"f":3,"touches":[[0,"Pressed",1,2]]})"; }, 2,
         "unknown touch phase \"Pressed\""},
        {"unknown field", [](auto& l) { l[1] = R"({"f":3,"mouse":[1,2]})"; }, 2, "unknown field \"mouse\""},
        {"cut short", [](auto& l) { l.pop_back(); }, 0, "ends without its end line"},
        {"other version", [](auto& l) { l[0].replace(l[0].find("\"replay\":1"), 10, "\"replay\":9"); }, 1,
         "format version 9"},
        {"frames out of order", [](auto& l) { l[2] = R"({"f":1,"held":["space"]})"; }, 3,
         "frame 1 is out of order"},
        {"bad save", [](auto& l) { l[0].replace(l[0].find("\"save\":\""), 8, "\"save\":\"%%"); }, 1,
         "\"save\" is not base64"},
        {"bad content hash",
         [](auto& l) { l[0].replace(l[0].find("\"content\":\""), 11, "\"content\":\"xy"); }, 1,
         "\"content\" is not 16 hex digits"},
        {"bad overlays", [](auto& l) { l[0].replace(l[0].find("\"overlays\":[]"), 13, "\"overlays\":{}"); },
         1, "\"overlays\" is not a list of directories"},
        {"physics from a later build",
         [](auto& l) { l[0].replace(l[0].find("\"physics\":2"), 11, "\"physics\":3"); }, 1,
         "\"physics\" is not a revision from 1 to 2"},
        // Frame numbers an int would wrap, and more frames than a replay plays.
        {"frame past an int", [](auto& l) { l[1] = R"({"f":4294967301,"held":["space"]})"; }, 2,
         "no frame number \"f\" from 1 to 216000"},
        {"end past an int", [](auto& l) { l.back() = R"({"end":4294967301})"; }, 0,
         "the end line needs the frame count, at least the last frame named and at most 216000"},
        {"end past the longest replay",
         [](auto& l) {
             l = {l[0], R"({"end":216001})"};
         },
         2, "the end line needs the frame count, at least the last frame named and at most 216000"},
        {"negative end",
         [](auto& l) {
             l = {l[0], R"({"end":-1})"};
         },
         2, "the end line needs the frame count"},
        // Text from the file stays inside the one line.
        {"a line break in a key", [](auto& l) { l[1] = R"({"f":3,"mo\nreplay: all frames match":[1,2]})"; },
         2, "unknown field \"mo\\nreplay: all frames match\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = ReadLines(File());
        c.edit(lines);
        const auto file = Copy(lines);
        const int line = c.line ? c.line : static_cast<int>(lines.size());
        CommandResult r = Quenbrook("replay '" + file.string() + "'");
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(file.string() + ":" + std::to_string(line) + ": " + c.message),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
}

TEST(ReplayContent, PlaysOnTheRecordedOverlayAndRefusesOtherLevelScenes) {
    test::TempDir dir, overlay;
    test::WriteFixtureLevels(overlay.Path(), 1);
    const auto file = dir.Path() / "run.jsonl";
    CommandResult r =
        Quenbrook("--data-dir '" + dir.Path().string() + "' --overlay '" + overlay.Path().string() +
                  "' sim --levels 1 --record '" + file.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string error;
    std::optional<Recording> rec = ReadRecording(file, error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->header.overlays, std::vector<std::string>{overlay.Path().string()});
    // No --resources option was given, so the header must leave the directory unset and not store
    // the default.
    EXPECT_FALSE(rec->header.resources);
    // The hash covers the roots in the order they are searched, the overlay ahead of the built
    // resources.
    EXPECT_EQ(rec->header.content, ContentHash({overlay.Path(), QB_TEST_RESOURCE_DIR}));

    // No options: the recorded overlay. A bot plan is no level content: changed, it still plays.
    std::ofstream(overlay.Path() / "Scenes" / "Level1.plan.json") << "{}";
    CommandResult same = Quenbrook("replay '" + file.string() + "'");
    EXPECT_EQ(same.exitCode, 0) << same.output;
    EXPECT_NE(same.output.find(std::to_string(rec->hashes.size()) + " hashes match"), std::string::npos)
        << same.output;

    // The course changed since, or another overlay given: refused in one line, before it plays.
    test::TempDir other;
    test::WriteFixtureLevels(other.Path(), 1, false);
    // This runs before the recorded overlay is changed below, so its refusal can come only from
    // the overlay given on the command line, which takes the place of the recorded one.
    CommandResult elsewhere =
        Quenbrook("--overlay '" + other.Path().string() + "' replay '" + file.string() + "'");
    // Now the recorded overlay itself differs: same path, other course, and no option given.
    std::ofstream(overlay.Path() / "Prefabs" / "FixtureCourse.json") << test::FixtureCourse(false);
    CommandResult changed = Quenbrook("replay '" + file.string() + "'");
    for (const CommandResult& refused : {elsewhere, changed}) {
        EXPECT_EQ(refused.exitCode, 2) << refused.output;
        // The text must stand at the very start of the output and, with the newline count below,
        // be the whole of it, so nothing was played or printed before the refusal.
        EXPECT_EQ(refused.output.rfind(
                      "replay: " + file.string() + ": recorded on other level scenes (content ", 0),
                  0u)
            << refused.output;
        EXPECT_EQ(std::count(refused.output.begin(), refused.output.end(), '\n'), 1) << refused.output;
    }
}

TEST(ReplayContent, PlaysOnTheRecordedResourceDirectory) {
    test::TempDir dir;
    const auto file = dir.Path() / "run.jsonl";
    CommandResult r = Quenbrook("--data-dir '" + dir.Path().string() + "' --resources '" +
                                QB_TEST_RESOURCE_DIR + "' sim --frames 120 --record '" + file.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> lines = ReadLines(file);
    // The header is the first line, so it can be changed and written back without touching the
    // inputs and hashes.
    nlohmann::json header = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(header["resources"], QB_TEST_RESOURCE_DIR);
    EXPECT_EQ(Quenbrook("replay '" + file.string() + "'").exitCode, 0);
    // Pointed elsewhere, the replay reads that directory, whose scenes are not the recorded ones.
    header["resources"] = (dir.Path() / "nothing").string();
    lines[0] = header.dump();
    WriteLines(file, lines);
    CommandResult moved = Quenbrook("replay '" + file.string() + "'");
    EXPECT_EQ(moved.exitCode, 2) << moved.output;
    EXPECT_NE(moved.output.find("recorded on other level scenes"), std::string::npos) << moved.output;
}

// The consent window and the simulated advertising service follow the device's country and the ad
// options, so a recording keeps them and a replay on another machine plays the same run.
TEST(ReplayContent, KeepsTheCountryAndTheAdOptionsItWasRecordedWith) {
    test::TempDir dir;
    const auto file = dir.Path() / "run.jsonl";
    CommandResult r = Quenbrook("--data-dir '" + dir.Path().string() +
                                "' --country DEU --ad-fill 0.5 --ad-delay 0.5 sim --levels 1 --record '" +
                                file.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> lines = ReadLines(file);
    nlohmann::json header = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(header["country"], "DEU");
    // One half is exact in binary, so comparing for equality holds after the trip through text.
    EXPECT_EQ(header["adFill"], 0.5);
    EXPECT_EQ(header["adDelay"], 0.5);
    CommandResult same = Quenbrook("replay '" + file.string() + "'");
    EXPECT_EQ(same.exitCode, 0) << same.output;
    // Without them the replay reads this machine's locale and the settings file: another run.
    header["country"] = nullptr;
    header["adFill"] = nullptr;
    header["adDelay"] = nullptr;
    lines[0] = header.dump();
    WriteLines(file, lines);
    // Giving USA makes the run differ on any machine. With no country in the header or on the
    // command line, a machine set to Germany could open the consent window again as recorded.
    CommandResult other = Quenbrook("--country USA replay '" + file.string() + "'");
    // The code is 1, not 2: a header with these fields null is still valid, and the difference
    // shows up during play.
    EXPECT_EQ(other.exitCode, 1) << other.output;
}

TEST_F(RecordedLevel, ARecordingFromBeforeThePhysicsRevisionReadsAsTheFirst) {
    std::vector<std::string> lines = ReadLines(File());
    nlohmann::json header = nlohmann::json::parse(lines[0]);
    header.erase("physics");
    lines[0] = header.dump();
    std::string error;
    const std::optional<Recording> rec = ReadRecording(Copy(lines), error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->header.physics, 1);
}

TEST(Base64, RoundTripsEveryTailLength) {
    // Lengths 0 to 4 cover each remainder after groups of three bytes. The last string is given
    // its length because it starts with a zero byte, which would otherwise end it at once.
    for (const std::string& bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                     std::string("\0\xff\x10\x80", 4)}) {
        EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
    }
    EXPECT_EQ(Base64Encode("Man"), "TWFu");
    // Two bytes are 16 bits, which need three characters of six bits, and one "=" fills the group
    // of four.
    EXPECT_EQ(Base64Encode("Ma"), "TWE=");
    // In order: a length that is no multiple of four, padding in the second place, data after
    // padding, nothing but padding, and a character outside the alphabet.
    for (const char* bad : {"TWE", "T=Fu", "TW=u", "====", "TW*u"}) EXPECT_FALSE(Base64Decode(bad)) << bad;
}

}  // namespace
}  // namespace qb
