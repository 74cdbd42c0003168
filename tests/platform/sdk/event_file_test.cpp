// What the simulated services leave in events.jsonl, and a disk that fails under them.
#include "platform/sdk/event_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>

#include "platform/device/file_store.h"
#include "platform/sdk/services.h"
#include "support/harness.h"

namespace qb {
namespace {

// Newlines are stripped, and text after the last newline still counts as a line, so a half-written
// event would show up in the comparisons. A file that cannot be opened gives an empty list.
std::vector<std::string> FileLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(EventFile, EachEventIsOneJsonLineWithItsParametersInOrder) {
    test::TempDir dir;
    // The second argument supplies the time stamp; a fixed "T" lets whole lines be compared as
    // text.
    EventFile file(dir.Path() / "events.jsonl", [] { return std::string("T"); });
    file.Write("analytics", "soft_currency_use",
               {{"state", std::string("attempt")}, {"customization_id", int64_t{7}}});
    // "z" before "a" shows that parameters keep the order they were given in and are not sorted.
    // The quote and the newline must be escaped, or the event would break its string or spread
    // over two lines.
    file.Write("analytics", "zeta", {{"z", int64_t{1}}, {"a", std::string("b\"\n")}});
    file.Write("social", "activate_app", {});
    EXPECT_EQ(
        FileLines(file.Path()),
        (std::vector<std::string>{
            R"({"time":"T","service":"analytics","name":"soft_currency_use","parameters":{"state":"attempt","customization_id":7}})",
            R"({"time":"T","service":"analytics","name":"zeta","parameters":{"z":1,"a":"b\"\n"}})",
            R"({"time":"T","service":"social","name":"activate_app","parameters":{}})"}));
    // The real clock is checked for shape only: UTC, with exactly three digits of milliseconds and
    // a closing Z.
    EXPECT_TRUE(
        std::regex_match(EventFile::UtcNow(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << EventFile::UtcNow();
}

TEST(EventFile, ALaunchAfterOneCutShortStartsOnALineOfItsOwn) {
    test::TempDir dir;
    const auto path = dir.Path() / "events.jsonl";
    std::ofstream(path) << R"({"time":"T","service":"analytics","name":"a","parameters":{}})"
                        << "\n"
                        << R"({"time":"T","service":"analy)";  // the last launch was killed mid-line
    {
        EventFile next(path, [] { return std::string("U"); });
        next.Write("analytics", "b", {});
        next.Write("analytics", "c", {});
    }
    EventFile after(path, [] { return std::string("V"); });  // a launch after a clean end adds no blank line
    after.Write("analytics", "d", {});
    EXPECT_EQ(FileLines(path),
              (std::vector<std::string>{R"({"time":"T","service":"analytics","name":"a","parameters":{}})",
                                        R"({"time":"T","service":"analy)",
                                        R"({"time":"U","service":"analytics","name":"b","parameters":{}})",
                                        R"({"time":"U","service":"analytics","name":"c","parameters":{}})",
                                        R"({"time":"V","service":"analytics","name":"d","parameters":{}})"}));
}

TEST(EventFile, AFullOrMissingDiskIsLoggedOnceAndTheNextEventsGoOn) {
    test::TempDir dir;
    const auto gone = dir.Path() / "gone";
    // The two paths fail at different points. On Linux /dev/full can be opened but refuses every
    // write for lack of space, while a file in a missing directory cannot be opened at all.
    struct Case {
        const char* name;
        std::filesystem::path path;
    } cases[] = {{"a full disk", "/dev/full"}, {"a missing directory", gone / "events.jsonl"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        EventFile file(c.path);
        // Three writes fail but one error is expected, so the file must remember that it is
        // already failing.
        for (int i = 0; i < 3; ++i) file.Write("analytics", "level_start", {{"level_id", int64_t{i}}});
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find(c.path.string()), std::string::npos) << log.Errors()[0];
    }
    // The directory comes back: recording goes on, and a failure after that is worth a line again.
    test::LogCapture log;
    EventFile file(gone / "events.jsonl");
    // This write fails and logs the first error, "b" succeeds and ends the failing state, and "c"
    // fails again and logs the second. On Linux a file that was removed while open still takes
    // writes, so noticing the loss at "c" means going back to the path.
    file.Write("analytics", "a", {});
    std::filesystem::create_directory(gone);
    file.Write("analytics", "b", {});
    std::filesystem::remove_all(gone);
    file.Write("analytics", "c", {});
    EXPECT_EQ(log.Errors().size(), 2u);
}

