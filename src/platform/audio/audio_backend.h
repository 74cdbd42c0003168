#pragma once
// The contract between audio sources and whatever makes them heard. Each source is one voice:
// starting a clip on it cuts what it played. The engine picks the back end at start-up.
#include "platform/audio/audio_clip.h"
#include "platform/core/handle.h"

namespace qb {

/// When a call happens, on the engine's clocks.
struct AudioStamp {
    double time = 0;          // scaled game time
    double unscaledTime = 0;  // what sound plays against: a time scale of 0 does not hold it
    int frame = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// Starts `clip` from its beginning on the source's voice, cutting whatever that voice played.
    virtual void Play(SlotId source, const AudioClipPtr& clip, float volume, const AudioStamp& now) = 0;
    /// Silences the source's voice; nothing when it is quiet.
    virtual void Stop(SlotId source, const AudioStamp& now) = 0;
    /// True while the source's voice is still sounding.
    virtual bool IsPlaying(SlotId source, const AudioStamp& now) const = 0;
    virtual void SetVolume(SlotId source, float volume) = 0;
    /// The source is gone: stop its voice and free what it held.
    virtual void Release(SlotId source, const AudioStamp& now) = 0;
};

}  // namespace qb
