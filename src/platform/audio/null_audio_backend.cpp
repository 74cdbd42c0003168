#include "platform/audio/null_audio_backend.h"

namespace qb {

bool NullAudioBackend::Sounding(const Voice& v, const AudioStamp& now) const {
    // A 2 second clip started at 10 sounds at 11.9 but no longer at 12.
    return v.clip && now.unscaledTime < v.startedAt + v.clip->Length();
}

void NullAudioBackend::Record(AudioEvent event) {
    ++(event.kind == AudioEvent::Kind::Play ? plays_ : stops_);
    if (events_.size() == RECENT) events_.pop_front();
    events_.push_back(std::move(event));
}

void NullAudioBackend::Cut(SlotId source, const AudioStamp& now) {
    auto it = voices_.find(Key(source));
    if (it == voices_.end()) return;
    if (Sounding(it->second, now))
        Record({AudioEvent::Kind::Stop, it->second.clip->Path(), source, it->second.volume, now.time,
                now.frame});
    voices_.erase(it);
}

void NullAudioBackend::Play(SlotId source, const AudioClipPtr& clip, float volume, const AudioStamp& now) {
    Cut(source, now);
    if (!clip) return;
    voices_[Key(source)] = Voice{clip, now.unscaledTime, volume};
    Record({AudioEvent::Kind::Play, clip->Path(), source, volume, now.time, now.frame});
}

void NullAudioBackend::Stop(SlotId source, const AudioStamp& now) {
    Cut(source, now);
}

bool NullAudioBackend::IsPlaying(SlotId source, const AudioStamp& now) const {
    auto it = voices_.find(Key(source));
    return it != voices_.end() && Sounding(it->second, now);
}

void NullAudioBackend::SetVolume(SlotId source, float volume) {
    if (auto it = voices_.find(Key(source)); it != voices_.end()) it->second.volume = volume;
}

void NullAudioBackend::Release(SlotId source, const AudioStamp& now) {
    Cut(source, now);
}

}  // namespace qb
