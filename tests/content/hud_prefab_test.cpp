// The HUD prefab as a level scene holds it: every name and path the HUD and its screens look up, the
// clips they play, which elements are on at each moment of the start, and the sprites they show.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_effects.h"
#include "game/singleton.h"
#include "hud/bonus.h"
#include "hud/hud.h"
#include "platform/anim/clip.h"
#include "platform/anim/clip_player.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "support/harness.h"
#include "support/png_info.h"
#include "support/ui_driver.h"

namespace qb {
namespace {

// A level scene reduced to what the HUD needs around it.
constexpr const char* LEVEL_SCENE = R"({"objects": [
  {"name": "Main Camera", "components": [{"type": "Camera", "fieldOfView": 70}]},
  {"prefab": "Prefabs/AudioEffects"},
  {"prefab": "Prefabs/HUD"}]})";

/// An object below `root` by a path of child names, inactive ones included, as clips resolve them.
GameObject* Below(GameObject& root, const std::string& path) {
    Transform* t = root.GetTransform().FindAny(path);
    return t ? &t->GetGameObject() : nullptr;
}

/// The game booted from the Boot scene, every level scene holding the prefab.
class PrefabGame {
public:
    // Every level number gets the same reduced scene, so whichever level a test opens, the
    // differences it sees come from the level number and not from the scene. Nothing is loaded
    // yet; Open does that.
    explicit PrefabGame(test::HarnessOptions options = {}) : h(options) {
        for (int i = 1; i <= Singleton::LEVELS_COUNT; ++i)
            h.AddScene("Level" + std::to_string(i), LEVEL_SCENE);
    }

    /// Opens the level scene of `level` and returns its HUD once the start sequence has run.
    HUD& Open(int level, int coins = 0) {
        // Boot is loaded on the first call only. Later calls keep the same Singleton, so a test
        // can open several levels in turn, and whatever it changed there besides level and coins
        // carries over.
        if (!Singleton::Instance()) h.LoadScene("Boot");
        Singleton& gm = *Singleton::Instance();
        // Level and coins are set before the scene opens, because the HUD writes them into its
        // texts as it starts.
        gm.currentLevel = level;
        gm.coins = coins;
        gm.OpenLevel();
        h.Step(2);
        // The function returns a reference, so a missing HUD has to leave by an exception.
        if (!HUD::Instance()) throw std::runtime_error("the level scene's HUD did not start");
        return *HUD::Instance();
    }

    /// An object below the HUD, inactive ones included; fails the test when it is missing.
    GameObject& Obj(const std::string& path) {
        GameObject* o = Below(HUD::Instance()->GetGameObject(), path);
        if (!o) {
            // The recorded failure names the path, and the exception then ends the test, since
            // there is no object to return a reference to.
            ADD_FAILURE() << "no object HUD/" << path;
            throw std::runtime_error("missing object");
        }
        return *o;
    }
    // The engine's look-up finds active objects, so an element that is on inside a panel that is
    // off counts as off. Use Obj to reach such an element.
    bool On(const std::string& path) { return h.GetEngine().Find("HUD/" + path) != nullptr; }
    void Wait(double seconds) {
        // Measured in game time. The small allowance keeps rounding in the summed frame times from
        // costing one more frame.
        double until = Time::Now() + seconds - 1e-6;
        h.StepUntil([&] { return Time::Now() >= until; }, 100000);
    }
    /// The button a finger going down at the centre of the named active element would press.
    std::string ButtonAtCentreOf(const std::string& name) {
        // The answers in brackets match no button name, so a comparison that fails prints the
        // reason in place of a name.
        GameObject* o = h.GetEngine().Find(name);
        if (!o) return "(" + name + " is not on screen)";
        std::optional<Rect> r = UiScreenRect(*o);
        if (!r) return "(no rectangle)";
        return ButtonAt(r->Center());
    }
    std::string ButtonAt(Vec2 point) {
        Graphic* hit = UiRaycast(h.GetEngine(), point);
        // The topmost graphic under the point may be an icon or a label inside a button, so the
        // button is searched for from there upwards. A graphic with no button above it covers
        // whatever lies below and gives the bracketed answer.
        Button* b = hit ? hit->GetGameObject().GetComponentInParent<Button>() : nullptr;
        return b ? b->GetGameObject().Name() : "(no button)";
    }