TEST(EventFile, ADiskThatFillsUpOrTurnsReadOnlyMidRunLosesOnlyTheLinesItRefused) {
    struct Case {
        const char* name;
        // Starts a fault for a directory and returns the object that keeps it going. A
        // shared_ptr<void> can hold either fault type and still runs the right destructor, so
        // dropping the pointer ends the fault.
        std::function<std::shared_ptr<void>(const std::filesystem::path&)> fault;
    } cases[] = {
        // Room for part of a line: what got through is taken back, so no half line stays.
        {"a full disk",
         [](const auto& dir) { return std::make_shared<InjectedWriteFailure>(dir, ENOSPC, 30); }},
        {"a read-only file system",
         [](const auto& dir) { return std::make_shared<InjectedOpenFailure>(dir, EROFS); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        EventFile file(dir.Path() / "events.jsonl", [] { return std::string("T"); });
        test::LogCapture log;
        file.Write("analytics", "kept", {});
        std::shared_ptr<void> fault = c.fault(dir.Path());
        for (int i = 0; i < 50; ++i) file.Write("analytics", "lost", {{"i", int64_t{i}}});
        // Destroys the fault object, so the next write meets a working disk again.
        fault.reset();
        file.Write("analytics", "back", {});
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("the game goes on"), std::string::npos) << log.Errors()[0];
        // The 50 lost events leave no trace, not even part of a line, and are not written later;
        // the lines before and after the fault are whole.
        EXPECT_EQ(FileLines(file.Path()),
                  (std::vector<std::string>{
                      R"({"time":"T","service":"analytics","name":"kept","parameters":{}})",
                      R"({"time":"T","service":"analytics","name":"back","parameters":{}})"}));
        // Recovery is reported too, as the last line of the log, but not as an error, since the
        // error count above stays at one.
        EXPECT_NE(log.Lines().back().find("recorded in"), std::string::npos) << log.Lines().back();
    }
}

TEST(EventFile, TheSimulatedServicesRecordWhatARealOneWouldReceive) {
    test::TempDir dir;
    {
        // The engine lives in its own block, so it and its services are gone before the file is
        // read.
        EngineConfig config;
        config.device.dataDir = dir.Path();
        Engine engine(config);
        Services& services = Services::Of(engine);
        services.Analytics().LogEvent("level_start", "level_id", 12);
        services.GameAnalytics().AddProgressionEvent(ProgressionStatus::Complete, "Level12");
        // Four calls are made but three events are expected: Init leaves no line in the file.
        services.Social().Init({});
        services.Social().ActivateApp();
    }
    std::vector<std::string> seen;
    for (const std::string& line : FileLines(dir.Path() / EventFile::FILE_NAME)) {
        // The ordered variant keeps the keys as they stand in the file, so the dumped text can be
        // compared directly. The time is removed first because it comes from the real clock and
        // differs on each run.
        auto event = nlohmann::ordered_json::parse(line);
        event.erase("time");
        seen.push_back(event.dump());
    }
    EXPECT_EQ(
        seen,
        (std::vector<std::string>{
            R"({"service":"analytics","name":"level_start","parameters":{"level_id":12}})",
            R"({"service":"game_analytics","name":"progression","parameters":{"status":"Complete","progression":"Level12"}})",
            R"({"service":"social","name":"activate_app","parameters":{}})"}));
}

}  // namespace
}  // namespace qb
