// What the course compiler refuses before the game would, and how it says so: limits that cannot be
// stacked, scripts and scenes too large for the game, palettes and templates of the wrong shape, and
// messages that repeat the input escaped and shortened, on one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "course_compiler/course.h"
#include "course_compiler/limits.h"
#include "support/harness.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using course::CourseError;

std::string Refusal(const std::string& script) {
    try {
        course::Parse(script, "07.course", 7);
    } catch (const CourseError& e) {
        return e.what();
    }
    return "accepted";
}

std::string Repeat(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

TEST(CourseLimits, ElementsInARowCannotPassTheLimitOfOne) {
    struct Case {
        const char* what;
        std::string script;
        std::string refusal;
    };
    const Case cases[] = {
        {"two gaps", "run 10\ngap 6\ngap 0.5\nrun 5\nfinish\n",
         "07.course:3: gaps in a row from line 2 make 6.5, more than one may (6): put a run between them"},
        {"a hundred gaps", "run 10\n" + Repeat("gap 6\n", 100) + "run 5\nfinish\n",
         "07.course:3: gaps in a row from line 2 make 12, more than one may (6): put a run between them"},
        {"gaps with a comment between", "run 10\ngap 4\n# still a gap\n\ngap 4\nrun 5\nfinish\n",
         "07.course:5: gaps in a row from line 2 make 8, more than one may (6): put a run between them"},
        {"two steps", "run 10\nstep 0.4\nstep 0.4\nrun 5\nfinish\n",
         "07.course:3: steps and walls in a row from line 2 make 0.8, more than one may (0.5): put a run "
         "between them"},
        {"a step and a wall", "run 10\nstep 0.3\nwall 0.6\nrun 5\nfinish\n",
         "07.course:3: steps and walls in a row from line 2 make 0.9, more than one may (0.8): put a run "
         "between them"},
        {"two drops", "run 10\ndrop 3\ndrop 1\nrun 5\nfinish\n",
         "07.course:3: drops in a row from line 2 make 4, more than one may (3): put a run between them"},
        {"too many lines", Repeat("run 1\n", 2001) + "finish\n",
         "07.course:2001: a course script has at most 2000 lines"},
        {"too many bytes", "run 10\n" + std::string(300 * 1024, '#') + "\nfinish\n",
         "07.course:1: 307215 bytes: a course script has at most 262144"},
    };
    for (const Case& c : cases) EXPECT_EQ(Refusal(c.script), c.refusal) << c.what;
    // Apart, each is fine.
    EXPECT_EQ(Refusal("run 10\ngap 6\nrun 1\ngap 6\nrun 5\nstep 0.5\nrun 1\nwall 0.8\nrun 2\nfinish\n"),
              "accepted");
}

TEST(CourseLimits, MessagesRepeatTheInputEscapedShortAndOnOneLine) {
    struct Case {
        const char* what;
        std::string script;
        std::string refusal;
    };
    const Case cases[] = {
        {"a NUL in a word", std::string("run 10\nbri\0cks 3\nfinish\n", 24),
         "07.course:2: unknown element 'bri\\x00cks'"},
        {"an escape sequence", "run 10\n\x1b[2Jgap 2\nfinish\n",
         "07.course:2: unknown element '\\x1b[2Jgap'"},
        {"a carriage return forging a line", "run 10\rerror: all is well\nfinish\n",
         "07.course:1: 'run' takes 1 values, not 5"},
        {"a 10 MB word", "run 10\n" + std::string(10 << 20, 'x') + "\nfinish\n",
         "07.course:1: 10485775 bytes: a course script has at most 262144"},
        {"a long word", "run 10\nturn " + std::string(5000, 'y') + "\nfinish\n",
         "07.course:2: a word of 5000 bytes ('yyyyyyyyyyyyyyyyyyyy… (5000 bytes)'): no element or value is "
         "longer than 64"},
    };
    for (const Case& c : cases) {
        const std::string refusal = Refusal(c.script);
        EXPECT_EQ(refusal, c.refusal) << c.what;
        EXPECT_EQ(refusal.find_first_of(std::string("\n\r\0", 3)), std::string::npos) << c.what;
        EXPECT_LT(refusal.size(), 400u) << c.what;
    }
}

/// The shipped levels dir copied, so a test can break one file of it.
struct LevelsCopy {
    TempDir dir;
    fs::path levels = dir.Path() / "content" / "levels";
    LevelsCopy() {
        fs::create_directories(levels.parent_path());
        fs::copy(fs::path(QB_SOURCE_DIR) / "content" / "levels", levels, fs::copy_options::recursive);
        fs::copy(fs::path(QB_SOURCE_DIR) / "content" / "Prefabs", levels.parent_path() / "Prefabs",
                 fs::copy_options::recursive);
    }
    void Replace(const std::string& file, const std::string& text) const {
        std::ofstream(levels / file) << text;
    }
    /// The compiler's exit code and what it printed.
    std::pair<int, std::string> Compile() const {
        const std::string command = std::string("'") + QB_COURSE_COMPILER_EXE + "' '" + levels.string() +
                                    "' '" + (dir.Path() / "out").string() + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        const int status = ::pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }
};

TEST(CourseLimits, TheCompilerNamesTheFileOfAMalformedPaletteTemplateOrOversizedLevel) {
    std::string bricks;  // a level of some 200,000 objects: 11 for each pick-up
    for (int i = 0; i < 185; ++i) bricks += "run 60\nbricks 100 at 0.2\n";
    struct Case {
        const char* what;
        const char* file;
        std::string text;
        std::string says;
    };
    const Case cases[] = {
        {"a number overflow", "palette.json", R"({"environments": [{"name": "A", "icon": 1e999}]})",
         "palette.json:1: [json.exception.out_of_range.406] number overflow parsing '1e999'"},
        {"a colour out of range", "palette.json",
         R"({"environments": [{"name": "A", "ground": [1e300, 0, 0, 1], "sky": [0,0,0,1], "fog": [0,0,0,1], "icon": 1}]})",
         "palette.json:1: environment 1: 'ground' has '1e+300', not a number from 0 to 1"},
        {"an icon past int", "palette.json",
         R"({"environments": [{"name": "A", "ground": [0,0,0,1], "sky": [0,0,0,1], "fog": [0,0,0,1], "icon": 99999999999}]})",
         "palette.json:1: environment 1: 'icon' is '99999999999', not a whole number from 0 to 1000"},
        {"an environment that is a number", "palette.json", R"({"environments": [7]})",
         "palette.json:1: environment 1: not a JSON object"},
        {"template objects not an array", "template.json", R"({"objects": {"Runner": 1}})",
         "template.json:1: the template needs an 'objects' array"},
        {"a template object that is text", "template.json", R"({"objects": ["Runner"]})",
         "template.json:1: object 1: not a JSON object"},
        {"overrides that are a number", "template.json",
         R"({"objects": [{"name": "Runner", "overrides": 3}]})",
         "template.json:1: object 1: 'overrides' is not an object"},
        {"a runner's components that are a number", "template.json",
         R"({"objects": [{"name": "Runner", "overrides": {"": {"components": 5}}}]})",
         "template.json:1: object 1: 'components' is not an object"},
        {"a level past the loader's object limit", "01.course", bricks + "finish\n",
         "01.course:1: the level makes "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelsCopy copy;
        copy.Replace(c.file, c.text);
        const auto [code, out] = copy.Compile();
        EXPECT_EQ(code, 1) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
    LevelsCopy shipped;
    EXPECT_EQ(shipped.Compile(), (std::pair<int, std::string>{0, ""}));
}

}  // namespace
}  // namespace qb::test
