#pragma once
// Moments of a run that the runner's rules leave to the scene to show and sound: a knock-back, a
// fall off the course and a change of the coin count. The component only watches for them and plays
// a clip for each; what a moment looks and sounds like (a camera shake, a burst, a sound effect called
// by a clip event, a counter's bump) is in the clips and the level template.
#include <string>
#include <vector>

#include "platform/anim/clip_player.h"
#include "platform/core/object.h"

namespace qb {

class MainCharacter;

class FeedbackCues : public Component {
public:
    static void Reflect(TypeBuilder<FeedbackCues>& t);

    /// Parallel lists: on the moment `cues[i]` ("hit", "fall" or "coins"), `players[i]` plays
    /// `clips[i]`. One moment may start several clips.
    std::vector<std::string> cues;
    std::vector<Ref<ClipPlayer>> players;
    std::vector<std::string> clips;
    /// The course's root: its solid boxes are the ground a runner can fall off.
    Ref<GameObject> course;
    /// How far below the ground it last stood on a runner over no ground has fallen.
    float fallDepth = 0.6f;

    void Start() override;
    void Update() override;

private:
    void Cue(const std::string& moment);
    bool OverGround(float x, float z) const;

    struct Area {
        float x0, z0, x1, z1;
    };
    std::vector<Area> ground_;
    bool wasHit_ = false, fell_ = false;
    int coins_ = 0;
    float lastFooting_ = 0;
};

}  // namespace qb
