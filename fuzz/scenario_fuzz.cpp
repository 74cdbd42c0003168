// libFuzzer target for the scenario reader: any text reads as a scenario or is refused with one line
// "FILE:LINE: what is wrong".
#include <cstdint>
#include <string>

#include "bot/scenario.h"
#include "fuzz_check.h"
#include "game/register.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qb::RegisterGameComponents();  // the reader checks component types and fields by name
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qb::Scenario scenario;
    std::string error;
    if (!qb::ParseScenario(text, "fuzz.scenario", scenario, error)) {
        qb::fuzz::RequireOneLine(error, "scenario_fuzz", 500);
        qb::fuzz::Require(error.rfind("fuzz.scenario:", 0) == 0, "scenario_fuzz", "no file and line:", error);
    }
    return 0;
}