    test::Harness h;
};

// Each test gets its own booted game and calls the helpers as members. The tablet test builds a
// PrefabGame itself, because the screen size must be known at construction.
class HudPrefab : public testing::Test, public PrefabGame {};

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST_F(HudPrefab, LoadsAndStartsWithoutAnError) {
    // Capturing starts before Boot is loaded, so errors from loading the prefab count too. Opening
    // a second level covers the change from one level scene to another.
    test::LogCapture log;
    Open(9);
    HUD& hud = Open(10);
    hud.OnTapToPlayPressed();
    Wait(1);
    EXPECT_TRUE(log.Errors().empty()) << Join(log.Errors());
}

TEST_F(HudPrefab, TheReferenceFieldsNameTheirPanels) {
    HUD& hud = Open(9);
    const struct {
        const char* field;
        Ref<GameObject> HUD::*ref;
        const char* path;
    } CASES[] = {
        {"progress", &HUD::progress, "HUD/ProgressBar/ProgressFill"},
        {"progressEnv", &HUD::progressEnv, "HUD/ProgressEnv"},
        {"policy", &HUD::policy, "HUD/ConsentWindow"},
        {"paused", &HUD::paused, "HUD/Paused"},
        {"settings", &HUD::settings, "HUD/Settings"},
        {"build", &HUD::build, "HUD/Build"},
        {"pick", &HUD::pick, "HUD/Pick"},
        {"gameOver", &HUD::gameOver, "HUD/GameOver"},
        {"levelFinished", &HUD::levelFinished, "HUD/LevelFinished"},
        {"rewards", &HUD::rewards, "HUD/RewardPopUp"},
    };
    for (const auto& c : CASES) {
        GameObject* o = (hud.*c.ref).Get();
        ASSERT_NE(o, nullptr) << c.field;
        EXPECT_EQ(o->Path(), c.path) << c.field;
    }
    EXPECT_NE(hud.progress->GetComponent<Image>(), nullptr) << "the fill is an image";
    EXPECT_NE(hud.progress->GetTransform().Parent()->GetGameObject().GetComponent<ClipPlayer>(), nullptr)
        << "the bar above the fill plays the hide clip";

    // Released and pressed sprites, the released one being what the scene shows.
    const struct {
        const char* button;
        const std::vector<Sprite>& sprites;
    } BUILD[] = {{"FloorButton", hud.floors}, {"LadderButton", hud.ladders}, {"StairButton", hud.stairs}};
    for (const auto& b : BUILD) {
        ASSERT_EQ(b.sprites.size(), 2u) << b.button;
        EXPECT_NE(b.sprites[0], b.sprites[1]) << b.button;
        for (const Sprite& s : b.sprites) EXPECT_FALSE(s.IsEmpty()) << b.button;
        EXPECT_EQ(Obj(std::string("Build/BuildBar/") + b.button).GetComponent<Image>()->GetSprite(),
                  b.sprites[0]);
    }

    AudioEffects* fx = AudioEffects::Instance();
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->audioSources.size(), 2u);
    EXPECT_NE(fx->audioSources[0].Get(), nullptr);
    EXPECT_NE(fx->audioSources[1].Get(), nullptr);
    EXPECT_NE(fx->audioSources[0].Get(), fx->audioSources[1].Get())
        << "two channels that cut only themselves";
}

