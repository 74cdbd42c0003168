/*
 * Turns a component's clip and volume into calls on the back end, which knows the voice by the
 * component's Id().
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"

namespace qb {

void AudioSource::Reflect(TypeBuilder<AudioSource>& b) {
    b.Field("clip", &AudioSource::clip_).Field("volume", &AudioSource::volume_);
}

void AudioSource::Awake() {
    // Reflect exposes the field itself, so a value can arrive without passing SetVolume; 1.5
    // becomes 1 here.
    volume_ = std::clamp(volume_, 0.0f, 1.0f);
}

void AudioSource::SetClip(AudioClipPtr clip) {
    // Setting the same clip again must not interrupt it.
    if (clip == clip_) return;
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::Play() {
    if (!clip_ || !IsActiveAndEnabled()) return;
    AudioSystem& audio = AudioSystem::Of(GetGameObject().GetEngine());
    audio.Backend().Play(Id(), clip_, volume_, audio.Now());
}

void AudioSource::Stop() {
    // A source that never played has nothing to stop; don't make the audio system for it.
    if (AudioSystem* audio = GetGameObject().GetEngine().GetSystem<AudioSystem>())
        audio->Backend().Stop(Id(), audio->Now());
}

bool AudioSource::IsPlaying() const {
    AudioSystem* audio = GetGameObject().GetEngine().GetSystem<AudioSystem>();
    return audio && audio->Backend().IsPlaying(Id(), audio->Now());
}

void AudioSource::SetVolume(float volume) {
    // Stored even when there is no audio system to tell, because Play hands this value to the back
    // end.
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (AudioSystem* audio = GetGameObject().GetEngine().GetSystem<AudioSystem>())
        audio->Backend().SetVolume(Id(), volume_);
}

void AudioSource::OnDisable() {
    Stop();
}

// Release rather than Stop, so the back end also drops what it keeps under this id.
void AudioSource::OnDestroy() {
    if (AudioSystem* audio = GetGameObject().GetEngine().GetSystem<AudioSystem>())
        audio->Backend().Release(Id(), audio->Now());
}

}  // namespace qb
