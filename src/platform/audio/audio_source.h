#pragma once
// A component that plays one clip at a time. Starting a clip cuts the one before; a disabled
// source, or one on an inactive object, is silent. Scene fields: "clip" (a sound resource such as
// "Sounds/coin"), "volume" (0..1).
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/object.h"

namespace qb {

class AudioSource : public Component {
public:
    static void Reflect(TypeBuilder<AudioSource>& b);

    const AudioClipPtr& Clip() const { return clip_; }
    /// Sets the clip to play; a different clip stops the one sounding.
    void SetClip(AudioClipPtr clip);
    /// Plays the clip from its beginning, cutting what this source played; nothing without a
    /// clip or while the source is not active and enabled.
    void Play();
    /// Silences the source.
    void Stop();
    /// True while the clip is sounding.
    bool IsPlaying() const;

    float Volume() const { return volume_; }
    /// Sets the loudness, clamped to 0..1; a sounding clip follows at once.
    void SetVolume(float volume);

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    AudioClipPtr clip_;
    float volume_ = 1;
};

}  // namespace qb
