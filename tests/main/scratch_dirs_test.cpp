// The commands that play in a scratch data directory (levels check and map, replay, sim --script):
// each makes a fresh private one, never uses or follows what sits at a guessable name, and removes it
// when it ends, also when SIGINT or SIGTERM end it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "bot/bot_fixture.h"
#include "game/save_files.h"
#include "platform/device/scratch_dir.h"
#include "support/harness.h"
#include "support/run_command.h"

extern char** environ;

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::CommandResult;

/// What a directory holds, by name.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// A player's data directory with a save at level 5 and 777 coins.
Save VictimRecord() {
    Save s = test::FirstLaunchRecord();
    s.currentLevel = 5;
    s.coins = 777;
    return s;
}

TEST(ScratchDir, IsFreshPrivateAndGoneAfterwards) {
    test::TempDir tmp;
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    fs::path first, second;
    {
        ScratchDir a("quenbrook-x"), b("quenbrook-x");
        ASSERT_TRUE(a.Made()) << a.Error();
        ASSERT_TRUE(b.Made()) << b.Error();
        first = a.Path(), second = b.Path();
        EXPECT_NE(first, second);
        EXPECT_EQ(first.parent_path(), tmp.Path());
        struct stat st {};
        ASSERT_EQ(::lstat(first.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        std::ofstream(first / "file") << "x";
    }
    ::unsetenv("TMPDIR");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
}

TEST(ScratchDirs, LevelsCheckNeverPlaysIntoALinkPlantedAtAGuessableName) {
    test::TempDir tmp, victim, overlay;
    test::WriteFixtureLevels(overlay.Path(), 30);
    const fs::path save = victim.Path() / SaveFormat::FILE_NAME;
    test::WriteBytes(save, EncodeSave(VictimRecord()));
    const std::string before = test::ReadBytes(save);
    // The shell's pid is the command's after exec: the link sits at the name the check once used.
    const std::string command = "sh -c 'ln -s \"" + victim.Path().string() + "\" \"" + tmp.Path().string() +
                                "/quenbrook-check-$$\" && TMPDIR=\"" + tmp.Path().string() + "\" exec \"" +
                                QB_QUENBROOK_EXE + "\" --overlay \"" + overlay.Path().string() +
                                "\" levels check' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("0 of 30 levels failed"), std::string::npos) << output;
    EXPECT_EQ(test::ReadBytes(save), before) << "the player's save was played into";
    EXPECT_EQ(Names(victim.Path()), std::vector<std::string>{SaveFormat::FILE_NAME});
    // Only the planted link is left: the check's own directory is gone.
    ASSERT_EQ(Names(tmp.Path()).size(), 1u);
    EXPECT_TRUE(fs::is_symlink(tmp.Path() / Names(tmp.Path())[0]));
}

TEST(ScratchDirs, ScriptStartSaveReplacesALinkAtTheSaveNameInsteadOfWritingThroughIt) {
    test::TempDir data, victim, overlay;
    test::WriteFixtureLevels(overlay.Path(), 2);
    const fs::path target = victim.Path() / "other.save";
    test::WriteBytes(target, EncodeSave(VictimRecord()));
    const std::string before = test::ReadBytes(target);
    fs::create_symlink(target, data.Path() / SaveFormat::FILE_NAME);
    const fs::path scenario = data.Path() / "start.scenario";
    std::ofstream(scenario) << "save currentLevel 2 coins 3\nopen Level1\nexpect saved coins == 3\n";
    CommandResult r = test::Quenbrook("--data-dir '" + data.Path().string() + "' --overlay '" +
                                      overlay.Path().string() + "' sim --script '" + scenario.string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(test::ReadBytes(target), before) << "the link's target was overwritten";
    EXPECT_FALSE(fs::is_symlink(data.Path() / SaveFormat::FILE_NAME));
    EXPECT_EQ(test::ReadRecord(data.Path() / SaveFormat::FILE_NAME).coins, 3);
}

TEST(ScratchDirs, ScriptRefusesWhatIsNotAScenarioFile) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe").c_str(), 0600), 0);
    for (const fs::path& path : {dir.Path(), dir.Path() / "pipe", dir.Path() / "missing"}) {
        SCOPED_TRACE(path.string());
        CommandResult r = test::Quenbrook("sim --script '" + path.string() + "'");
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_EQ(r.output.find("steps held"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("not a scenario file"), std::string::npos) << r.output;
    }
}

/// Starts the game with TMPDIR set, waits until it has made its scratch directory there, sends the
/// signal and tells whether the process died by it and left nothing behind.
void ExpectCleanedUpOnSignal(const std::vector<std::string>& args, int sig) {
    test::TempDir tmp;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("TMPDIR=", 0) != 0) env.emplace_back(*e);
    env.push_back("TMPDIR=" + tmp.Path().string());
    std::vector<char*> argv{const_cast<char*>(QB_QUENBROOK_EXE)}, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, QB_QUENBROOK_EXE, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool made = false;
    while (!made && std::chrono::steady_clock::now() < deadline) {
        // The game has started playing once its scratch directory holds the save or the engine is up.
        made = !Names(tmp.Path()).empty();
        std::this_thread::sleep_for(std::chrono::milliseconds(made ? 500 : 20));
    }
    EXPECT_TRUE(made) << "no scratch directory was made";
    ::kill(pid, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    EXPECT_TRUE(Names(tmp.Path()).empty()) << Names(tmp.Path()).front();
}

TEST(ScratchDirs, InterruptedScriptAndReplayRemoveTheirDirectory) {
    test::TempDir work, overlay;
    test::WriteFixtureLevels(overlay.Path(), 2);
    const fs::path scenario = work.Path() / "long.scenario";
    std::ofstream(scenario) << "open Level1\nwait 2000000 frames\n";
    // A recording of a long run without input: its header from a real one, its end far away.
    const fs::path record = work.Path() / "short.jsonl", replay = work.Path() / "long.jsonl";
    CommandResult r =
        test::Quenbrook("--data-dir '" + work.Path().string() + "' --overlay '" + overlay.Path().string() +
                        "' sim --frames 1 --record '" + record.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(record);
    std::string header;
    std::getline(in, header);
    std::ofstream(replay) << header << "\n{\"end\":200000}\n";
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        ExpectCleanedUpOnSignal({"--overlay", overlay.Path().string(), "sim", "--script", scenario.string()},
                                sig);
        ExpectCleanedUpOnSignal({"replay", replay.string()}, sig);
    }
}

}  // namespace
}  // namespace qb
