#pragma once
// The game's sound-effect player: short clips by resource path on two sources. Gameplay and the
// HUD reach the one live player through Instance(). While the player has sound switched off (the
// game manager's disableSounds) it plays nothing, and what it was playing stops that frame.
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"

namespace qb {

class AudioEffects : public Component {
public:
    static void Reflect(TypeBuilder<AudioEffects>& b);

    /// The live player, or null when none is.
    static AudioEffects* Instance();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    /// Plays the clip at `path` on source `sourceIndex`, cutting what that source played; nothing
    /// while sound is switched off.
    void PlayEffect(const std::string& path, int sourceIndex);

    void Build();
    void Collect();
    void Coin();
    void Drop();
    void Punch();
    /// The falling sound at once, for a runner off the course (Jump plays it only after its bounce).
    void Fall();
    void Firework();
    void Tap();
    Sequence Jump();
    void Land();

    std::vector<Ref<AudioSource>> audioSources;
    bool fallEnabled = true;
    int buildIndex = 0;

    static constexpr int BUILD_CLIPS = 5;
    static constexpr float FALL_DELAY = 1.25f;

private:
    static Ref<AudioEffects> instance_;
};

}  // namespace qb