TEST_F(HudPrefab, TheRegistriesHoldEveryNameTheCodeUses) {
    HUD& hud = Open(9);
    for (const char* name :
         {"TapToPlayButton", "TryAgainButton", "NextLevelButton", "RepeatButton", "CloseButton",
          "FloorButton", "StairButton", "LadderButton", "Vibrations", "Sounds", "CharPick", "ColorPick",
          "BrickPick", "GetDiamonds50Button", "BuyButton", "GetBonusCoinsButton", "NoBonusButton",
          "SkipLevelButton", "Repeat"}) {
        // Asserted first, because looking up a missing name with at() throws and would hide which
        // name it was.
        ASSERT_TRUE(hud.buttonDict.count(name)) << name;
        EXPECT_EQ(hud.buttonDict.at(name)->GetGameObject().Name(), name);
    }
    for (const char* name : {"TapToPlayText", "MoneyText", "MoneyPickText", "LevelName", "CurrentLevelText",
                             "NextLevelText", "Place", "TutorialText", "Message", "BricksPicked",
                             "Level1Text", "Level2Text", "Level3Text", "Level4Text", "Level5Text"}) {
        ASSERT_TRUE(hud.textDict.count(name)) << name;
        EXPECT_EQ(hud.textDict.at(name)->GetGameObject().Name(), name);
    }
    // Buttons of panels that are off while the start wires: those panels bind their own.
    for (const char* name :
         {"PickButton0", "PickButton8", "PolicyButton", "AgreeButton", "DisagreeButton", "RewardButton"})
        EXPECT_FALSE(hud.buttonDict.count(name)) << name;
    // The pick screen is off while buttons are wired, so its buy button carries no tap listener.
    const std::string buttons = "Pick/PickBottom/PickButtons/Buttons/";
    EXPECT_EQ(hud.buttonDict.at("BuyButton").Get(), Obj(buttons + "BuyButton").GetComponent<Button>());
    EXPECT_EQ(hud.buttonDict.at("GetDiamonds50Button").Get(),
              Obj(buttons + "GetDiamonds50Button").GetComponent<Button>());
    EXPECT_EQ(hud.buttonDict.at("BuyButton")->onClick.ListenerCount(), 0u);
}

TEST_F(HudPrefab, ButtonAndLabelNamesAreUnique) {
    HUD& hud = Open(2);
    std::set<std::string> buttons, labels;
    // The registries are keyed by object name, so two buttons with one name would compete for a
    // single entry. Passing true brings in the panels that are switched off; insert reports false
    // for a name already seen.
    for (Button* b : hud.GetGameObject().GetComponentsInChildren<Button>(true))
        EXPECT_TRUE(buttons.insert(b->GetGameObject().Name()).second) << b->GetGameObject().Path();
    for (Text* t : hud.GetGameObject().GetComponentsInChildren<Text>(true))
        EXPECT_TRUE(labels.insert(t->GetGameObject().Name()).second) << t->GetGameObject().Path();
}

TEST_F(HudPrefab, TheStartLeavesTheStartScreenOnAndTheRestOff) {
    // 1234 coins make the padding of the two money labels visible: two spaces follow the number in
    // one and three in the other.
    Open(9, 1234);
    const struct {
        const char* path;
        bool on;
    } CASES[] = {
        {"TapToPlayButton", true},
        {"TapToPlayBg/TapToPlayText", true},
        {"ProgressEnv", true},
        {"MenuButtons/Sounds", true},
        {"MenuButtons/Vibrations", true},
        {"MenuButtons/PickMenu/CharPick", true},
        {"Money/MoneyText", true},
        {"ProgressBar", false},
        {"Build", false},
        {"RepeatButton", false},
        {"CloseButton", false},
        {"Message", false},
        {"TutorialText", false},
        {"ProgressBar/Place", false},
        {"LevelFinished", false},
        {"GameOver", false},
        {"Pick", false},
        {"Settings", false},
        {"Paused", false},
        {"RewardPopUp", false},
        {"ConsentWindow", false},
    };
    for (const auto& c : CASES) EXPECT_EQ(On(c.path), c.on) << c.path;

    const struct {
        const char* path;
        const char* text;
    } TEXTS[] = {
        {"ProgressEnv/LevelName", "LEVEL 9"},
        {"ProgressBar/CurrentLevelBadge/CurrentLevelText", "9"},
        {"ProgressBar/NextLevelBadge/NextLevelText", "10"},
        {"Money/MoneyText", "1234  "},
        {"MenuButtons/PickMenu/PickCoins/MoneyPickText", "1234   "},
    };
    // Read through Obj because some of these labels, such as those in ProgressBar, are set while
    // their panel is off.
    for (const auto& t : TEXTS) EXPECT_EQ(Obj(t.path).GetComponent<Text>()->text, t.text) << t.path;
}

