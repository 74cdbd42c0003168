#include "bot/monkey.h"

#include <algorithm>

#include "bot/recording.h"
#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/core/time.h"
#include "platform/device/device.h"
#include "platform/ui/button.h"
#include "platform/ui/layout.h"
#include "runner/main_character.h"

namespace qb {

namespace {

constexpr std::array<const char*, 3> BUILD_BUTTONS = {"FloorButton", "StairButton", "LadderButton"};
// The control that leaves each screen a player can be left on (the settings and the pause have their
// own ways out, and the bot taps through the end screens).
const std::map<std::string, std::vector<const char*>>& LeaveButtons() {
    static const std::map<std::string, std::vector<const char*>> buttons = {
        {"pick", {"CloseButton"}},
        {"consent", {"AgreeButton", "DisagreeButton"}},
        {"reward", {"RewardButton"}},
        {"advertisement", {"TestAdCloseButton"}},
    };
    return buttons;
}

bool Active(const Ref<GameObject>& object) {
    return object && object->ActiveInHierarchy();
}

}  // namespace

// --- Invariants -------------------------------------------------------------------------------

std::optional<InvariantChecker::Broken> InvariantChecker::Check(bool skipped) {
    Singleton* gm = Singleton::Instance();
    if (!gm) return std::nullopt;
    HUD* hud = HUD::Instance();

    const std::pair<const char*, const std::vector<bool>*> lists[] = {{"charsOwned", &gm->charsOwned},
                                                                      {"colorsOwned", &gm->colorsOwned},
                                                                      {"bricksOwned", &gm->bricksOwned}};
    for (const auto& [name, list] : lists) {
        if (list->size() < 11)
            return Broken{"ownership-lists",
                          std::string(name) + " has " + std::to_string(list->size()) + " entries"};
        if (!(*list)[0]) return Broken{"ownership-lists", std::string(name) + " entry 0 is false"};
    }

    const std::tuple<const char*, int, const std::vector<bool>*> chosen[] = {
        {"currentCharacter", gm->currentCharacter, &gm->charsOwned},
        {"currentColor", gm->currentColor, &gm->colorsOwned},
        {"currentBrick", gm->currentBrick, &gm->bricksOwned}};
    for (const auto& [name, index, list] : chosen)
        if (index < 0 || static_cast<size_t>(index) >= list->size() || !(*list)[index])
            return Broken{"chosen-owned", std::string(name) + " " + std::to_string(index) + " is not owned"};

    if (const MainCharacter* runner = MainCharacter::Instance(); runner && runner->picked < -1)
        return Broken{"picked", "picked is " + std::to_string(runner->picked)};

    // A value outside the four named ones (a state written over) is a broken HUD.
    if (hud && std::string_view(HudStateName(hud->state)) == "?")
        return Broken{"hud-state", "state is " + std::to_string(static_cast<int>(hud->state))};

    // The level number rises by one on a finish (the HUD's LevelFinished), a rewarded skip or a call
    // of the HUD's skip, and otherwise stays: a repeat or a game over opens the same level again.
    // A skip's finish screen may never be seen: a repeat pressed a second before loads the next
    // level in the same frame.
    const int level = gm->currentLevel;
    if (level < 1) return Broken{"level", "currentLevel is " + std::to_string(level)};
    if (level_ && level != *level_) {
        const std::string moved =
            "currentLevel went from " + std::to_string(*level_) + " to " + std::to_string(level);
        if (level < *level_) return Broken{"level", moved};
        const bool finished = hud && hud->state == HudState::Finish;
        if (level != *level_ + 1 || !(finished || skipPending_ || skipped))
            return Broken{"level", moved + " without a finish or a skip"};
    }
    level_ = level;
    skipPending_ = hud && hud->adRewardedState == "SkipLevel";

    if (gm->coins < 0) return Broken{"coins", "coins is " + std::to_string(gm->coins)};
    return std::nullopt;
}

// --- The monkey -------------------------------------------------------------------------------

Monkey::Monkey(Engine& engine, ScriptedInput& input, uint64_t seed)
    : engine_(engine), input_(input), random_(seed), bot_(engine, input) {
    if (const Singleton* gm = Singleton::Instance()) {
        counts_.firstLevel = counts_.lastLevel = gm->currentLevel;
        coins_ = gm->coins;
        sounds_ = gm->disableSounds;
        vibrations_ = gm->disableVib;
    }
}

Vec2 Monkey::RandomPoint() {
    const Device& device = engine_.GetDevice();
    return {random_.Value() * static_cast<float>(device.ScreenWidth()),
            random_.Value() * static_cast<float>(device.ScreenHeight())};
}

void Monkey::StartStretch() {
    // Long stretches of the bot's play carry levels to their end; the wild ones between stay short
    // enough that a level still gets played out now and then.
    if (fingerDown_) input_.TouchUp();
    fingerDown_ = false;
    mode_ = Chance(0.55f) ? Mode::Bot : Mode::Wild;
    stretchFrames_ = mode_ == Mode::Bot ? Between(10 * 60, 45 * 60) : Between(2 * 60, 20 * 60);
    // The bot takes over without a finger of ours on the screen and with the game running; now and
    // then it builds nothing, so that levels are lost too.
    bot_.Reset(plan_);
    bot_.SetBuilding(!Chance(0.15f));
    if (mode_ == Mode::Bot && pauseFor_ >= 0) pauseFor_ = 0;
}

void Monkey::Press(Vec2 at, int frames, bool wander) {
    input_.TouchDown(at);
    fingerDown_ = true;
    releaseIn_ = frames;
    wander_ = wander;
}

bool Monkey::TapRandomButton() {
    std::vector<Button*> showing;
    for (GameObject* root : engine_.RootObjects())
        for (Button* b : root->GetComponentsInChildren<Button>())
            if (b->IsInteractable()) showing.push_back(b);
    if (showing.empty()) return false;
    Button* button = showing[static_cast<size_t>(random_.Range(0, static_cast<int>(showing.size())))];
    // On the pick screen the buy button is the one most worth a try, among a dozen others.
    if (GameObject* buy = engine_.Find("Pick/PickBottom/PickButtons/Buttons/BuyButton"); buy && Chance(0.3f))
        if (Button* b = buy->GetComponent<Button>(); b && b->IsInteractable()) button = b;
    auto rect = UiScreenRect(button->GetGameObject());
    if (!rect) return false;
    // Anywhere on it, not only its centre; what lies on top of it takes the touch, as for a player.
    const Vec2 centre = rect->Center();
    const Vec2 at{centre.x + (random_.Value() - 0.5f) * rect->width * 0.8f,
                  centre.y + (random_.Value() - 0.5f) * rect->height * 0.8f};
    Press(at, Between(1, 3), false);
    ++counts_.buttons;
    return true;
}

bool Monkey::HoldBuildButton() {
    GameObject* button = engine_.Find(BUILD_BUTTONS[static_cast<size_t>(random_.Range(0, 3))]);
    if (!button || !button->ActiveInHierarchy()) return false;
    auto rect = UiScreenRect(*button);
    if (!rect) return false;
    Press(rect->Center(), Between(20, 120), Chance(0.3f));
    ++counts_.holds;
    return true;
}

void Monkey::CallEntryPoint(HUD& hud) {
    // The HUD's operations for controls the scene may carry; this game's scenes have none of their own.
    ++counts_.entryCalls;
    switch (random_.Range(0, 5)) {
        case 0:
            if (settingsFor_ < 0) {
                hud.OnSettingsPressed();
                settingsFor_ = Between(60, 300);
            }
            break;
        case 1:
            if (pauseFor_ < 0) {
                hud.PauseGame();
                pauseFor_ = Between(30, 240);
            }
            break;
        case 2:
            hud.ContinueGame();
            pauseFor_ = -1;
            break;
        case 3:
            hud.OnRepeatPressed();
            break;
        case 4:
            hud.OnSkipPressed();
            skipped_ = true;
            break;
    }
}

void Monkey::Wild() {
    if (fingerDown_) {
        if (wander_ && Chance(0.2f)) input_.TouchMove(RandomPoint());
        if (--releaseIn_ <= 0) {
            input_.TouchUp();
            fingerDown_ = false;
        }
        return;
    }
    if (!Chance(0.15f)) return;
    const float roll = random_.Value();
    if (roll < 0.40f) {
        TapRandomButton();
    } else if (roll < 0.60f) {
        Press(RandomPoint(), Between(1, 3), false);
        ++counts_.taps;
    } else if (roll < 0.72f) {
        Press(RandomPoint(), Between(10, 180), Chance(0.5f));
        ++counts_.holds;
    } else if (roll < 0.87f) {
        HoldBuildButton();
    } else if (roll < 0.95f) {
        if (HUD* hud = HUD::Instance()) CallEntryPoint(*hud);
    } else {
        // To the background and back, a moment or a second later.
        engine_.SendApplicationPause(true);
        backgroundFor_ = Between(0, 60);
        ++counts_.appPauses;
    }
}

bool Monkey::LeaveScreens() {
    if (leaveRelease_ > 0) {
        if (--leaveRelease_ == 0) input_.TouchUp();
        return true;
    }
    for (auto& [name, frames] : leaveIn_) {
        if (--frames > 0) continue;
        frames = 30;  // still up a half second later: tried again
        const std::vector<const char*>& names = LeaveButtons().at(name);
        GameObject* button =
            engine_.Find(names[static_cast<size_t>(random_.Range(0, static_cast<int>(names.size())))]);
        if (!button || !button->ActiveInHierarchy()) continue;
        auto rect = UiScreenRect(*button);
        if (!rect) continue;
        if (fingerDown_) input_.TouchUp();
        fingerDown_ = false;
        input_.TouchDown(rect->Center());
        leaveRelease_ = 2;
        ++counts_.buttons;
        bot_.Reset(plan_);
        return true;
    }
    return false;
}

void Monkey::BeforeFrame() {
    skipped_ = false;
    if (backgroundFor_ >= 0) {
        if (backgroundFor_-- > 0) return;
        engine_.SendApplicationPause(false);
    }
    if (pauseFor_ >= 0 && pauseFor_-- == 0) {
        if (HUD* hud = HUD::Instance()) hud->ContinueGame();
        pauseFor_ = -1;
    }
    if (settingsFor_ >= 0 && settingsFor_-- == 0) {
        // Nothing in the game closes the settings panel, which covers the start screen ("CloseButton"
        // closes the pick screen only): it goes with its scene, so the level is opened again.
        if (HUD* hud = HUD::Instance(); hud && Active(hud->settings)) {
            hud->OnRepeatPressed();
            ++counts_.entryCalls;
        }
        settingsFor_ = -1;
    }
    if (LeaveScreens()) return;
    if (--stretchFrames_ <= 0) StartStretch();
    if (mode_ == Mode::Wild) {
        Wild();
        return;
    }
    ++counts_.botFrames;
    bot_.BeforeFrame();
}

void Monkey::AfterFrame() {
    Singleton* gm = Singleton::Instance();
    HUD* hud = HUD::Instance();
    MainCharacter* runner = MainCharacter::Instance();
    if (runner && runner_.Get() != runner) {
        // A level scene opened (again): the bot takes its plan.
        runner_ = Ref<Component>(runner);
        ++counts_.opened;
        plan_ = gm ? LoadPlan(engine_.ResourceRoots(), gm->currentLevelReal) : std::nullopt;
        bot_.Reset(plan_);
        if (fingerDown_) input_.TouchUp();
        fingerDown_ = false;
        // The pause and the settings of the last scene went with it.
        if (pauseFor_ >= 0) pauseFor_ = 0;
        settingsFor_ = -1;
        // The start screen is where most screens open: often a wild stretch begins on it.
        if (Chance(0.4f)) {
            mode_ = Mode::Wild;
            stretchFrames_ = Between(2 * 60, 12 * 60);
        }
    }
    if (hud) {
        if (hud_.Get() != hud) hudState_.reset();
        hud_ = Ref<Component>(hud);
        if (hud->state != hudState_) {
            if (hud->state == HudState::Finish) ++counts_.finished;
            if (hud->state == HudState::GameOver) ++counts_.failed;
            hudState_ = hud->state;
        }
    }
    const std::pair<const char*, bool> screens[] = {
        {"pick", hud && Active(hud->pick)},
        {"settings", hud && Active(hud->settings)},
        {"pause", hud && Active(hud->paused)},
        {"consent", hud && Active(hud->policy)},
        {"advertisement", engine_.Find("/TestAd") != nullptr},
        {"reward", hud && Active(hud->rewards)},
        {"finished", hud && Active(hud->levelFinished)},
        {"game over", hud && Active(hud->gameOver)},
    };
    for (const auto& [name, on] : screens) {
        bool& was = showing_[name];
        if (on && !was) ++counts_.screens[name];
        was = on;
        long long& shown = shownFor_[name];
        shown = on ? shown + 1 : 0;
        counts_.longestShown[name] = std::max(counts_.longestShown[name], shown);
        // A player looks a while, then leaves: a few seconds, at most ten.
        if (!LeaveButtons().contains(name)) continue;
        if (!on) {
            leaveIn_.erase(name);
        } else if (!leaveIn_.contains(name)) {
            leaveIn_[name] = Between(30, 600);
        }
    }
    if (gm) {
        // A purchase is the one thing that takes coins: a character's or a colour's price.
        const int spent = coins_ - gm->coins;
        if (spent == 400 || spent == 300) ++counts_.purchases;
        coins_ = gm->coins;
        if (gm->disableSounds != sounds_ || gm->disableVib != vibrations_) ++counts_.toggles;
        sounds_ = gm->disableSounds;
        vibrations_ = gm->disableVib;
        counts_.lastLevel = gm->currentLevel;
    }
}

MonkeyRun RunMonkey(Engine& engine, HeadlessDriver& driver, long long frames, uint64_t seed,
                    const std::function<void(long long)>& afterFrame) {
    MonkeyRun run;
    ScriptedInput* input = FindScriptedInput(engine.GetInputSource());
    if (!input) return run;
    Monkey monkey(engine, *input, seed);
    InvariantChecker checker;
    monkey.AfterFrame();  // what the first frame starts from
    for (run.frames = 1; run.frames <= frames; ++run.frames) {
        monkey.BeforeFrame();
        driver.Step();
        monkey.AfterFrame();
        if (afterFrame) afterFrame(run.frames);
        run.broken = checker.Check(monkey.Skipped());
        if (run.broken) break;
    }
    run.frames = std::min(run.frames, frames);
    run.counts = monkey.Counts();
    return run;
}

}  // namespace qb
