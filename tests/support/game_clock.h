#pragma once
// What game tests ask of time and sound: step until the game clock has run so long, and the clips
// the sound sources started.
#include <string>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/time.h"
#include "support/harness.h"

namespace qb::test {

/// Steps frames until `seconds` of game time have passed.
inline void WaitGameSeconds(Harness& h, double seconds) {
    double until = Time::Now() + seconds - 1e-6;
    h.StepUntil([&] { return Time::Now() >= until; }, 1000000);
}

/// Every clip started so far on any audio source, in order.
inline std::vector<std::string> HeardClips(Engine& engine) {
    std::vector<std::string> out;
    if (NullAudioBackend* rec = AudioSystem::Of(engine).Recorder())
        for (const AudioEvent& e : rec->Events())
            if (e.kind == AudioEvent::Kind::Play) out.push_back(e.clip);
    return out;
}

}  // namespace qb::test