TEST_F(HudPrefab, EveryPathTheScreensLookUpHasItsElement) {
    HUD& hud = Open(5);
    struct Case {
        // Names the panel by its HUD member, so that the case can be written before the panel is
        // needed and the loop can switch it on and off.
        Ref<GameObject> HUD::*panel;  // switched on for the look-up; null: on already
        std::string path;
        bool button, image, text;
        std::vector<std::string> imagesBelow;
    };
    std::vector<Case> cases = {
        {nullptr, "MenuButtons/Sounds", true, true, false, {}},
        {nullptr, "MenuButtons/Vibrations", true, true, false, {}},
        {&HUD::pick, "Pick/PickTitle/PickTitleText", false, false, true, {}},
        {&HUD::pick, "Pick/PickBottom/PickButtons/Buttons/BuyButton", true, true, false, {}},
        {&HUD::pick, "Pick/PickBottom/PickButtons/Buttons/GetDiamonds50Button", true, true, false, {}},
        {&HUD::policy, "ConsentWindow/ConsentBg/PolicyButton", true, true, false, {}},
        {&HUD::policy, "ConsentWindow/ConsentBg/AgreeButton", true, true, false, {}},
        {&HUD::policy, "ConsentWindow/ConsentBg/DisagreeButton", true, true, false, {}},
    };
    // Three buttons to a row, so the row is the index divided by three: button 7 is looked up in
    // Row2.
    for (int i = 0; i < 9; ++i)
        cases.push_back(
            {&HUD::pick,
             "Pick/PickBottom/PickButtons/Row" + std::to_string(i / 3) + "/PickButton" + std::to_string(i),
             true,
             true,
             false,
             {"Icon", "Picked", "Locked", "ProgressLocked"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GameObject* panel = c.panel ? (hud.*c.panel).Get() : nullptr;
        // The look-up by path sees active objects, so the panel goes on for this case and off
        // again at its end. That way a path cannot be found merely because an earlier case left
        // its panel open.
        if (panel) panel->SetActive(true);
        GameObject* o = GameObject::Find(c.path);
        ASSERT_NE(o, nullptr) << "not found among active objects";
        EXPECT_EQ(o->GetComponent<Button>() != nullptr, c.button);
        EXPECT_EQ(o->GetComponent<Image>() != nullptr, c.image);
        EXPECT_EQ(o->GetComponent<Text>() != nullptr, c.text);
        for (const std::string& name : c.imagesBelow) {
            Transform* t = o->GetTransform().Find(name);
            ASSERT_NE(t, nullptr) << name;
            EXPECT_NE(t->GetGameObject().GetComponent<Image>(), nullptr) << name;
        }
        if (!c.imagesBelow.empty()) {
            // The label is searched for below the lock image rather than the whole button, so a
            // text elsewhere in the button does not satisfy the check.
            Transform* lock = o->GetTransform().Find("ProgressLocked");
            EXPECT_NE(lock->GetGameObject().GetComponentInChildren<Text>(), nullptr)
                << "the unlock level label";
        }
        if (panel) panel->SetActive(false);
    }
    hud.pick->SetActive(true);
    EXPECT_NE(
        GameObject::Find("Pick/PickBottom/PickButtons/Buttons/BuyButton")->GetComponentInChildren<Text>(),
        nullptr)
        << "the price label";
    hud.rewards->SetActive(true);
    EXPECT_NE(hud.rewards->GetComponentInChildren<Button>(), nullptr) << "the reward pop-up's close button";
}

TEST_F(HudPrefab, ThePanelsCarryTheClipsTheyPlay) {
    HUD& hud = Open(3);
    // The list holds the clips played by name; the last column is the clip that plays when no name
    // is given. Null there means that the default is not tested for that object.
    const struct {
        const char* path;
        std::vector<std::string> clips;
        const char* defaultClip;
    } CASES[] = {
        {"Build", {"ShowBuild", "BuildAnimation"}, "HideBuild"},
        {"Build/BuildBar/FloorButton", {}, "BuildHint"},
        {"Build/BuildBar/StairButton", {}, "BuildHint"},
        {"Build/BuildBar/LadderButton", {}, "BuildHint"},
        {"ProgressBar", {}, "HideProgress"},
        {"ProgressBar/BrickCounter/BricksPicked", {"BrickPickedStart", "BrickPickedEnd"}, nullptr},
        {"Message", {}, "MessagePop"},
        {"TutorialText", {"ShowText", "HideText"}, nullptr},
        {"LevelFinished", {}, "ShowLevelFinished"},
        {"GameOver", {}, "ShowGameOver"},
        {"GameOver/GameOverWindow/TryAgainButton/Repeat", {}, "RepeatPop"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.path);
        GameObject& o = Obj(c.path);
        // Switch on the object and everything above it, as the screen that plays the clip does.
        for (Transform* t = &o.GetTransform(); t; t = t->Parent()) t->GetGameObject().SetActive(true);
        auto* player = o.GetComponent<ClipPlayer>();
        ASSERT_NE(player, nullptr);
        // Play returns false for a clip that the player does not carry, so a misspelt or missing
        // clip shows here.
        for (const std::string& clip : c.clips) EXPECT_TRUE(player->Play(clip)) << clip;
        if (c.defaultClip) {
            EXPECT_TRUE(player->Play());
            EXPECT_EQ(player->PlayingClip(), c.defaultClip);
        }
    }
    (void)hud;
}

TEST_F(HudPrefab, EveryClipCurveFindsWhatItAnimates) {
    HUD& hud = Open(3);
    // Players on panels that are off are included, since most screens of the HUD are off at this
    // point.
    for (ClipPlayer* player : hud.GetGameObject().GetComponentsInChildren<ClipPlayer>(true)) {
        for (const std::string& path : player->clips) {
            SCOPED_TRACE(player->GetGameObject().Path() + " " + path);
            std::shared_ptr<const Clip> clip = Clip::Load(path);
            ASSERT_NE(clip, nullptr);
            for (const ClipCurve& curve : clip->Curves()) {
                // The path is resolved from the object that holds the player, so renaming or
                // moving a child breaks its curves even though the clip file is untouched.
                GameObject* target = Below(player->GetGameObject(), curve.path);
                ASSERT_NE(target, nullptr) << "a curve on " << curve.path << " would be skipped";
                // A curve on a component the object lacks is skipped as silently as a wrong path.
                bool hasTarget = true;
                if (curve.property == ClipProperty::AnchoredPosition)
                    hasTarget = target->GetComponent<RectTransform>() != nullptr;
                else if (curve.property == ClipProperty::Color)
                    hasTarget = target->GetComponent<Graphic>() != nullptr;
                else if (curve.property == ClipProperty::Fill)
                    hasTarget = target->GetComponent<Image>() != nullptr;
                EXPECT_TRUE(hasTarget) << curve.path;
            }
        }
    }
}

TEST_F(HudPrefab, TheEnvironmentPanelShowsTheGroupOfTheLevel) {
    // Levels come in groups of five. Level 7 is second in the group 6 to 10, so the badges count
    // from 6 and the second one is current. Level 30 is last in 26 to 30, the sixth group, and its
    // next environment wraps round to the first. Both expected fills equal 0.185 times the place
    // in the group: 2 gives 0.37 and 5 gives 0.925.
    const struct {
        int level;
        const char *current, *next;
        float fill;
        std::vector<std::string> badges;
        int firstNumber;
    } CASES[] = {
        {7,
         "UI/Env2",
         "UI/Env3",
         0.37f,
         {"LevelDone", "CurrentLevel1", "LevelBadge", "LevelBadge", "LevelBadge"},
         6},
        {30,
         "UI/Env6",
         "UI/Env1",
         0.925f,
         {"LevelDone", "LevelDone", "LevelDone", "LevelDone", "CurrentLevel1"},
         26},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.level);
        HUD& hud = Open(c.level);
        EXPECT_EQ(Obj("ProgressEnv/CurrentEnv").GetComponent<Image>()->GetSprite().Path(), c.current);
        EXPECT_EQ(Obj("ProgressEnv/NextEnv").GetComponent<Image>()->GetSprite().Path(), c.next);
        EXPECT_FLOAT_EQ(Obj("ProgressEnv/EnvTrack/Fill").GetComponent<Image>()->fillAmount, c.fill);
        // The badge names count from 1 and the expected list from 0, hence the i - 1.
        for (int i = 1; i <= 5; ++i) {
            std::string badge = "ProgressEnv/EnvTrack/Level" + std::to_string(i) + "Badge";
            EXPECT_EQ(Obj(badge).GetComponent<Image>()->GetSprite().Path(), "UI/" + c.badges[i - 1]) << badge;
            EXPECT_EQ(Obj(badge + "/Level" + std::to_string(i) + "Text").GetComponent<Text>()->text,
                      std::to_string(c.firstNumber + i - 1));
        }
        // Images are told apart by name fragments: one of each, and no other image takes one.
        int matches = 0;
        for (Image* image : hud.progressEnv->GetComponentsInChildren<Image>()) {
            const std::string& name = image->GetGameObject().Name();
            for (const char* fragment : {"CurrentEnv", "NextEnv", "Fill"})
                matches += name.find(fragment) != std::string::npos;
        }
        EXPECT_EQ(matches, 3);
    }
}

TEST_F(HudPrefab, TapToPlayLeavesOnlyTheLevelsControls) {
    Open(4);
    test::TapElement(h, "HUD/TapToPlayButton");
    Wait(0.5);
    EXPECT_EQ(HUD::Instance()->state, HudState::IG);
    for (const char* off : {"TapToPlayButton", "TapToPlayBg", "ProgressEnv", "MenuButtons"})
        EXPECT_FALSE(On(off)) << off;
    for (const char* on : {"Build", "ProgressBar", "RepeatButton", "Money"}) EXPECT_TRUE(On(on)) << on;
    EXPECT_EQ(h.GetEngine().Find("CharPick"), nullptr) << "the pick entries leave with the start screen";
}

// Each screen as the game shows it, and the buttons a player must be able to press there: nothing
// drawn over a button may take its touches.
TEST_F(HudPrefab, EveryButtonOnEachScreenTakesATapAtItsCentre) {
    // Shared by the rows below that need a level under way before they can show their own screen.
    auto running = [this](HUD& hud) {
        hud.OnTapToPlayPressed();
        Wait(0.5);
    };
    // Each row brings up its screen on a freshly opened level, so no panel of an earlier row lies
    // over the buttons of a later one.
    const struct {
        const char* screen;
        std::function<void(HUD&)> show;
        std::vector<std::string> buttons;
    } SCREENS[] = {
        {"start",
         [](HUD&) {},
         {"TapToPlayButton", "Sounds", "Vibrations", "CharPick", "ColorPick", "BrickPick"}},
        {"level", running, {"FloorButton", "StairButton", "LadderButton", "RepeatButton"}},
        {"finished",
         [&](HUD& hud) {
             running(hud);
             hud.LevelFinished();
             // The touches are tried once the finish screen has had time to come up; sooner, a
             // button might not yet be at its place.
             Wait(2.2);
         },
         {"GetBonusCoinsButton", "NoBonusButton", "NextLevelButton"}},
        {"failed",
         [&](HUD& hud) {
             running(hud);
             hud.GameOver();
             Wait(1.5);
         },
         {"TryAgainButton", "SkipLevelButton"}},
        {"pick",
         [](HUD& hud) {
             hud.pick->SetActive(true);
             // Pick and settings both rely on the one close button outside their panels, which is
             // off at the start and has to be switched on with them.
             hud.buttonDict.at("CloseButton")->GetGameObject().SetActive(true);
         },
         {"PickButton0", "PickButton1", "PickButton2", "PickButton3", "PickButton4", "PickButton5",
          "PickButton6", "PickButton7", "PickButton8", "BuyButton", "GetDiamonds50Button", "CloseButton"}},
        {"settings",
         [](HUD& hud) {
             hud.settings->SetActive(true);
             hud.buttonDict.at("CloseButton")->GetGameObject().SetActive(true);
         },
         {"CloseButton"}},
        {"reward", [](HUD& hud) { hud.rewards->SetActive(true); }, {"RewardButton"}},
        {"consent",
         [](HUD& hud) { hud.policy->SetActive(true); },
         {"PolicyButton", "AgreeButton", "DisagreeButton"}},
    };
    for (const auto& s : SCREENS) {
        SCOPED_TRACE(s.screen);
        HUD& hud = Open(3);
        s.show(hud);
        // The name found at the centre must be the button's own. Another name means that a
        // different button covers it, and a bracketed answer says that it is off or hidden behind
        // something that is no button.
        for (const std::string& b : s.buttons) EXPECT_EQ(ButtonAtCentreOf(b), b);
    }
    // After a failed level the tap-to-play button returns over the whole screen, below the panel's own.
    HUD& hud = Open(3);
    // Index 3 is the "failed" row, so adding or moving rows above it means changing this number
    // too.
    SCREENS[3].show(hud);
    EXPECT_EQ(ButtonAt({20, 20}), "TapToPlayButton");
}

TEST_F(HudPrefab, TheBonusOfferSitsInThePanelItsButtonHides) {
    HUD& hud = Open(3);
    hud.OnTapToPlayPressed();
    hud.LevelFinished();
    Wait(1);
    Bonus* bonus = Bonus::Instance();
    ASSERT_NE(bonus, nullptr);
    ASSERT_NE(bonus->text.Get(), nullptr);
    ASSERT_NE(bonus->animation.Get(), nullptr);
    // Checked at one second and again a tenth later, which pins the start of the meter between the
    // two. Changing the timing of the panel's clip moves that moment and fails one of the checks.
    EXPECT_FALSE(bonus->animation->IsPlaying()) << "the meter waits for the panel's clip";
    Wait(0.1);
    EXPECT_TRUE(bonus->animation->IsPlaying()) << "the panel's clip starts the meter";

    // The meter sweeps across its marks and back; the offer always reads what it shows.
    std::set<int> steps;
    // 150 frames are two and a half seconds at 60 a second. Every value shown goes into a set,
    // which must end up holding 2, 3, 4 and 5 and nothing else, so both a mark left out and a step
    // past the ends are caught.
    for (int frame = 0; frame < 150; ++frame) {
        h.Step();
        steps.insert(bonus->bonus);
        // The label is compared on every frame, because a text updated one frame late would offer
        // an amount that differs from the bonus given: 3 must read GET 150.
        ASSERT_EQ(bonus->text->text, "GET " + std::to_string(bonus->bonus * 50)) << "frame " << frame;
    }
    EXPECT_EQ(steps, (std::set<int>{2, 3, 4, 5}));

    // Taking the offer hides the parent of the Bonus object's parent: the offers go, a way on stays.
    GameObject& panel = bonus->GetTransform().Parent()->Parent()->GetGameObject();
    // Searches inactive buttons too, so NextLevelButton counts as absent only if it really lies
    // outside this panel.
    auto holds = [&](const char* name) {
        for (Button* b : panel.GetComponentsInChildren<Button>(true))
            if (b->GetGameObject().Name() == name) return true;
        return false;
    };
    EXPECT_TRUE(holds("GetBonusCoinsButton"));
    EXPECT_TRUE(holds("NoBonusButton"));
    EXPECT_FALSE(holds("NextLevelButton"));

    // No frame is stepped after this call, so the label must change within the call itself.
    bonus->SetBonus(3);
    EXPECT_EQ(Obj("LevelFinished/LevelFinishedWindow/BonusPanel/GetBonusCoinsButton/BonusOffer/BonusText")
                  .GetComponent<Text>()
                  ->text,
              "GET 150");
}

TEST(HudPrefabTablet, TheLayoutFindsItsElementsAndTheClipsKeepIt) {
    // A 3:4 screen, which the HUD has to recognise as a tablet by itself; the test sets no flag.
    PrefabGame game({.screenWidth = 1536, .screenHeight = 2048});
    HUD& hud = game.Open(2);
    EXPECT_TRUE(hud.tablet);
    game.Wait(0.1);
    hud.OnTapToPlayPressed();
    game.Wait(1);  // the build panel has risen into place
    // Positions and scales are read after the clips have run, because a clip that animates the
    // same property would overwrite the tablet layout.
    auto anchored = [&](const char* path) {
        return game.Obj(path).GetComponent<RectTransform>()->anchoredPosition;
    };
    auto scale = [&](const char* path) { return game.Obj(path).GetTransform().LocalScale().x; };
    EXPECT_EQ(anchored("ProgressEnv"), (Vec2{0, -50}));
    EXPECT_EQ(anchored("ProgressBar"), (Vec2{0, -50}));
    EXPECT_EQ(anchored("Build"), (Vec2{0, 50}));
    EXPECT_FLOAT_EQ(scale("Build"), 0.9f);
    EXPECT_FLOAT_EQ(scale("TapToPlayBg"), 0.8f);
    EXPECT_FLOAT_EQ(scale("Money"), 0.9f);
    EXPECT_FLOAT_EQ(scale("RepeatButton"), 0.9f);
    // Scaling the build panel down must not move its buttons out from under the finger.
    EXPECT_EQ(game.ButtonAtCentreOf("StairButton"), "StairButton");
}

/// Values of every "sprite" key in a prefab, depth first.
void CollectSprites(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "sprite" && it->is_string()) out.insert(it->get<std::string>());
            // Recurses into every value, so a sprite at any depth is found; strings and numbers
            // end the recursion because they are neither objects nor arrays.
            CollectSprites(*it, out);
        }
    } else if (j.is_array()) {
        for (const auto& e : j) CollectSprites(e, out);
    }
}

