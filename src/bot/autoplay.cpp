#include "bot/autoplay.h"

#include <algorithm>
#include <cmath>

#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/core/time.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"
#include "runner/main_character.h"

namespace qb {

namespace {

/// Something to build against along the ray; an obstacle too: a stair over it costs fewer bricks
/// than its hit.
bool Solid(Vec3 origin, Vec3 direction, float distance, const Ref<GameObject>& runner) {
    RaycastHit hit;
    return Physics::Raycast(origin, direction, distance, hit, {.triggers = false, .ignore = runner});
}

/// The lowest bottom of any solid box of the scene.
float LowestGround(const Engine& engine) {
    float lowest = 0;
    for (GameObject* root : engine.RootObjects())
        for (BoxCollider* box : root->GetComponentsInChildren<BoxCollider>()) {
            if (box->isTrigger) continue;
            const Transform& t = box->GetTransform();
            float bottom =
                t.TransformPoint(box->center).y - std::fabs(t.LossyScale().y * box->size.Get().y) / 2;
            lowest = std::min(lowest, bottom);
        }
    return lowest;
}

int ProgressPercent(const MainCharacter& runner) {
    // A runner placed on its finish line has no distance to measure progress by.
    float progress = runner.distanceFromStart > 0 ? runner.DistanceProgress() : 0;
    return static_cast<int>(std::lround(std::clamp(progress, 0.0f, 1.0f) * 100));
}

}  // namespace

std::string LevelOutcome::Describe() const {
    switch (kind) {
        case Kind::Finished:
            return multiplier < 0 ? "finished out of bricks" : "finished x" + std::to_string(multiplier);
        case Kind::Died:
            return "died at " + std::to_string(percent) + " %";
        case Kind::Fell:
            return "fell at " + std::to_string(percent) + " %";
        case Kind::Stuck:
            return "stuck at " + std::to_string(percent) + " %";
    }
    return {};
}

void Autoplay::Reset(std::optional<Plan> plan) {
    if (fingerDown_) input_.TouchUp();
    fingerDown_ = false;
    holding_.clear();
    tapFrames_ = 0;
    outcome_.reset();
    fallHeight_.reset();
    repeatTapped_ = false;
    shopping_ = Shopping::None;
    stillFrames_ = 0;
    coinsBefore_ = -1, spare_ = -1;
    runSeconds_ = 0;
    planned_.clear();
    changes_.clear();
    plan_ = std::move(plan);
    tracker_ = PathTracker(plan_ ? &*plan_ : nullptr);
    letGo_ = nullptr;
}

bool Autoplay::TapButton(const std::string& name) {
    GameObject* button = engine_.Find(name);
    if (!button || !button->ActiveInHierarchy()) return false;
    auto rect = UiScreenRect(*button);
    if (!rect) return false;
    input_.TouchDown(rect->Center());
    fingerDown_ = true;
    tapFrames_ = 2;
    return true;
}

std::string Autoplay::LookAhead() const {
    MainCharacter* runner = MainCharacter::Instance();
    if (!runner) return {};
    const Transform& t = runner->GetTransform();
    Vec3 forward = t.Forward();
    forward.y = 0;
    Vec3 feet = t.Position();
    Ref<GameObject> self(&runner->GetGameObject().GetTransform().Root().GetGameObject());
    // A wall or a step just ahead: climb it. What is higher than a step asks for a ladder.
    if (Solid(feet + Vec3{0, 0.05f, 0}, forward, 0.7f, self))
        return Solid(feet + Vec3{0, 0.55f, 0}, forward, 0.7f, self) ? "LadderButton" : "StairButton";
    // Nothing under the next stride: lay floor. Past the finish line, floor as far as the bricks go.
    if (runner->finish) return "FloorButton";
    if (!Solid(feet + forward * 0.7f + Vec3{0, 0.3f, 0}, {0, -1, 0}, 0.8f, self)) return "FloorButton";
    return {};
}

std::string Autoplay::Planned() {
    MainCharacter* runner = MainCharacter::Instance();
    if (!runner) return holding_;
    Vec3 p = runner->GetTransform().Position();
    const PlanHold* hold = plan_->HoldAt(tracker_.Update({p.x, p.z}));
    // A hold let go of by height stays let go: the runner comes down again on its way on.
    if (hold && hold->above && p.y >= *hold->above) letGo_ = hold;
    const std::string planned = hold && hold != letGo_ ? hold->button : std::string();
    if (style_.late <= 0 && style_.overhold <= 0) return planned;
    // A late or slow finger: each press and release of the plan happens that much later, in time,
    // so a runner held up at a wall still gets its late ladder.
    if (planned != planned_) {
        if (!planned_.empty())
            changes_.push_back({runSeconds_ + style_.late + style_.overhold, planned_, false});
        if (!planned.empty()) changes_.push_back({runSeconds_ + style_.late, planned, true});
        std::stable_sort(changes_.begin(), changes_.end(),
                         [](const Change& a, const Change& b) { return a.at < b.at; });
        planned_ = planned;
    }
    std::string button = holding_;
    while (!changes_.empty() && changes_.front().at <= runSeconds_) {
        const Change& c = changes_.front();
        if (c.press)
            button = c.button;
        else if (button == c.button)
            button.clear();
        changes_.erase(changes_.begin());
    }
    return button;
}

void Autoplay::Hold(const std::string& button) {
    if (button == holding_) return;
    if (fingerDown_) input_.TouchUp();
    fingerDown_ = false;
    holding_ = button;
    if (button.empty()) return;
    GameObject* object = engine_.Find(button);
    if (!object) return;
    if (auto rect = UiScreenRect(*object)) {
        input_.TouchDown(rect->Center());
        fingerDown_ = true;
    }
}

bool Autoplay::Stuck(const MainCharacter& runner) {
    // Three seconds without moving, not even up a ladder: against a wall with no bricks, say.
    constexpr int STUCK_FRAMES = 180;
    const Singleton* gm = Singleton::Instance();
    const Vec3 p = runner.GetTransform().Position();
    const bool running = gm && !gm->gamePaused && !runner.finish && !runner.rotating;
    if (!running || qb::Distance(p, stillAt_) > 0.05f) {
        stillAt_ = p;
        stillFrames_ = 0;
        return false;
    }
    return ++stillFrames_ >= STUCK_FRAMES;
}

void Autoplay::Follow(const MainCharacter& runner) {
    const Singleton* gm = Singleton::Instance();
    if (!gm) return;
    // Until the run starts the balance may still change on the pick screen.
    if (coinsBefore_ < 0 || runner.once) coinsBefore_ = gm->coins;
    if (!gm->gamePaused && !runner.once) runSeconds_ += Time::DeltaTime();
    if (runner.finish && spare_ < 0) spare_ = std::max(runner.picked, 0);
}

void Autoplay::Observe() {
    MainCharacter* runner = MainCharacter::Instance();
    if (!runner || outcome_) return;
    if (!fallHeight_) fallHeight_ = LowestGround(engine_) - 1;
    Follow(*runner);
    LevelOutcome o;
    o.bricks = std::max(runner->picked, 0);
    o.spare = spare_;
    o.seconds = runSeconds_;
    if (const Singleton* gm = Singleton::Instance())
        o.coinsTaken = gm->coins - coinsBefore_ - std::max(runner->zoneX, 0);
    if (runner->dead) {
        o.kind = LevelOutcome::Kind::Died;
        o.percent = ProgressPercent(*runner);
    } else if (runner->GetTransform().Position().y < *fallHeight_) {
        o.kind = LevelOutcome::Kind::Fell;
        o.percent = ProgressPercent(*runner);
    } else if (Stuck(*runner)) {
        o.kind = LevelOutcome::Kind::Stuck;
        o.percent = ProgressPercent(*runner);
    } else if (runner->reachedX) {
        o.multiplier = runner->zoneX;
    } else {
        return;
    }
    outcome_ = o;
}

bool Autoplay::CloseAdvertisement() {
    // The simulated service's test advertisement covers the screen until its close button is tapped;
    // a rewarded video is watched to its reward first.
    // Looked for among the roots only (the panel is one), as this runs every frame.
    if (!engine_.Find("/TestAd")) return false;
    if (GameObject* countdown = engine_.Find("TestAdCountdown"))
        if (Text* label = countdown->GetComponent<Text>(); label && label->text != "Reward earned")
            return true;
    Hold({});
    return TapButton("TestAdCloseButton");
}

bool Autoplay::Shop(const Singleton& gm) {
    // The prices and lists of the pick screen's two sold tabs; the screen itself decides what is given.
    struct Tab {
        const char* opener;
        int price;
        const std::vector<bool>& owned;
    };
    const Tab tabs[] = {{"CharPick", 400, gm.charsOwned}, {"ColorPick", 300, gm.colorsOwned}};
    switch (shopping_) {
        case Shopping::None:
            for (const Tab& tab : tabs) {
                const size_t items = std::min<size_t>(tab.owned.size(), Singleton::CHARACTERS_COUNT);
                const bool left = std::count(tab.owned.begin(), tab.owned.begin() + static_cast<long>(items),
                                             true) < static_cast<long>(Singleton::CHARACTERS_COUNT);
                if (gm.coins >= tab.price && left && TapButton(tab.opener)) {
                    shopping_ = Shopping::Opened;
                    return true;
                }
            }
            shopping_ = Shopping::Done;
            return false;
        case Shopping::Opened:
            shopping_ = Shopping::Bought;
            return TapButton("Pick/PickBottom/PickButtons/Buttons/BuyButton");
        case Shopping::Bought:
            shopping_ = Shopping::Done;
            return TapButton("CloseButton");
        case Shopping::Done:
            return false;
    }
    return false;
}

void Autoplay::BeforeFrame() {
    if (engine_.SceneLoadPending()) return;
    Observe();
    if (tapFrames_ > 0 && --tapFrames_ == 0) {
        input_.TouchUp();
        fingerDown_ = false;
        return;
    }
    if (tapFrames_ == 0 && CloseAdvertisement()) return;
    HUD* hud = HUD::Instance();
    Singleton* gm = Singleton::Instance();
    MainCharacter* runner = MainCharacter::Instance();
    if (!hud || !gm || !runner || tapFrames_ > 0) return;
    if (hud->state == HudState::Menu && gm->gamePaused) {
        Hold({});
        // The bot gives no consent on anyone's behalf.
        if (TapButton("ConsentWindow/ConsentBg/DisagreeButton")) return;
        // The reward pop-up lies over the start screen until its own button closes it.
        GameObject* reward = hud->rewards.Get();
        Button* close =
            reward && reward->ActiveInHierarchy() ? reward->GetComponentInChildren<Button>() : nullptr;
        if (!close && buying_ && Shop(*gm)) return;
        TapButton(close ? close->GetGameObject().Name() : "TapToPlayButton");
        return;
    }
    // The end screens: on to the next level, or the same one again.
    if (hud->state == HudState::Finish || hud->state == HudState::GameOver || outcome_) {
        Hold({});
        if (!tapEndScreens_) return;
        if (hud->state == HudState::Finish)
            TapButton("NextLevelButton");
        else if (hud->state == HudState::GameOver)
            TapButton("TryAgainButton");
        else if (!repeatTapped_)
            // Fallen off the course: nothing ends the level but the player's restart button.
            repeatTapped_ = TapButton("RepeatButton");
        return;
    }
    if (runner->dead || runner->reachedX || gm->gamePaused || !building_) {
        Hold({});
        return;
    }
    if (!style_.holdAlways.empty())
        Hold(style_.holdAlways);
    else
        Hold(plan_ ? Planned() : LookAhead());
}

}  // namespace qb
