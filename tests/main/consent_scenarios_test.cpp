// The consent scenarios under tests/scenarios/, played on the built levels.
#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/run_command.h"

namespace qb {
namespace {

// Each scenario runs through sim --script on the built levels with a new data directory, so an
// answer to the consent window stored by one cannot reach the next. Exit code 0 means the
// scenario's expectations held, while a script that cannot be read gives 2.
TEST(ConsentScenarios, HoldOnTheBuiltLevels) {
    for (const char* file : {"consent_asked_in_germany.scenario", "consent_withdrawn_later.scenario",
                             "consent_not_asked_in_britain.scenario"}) {
        SCOPED_TRACE(file);
        test::TempDir data;
        const auto r = test::Quenbrook("--data-dir '" + data.Path().string() + "' sim --script '" +
                                       std::string(QB_SOURCE_DIR) + "/tests/scenarios/" + file + "'");
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
}

TEST(ConsentScenarios, AScenarioDeviceNamesItsCountryOrNone) {
    test::TempDir data;
    const auto script = data.Path() / "bad.scenario";
    // The file is closed before the command starts, so the line is on disk when it is read.
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fputs("device country Germany\n", f);
    std::fclose(f);
    const auto r = test::Quenbrook("sim --script '" + script.string() + "'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("bad.scenario:1: device takes"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace qb
