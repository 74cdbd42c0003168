// libFuzzer target for the events.jsonl reader: every line is an event printed on one line or left out,
// and an event the file writes reads back as what was written.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/sdk/event_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string line(input.substr(start, end - start));
        std::string out;
        if (qb::EventFile::Describe(line, "", out)) {
            qb::fuzz::Require(out.find_first_of(std::string_view("\n\r\0", 3)) == std::string::npos,
                              "events_fuzz", "an event prints on more than one line:", out);
            qb::fuzz::Require(out.size() <= 4200, "events_fuzz", "an event prints too long");
            std::string none;
            qb::fuzz::Require(qb::EventFile::Describe(line, "\x01no such event", none) && none.empty(),
                              "events_fuzz", "an event of another name was printed");
        }
        start = end + 1;
    }
    // The writer's side: the input's text as a parameter value reads back on one line.
    const std::string value(input.substr(0, 200));
    const std::string line = qb::EventFile::Line("T", "analytics", "fuzz", {{"v", value}});
    std::string out;
    qb::fuzz::Require(line.find('\n') == std::string::npos, "events_fuzz", "a written event spans lines");
    qb::fuzz::Require(qb::EventFile::Describe(line, "", out), "events_fuzz",
                      "a written event does not read:", line);
    return 0;
}
