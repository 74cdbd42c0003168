#include "game/feedback_cues.h"

#include <algorithm>
#include <cmath>

#include "game/singleton.h"
#include "platform/physics/box_collider.h"
#include "platform/render/mesh_renderer.h"
#include "runner/main_character.h"

namespace qb {

void FeedbackCues::Reflect(TypeBuilder<FeedbackCues>& t) {
    t.Field("cues", &FeedbackCues::cues)
        .Field("players", &FeedbackCues::players)
        .Field("clips", &FeedbackCues::clips)
        .Field("course", &FeedbackCues::course)
        .Field("fallDepth", &FeedbackCues::fallDepth);
}

void FeedbackCues::Start() {
    if (const Singleton* gm = Singleton::Instance()) coins_ = gm->coins;
    ground_.clear();
    if (!course) return;
    for (BoxCollider* box : course->GetComponentsInChildren<BoxCollider>()) {
        // Only ground a player sees: the unseen floors under gaps catch a fall, they are no footing.
        if (box->isTrigger || !box->GetComponent<MeshRenderer>()) continue;
        const Transform& t = box->GetTransform();
        const Vec3 c = t.TransformPoint(box->center), s = t.LossyScale();
        const float hx = std::fabs(s.x * box->size.Get().x) / 2, hz = std::fabs(s.z * box->size.Get().z) / 2;
        ground_.push_back({c.x - hx, c.z - hz, c.x + hx, c.z + hz});
    }
}

bool FeedbackCues::OverGround(float x, float z) const {
    return std::any_of(ground_.begin(), ground_.end(),
                       [&](const Area& a) { return x >= a.x0 && x <= a.x1 && z >= a.z0 && z <= a.z1; });
}

void FeedbackCues::Update() {
    if (const Singleton* gm = Singleton::Instance(); gm && gm->coins != coins_) {
        coins_ = gm->coins;
        Cue("coins");
    }
    const MainCharacter* runner = MainCharacter::Instance();
    if (!runner) return;
    if (runner->hit && !wasHit_) Cue("hit");
    wasHit_ = runner->hit;

    // A fall: over no ground at all (a gap, or off the side) and already below where it last stood.
    // A drop to lower ground or a floor laid across a gap is not one.
    const Vec3 at = runner->GetTransform().Position();
    if (OverGround(at.x, at.z)) {
        lastFooting_ = at.y;
    } else if (!fell_ && !ground_.empty() && at.y < lastFooting_ - fallDepth) {
        fell_ = true;
        Cue("fall");
    }
}

void FeedbackCues::Cue(const std::string& moment) {
    for (size_t i = 0; i < cues.size() && i < players.size() && i < clips.size(); ++i)
        if (cues[i] == moment)
            if (ClipPlayer* player = players[i].Get()) player->Play(clips[i]);
}

}  // namespace qb