TEST(HudPrefabSprites, EverySpriteThePrefabAndTheScreensNameIsBuilt) {
    // Works on the resource files directly, with no engine running, so a missing picture is
    // reported by name.
    const std::filesystem::path resources = QB_TEST_RESOURCE_DIR;
    std::ifstream in(resources / "Prefabs/HUD.json");
    ASSERT_TRUE(in) << "the prefab is not in the resources";
    nlohmann::json prefab = nlohmann::json::parse(in);
    std::set<std::string> sprites;
    CollectSprites(prefab, sprites);
    // With an empty set the prefab would add nothing to check, and the test could pass without
    // looking at its sprites.
    ASSERT_FALSE(sprites.empty()) << "no sprite read from the prefab";
    // The HUD component keeps its button sprites in lists under other keys, which the collector
    // skips, so they are added here.
    for (const auto& component : prefab["components"])
        if (component["type"] == "HUD")
            for (const char* field : {"floors", "ladders", "stairs"})
                for (const auto& s : component[field]) sprites.insert(s.get<std::string>());
    // These are added by hand because the prefab's text need not contain them; a new sprite chosen
    // in code has to be added here to be covered.
    for (const char* s : {"UI/SoundOn", "UI/SoundOff", "UI/VibrationsOn", "UI/VibrationsOff", "UI/LevelDone",
                          "UI/CurrentLevel1", "UI/CharacterBg", "UI/ColorBg", "UI/BrickBg"})
        sprites.insert(s);
    for (int i = 1; i <= 6; ++i) sprites.insert("UI/Env" + std::to_string(i));
    // Three modes with nine pictures each, numbered 0 to 8 like the nine pick buttons.
    for (const char* mode : {"Character", "Color", "Brick"})
        for (int i = 0; i < 9; ++i) sprites.insert("UI/" + std::string(mode) + std::to_string(i));
    for (const std::string& s : sprites) {
        std::optional<std::pair<int, int>> size = test::PngSize(resources / (s + ".png"));
        // Asserted before the size is used, since a file that is absent or not readable as a PNG
        // gives no size.
        ASSERT_TRUE(size.has_value()) << s;
        EXPECT_GT(size->first, 0) << s;
        EXPECT_GT(size->second, 0) << s;
    }
}

}  // namespace
}  // namespace qb
