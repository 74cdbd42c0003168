#pragma once
// Plays named clips on its object: one at a time, each at its own speed, on scaled game time.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/clip.h"
#include "platform/core/component_type.h"
#include "platform/core/object.h"

namespace qb {

/// A clip starts at its beginning (its end at a negative speed) in the frame it is played, its
/// first pose put at once, and advances from the next frame's Update on. A "once" clip puts its
/// last pose and stops; "loop" wraps; "hold" keeps its last pose and stays playing until stopped.
/// Playing a clip stops the one playing before. Deactivating the object stops it.
/// A clip's events are called as the playback reaches their times, in the order it reaches them:
/// those at the start from Play, the others from Update, each once per pass (per cycle of a loop).
class ClipPlayer : public Component {
public:
    /// Clips by resource path, loaded at Awake; each is known by the last part of its path.
    std::vector<std::string> clips;
    /// Per entry of `clips`, its speed; missing entries are 1.
    std::vector<float> speeds;
    /// The clip Play() plays; empty: the first of `clips`.
    std::string defaultClip;
    /// Plays the default clip each time the component becomes enabled on an active object.
    bool playAutomatically = false;

    static void Reflect(TypeBuilder<ClipPlayer>& t) {
        t.Field("clips", &ClipPlayer::clips)
            .Field("speeds", &ClipPlayer::speeds)
            .Field("defaultClip", &ClipPlayer::defaultClip)
            .Field("playAutomatically", &ClipPlayer::playAutomatically);
    }

    /// Loads every clip of `clips` that is not loaded yet; false with the first one's error line
    /// (the file and its faulty entry, or the missing path). Awake loads them if nobody did.
    bool LoadClips(std::string& error);
    /// A scene file's player loads its clips with the scene, so a bad clip refuses the scene.
    bool OnSceneLoad(std::string& error) { return LoadClips(error); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    /// Adds a clip under its name at speed 1, replacing one of the same name.
    void AddClip(std::shared_ptr<const Clip> clip);
    bool HasClip(std::string_view name) const;
    std::vector<std::string> ClipNames() const;

    /// Plays the default clip from its start; false when there is none or the player is not active and
    /// enabled.
    bool Play();
    /// Plays a clip by name from its start; false when it has no such clip or is not active and enabled.
    bool Play(std::string_view name);
    /// Stops playing; the objects keep the pose they have.
    void Stop();
    /// Stops the clip if it is the one playing.
    void Stop(std::string_view name);
    bool IsPlaying() const { return playing_ >= 0; }
    bool IsPlaying(std::string_view name) const;
    /// The name of the clip playing; empty when none is.
    std::string_view PlayingClip() const;
    /// Seconds into the playing clip, as far as it has advanced.
    float PlayTime() const { return time_; }

    /// Sets a clip's speed (1 normal, 2 twice as fast, negative backwards); unknown names are ignored.
    void SetSpeed(std::string_view name, float speed);
    /// A clip's speed; 0 for an unknown name.
    float Speed(std::string_view name) const;

private:
    struct State {
        std::shared_ptr<const Clip> clip;
        float speed = 1;
    };
    void AddListed(size_t index, std::shared_ptr<const Clip> clip);
    int IndexOf(std::string_view name) const;
    std::string_view DefaultName() const;
    /// Puts the pose of the playing clip at time_ and stops a "once" clip that has ended.
    void Sample(bool ended);
    // Calls the events of a pass over a clip; false when the pass was cut short (the play stopped
    // or was replaced, or the player or its object is going).
    bool FirePass(const Clip& clip, float from, float to, double wraps, bool forward);
    bool FireSpan(const Clip& clip, float lo, bool withLo, float hi, bool withHi, bool forward);

    std::vector<State> states_;
    int playing_ = -1;
    float time_ = 0;
    int startFrame_ = -1;
    unsigned playCount_ = 0;
    static constexpr int MAX_START_DEPTH = 8;
    int startDepth_ = 0;
    bool clipsLoaded_ = false;
    std::string loadError_;
};

}  // namespace qb
