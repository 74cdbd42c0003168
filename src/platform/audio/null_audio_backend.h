#pragma once
// The silent back end of headless runs and tests: plays nothing, keeps each voice's clock, and
// records the last clips started and cut short so tests can assert what a player heard. It is also
// the fall-back of a desktop or browser without a sound device, so what it keeps is bounded.
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace qb {

struct AudioEvent {
    enum class Kind { Play, Stop };
    Kind kind = Kind::Play;
    std::string clip;  // the resource path of the clip started or cut
    SlotId source;
    float volume = 1;
    double time = 0;  // scaled game time
    int frame = 0;

    friend bool operator==(const AudioEvent&, const AudioEvent&) = default;
};

class NullAudioBackend : public AudioBackend {
public:
    void Play(SlotId source, const AudioClipPtr& clip, float volume, const AudioStamp& now) override;
    void Stop(SlotId source, const AudioStamp& now) override;
    bool IsPlaying(SlotId source, const AudioStamp& now) const override;
    void SetVolume(SlotId source, float volume) override;
    void Release(SlotId source, const AudioStamp& now) override;

    /// The last RECENT starts and stops that cut a clip still sounding, in call order; older ones
    /// are dropped. A voice that reaches the end of its clip records nothing.
    static constexpr size_t RECENT = 1024;
    const std::deque<AudioEvent>& Events() const { return events_; }
    void ClearEvents() { events_.clear(); }
    /// Every start and every cut since the back end was made, dropped or not.
    long long Plays() const { return plays_; }
    long long Stops() const { return stops_; }

private:
    struct Voice {
        AudioClipPtr clip;
        double startedAt = 0;
        float volume = 1;
    };
    static uint64_t Key(SlotId id) { return (uint64_t{id.index} << 32) | id.generation; }
    bool Sounding(const Voice& v, const AudioStamp& now) const;
    void Cut(SlotId source, const AudioStamp& now);
    void Record(AudioEvent event);

    std::map<uint64_t, Voice> voices_;
    std::deque<AudioEvent> events_;
    long long plays_ = 0, stops_ = 0;
};

}  // namespace qb
