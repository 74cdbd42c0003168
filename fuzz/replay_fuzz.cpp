// libFuzzer target for the replay reader: any file reads as a recording within the frame limit, or is
// refused with one line "FILE:LINE: what is wrong".
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bot/recording.h"
#include "fuzz_check.h"

namespace {

char dirName[] = "/tmp/quenbrook-replay-fuzz-XXXXXX";  // no destructor: still there for the exit hook

const std::filesystem::path& File() {
    static const std::filesystem::path file = [] {
        if (!::mkdtemp(dirName)) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dirName, ec);
        });
        return std::filesystem::path(dirName) / "run.jsonl";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    const std::optional<qb::Recording> rec = qb::ReadRecording(File(), error);
    if (!rec) {
        qb::fuzz::RequireOneLine(error, "replay_fuzz", 600);
        return 0;
    }
    qb::fuzz::Require(rec->frames >= 0 && rec->frames <= qb::MAX_RECORDING_FRAMES, "replay_fuzz",
                      "a frame count out of range was taken");
    int last = 0;
    for (const auto& [frame, hash] : rec->hashes) {
        qb::fuzz::Require(frame >= last && frame <= rec->frames, "replay_fuzz",
                          "a hash out of order or past the end");
        last = frame;
    }
    if (!rec->inputs.empty())
        qb::fuzz::Require(rec->inputs.begin()->first >= 1 && rec->inputs.rbegin()->first <= rec->frames,
                          "replay_fuzz", "input outside the recorded frames");
    return 0;
}
