#pragma once
// A level scene in miniature: a HUD with the elements its code looks up, a sound-effect player and a
// camera, opened through the real game manager from the real Boot scene.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "game/save.h"
#include "game/save_files.h"
#include "game/singleton.h"
#include "hud/bonus.h"
#include "hud/hud.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/engine.h"
#include "platform/device/screen_capture.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/game_clock.h"
#include "support/harness.h"
#include "support/ui_driver.h"

namespace qb::test {

// The HUD component refers to its panels by full path from the scene root, so renaming or moving
// an object here means changing those strings and the paths in the tests. Buttons have separate
// positions so that a tap lands on one of them, and labels and pictures with raycastTarget false
// do not catch taps. LevelFinished, GameOver, Pick, Settings and Paused start inactive, which
// decides what the HUD finds when it is created: the BonusText label, for one, is not registered.
// The camera's 70 degrees is the value the tablet layout changes.
inline constexpr const char* HUD_LEVEL_SCENE = R"({"objects": [
  {"name": "Main Camera", "components": [{"type": "Camera", "fieldOfView": 70}]},
  {"name": "Audio", "components": [{"type": "AudioEffects", "audioSources": ["Audio/Channel0", "Audio/Channel1"]}],
   "children": [{"name": "Channel0", "components": [{"type": "AudioSource"}]},
                {"name": "Channel1", "components": [{"type": "AudioSource"}]}]},
  {"name": "HUD",
   "components": [{"type": "Canvas"},
     {"type": "HUD", "progress": "HUD/Bar/Fill", "progressEnv": "HUD/ProgressEnv", "build": "HUD/Build",
      "pick": "HUD/Pick", "gameOver": "HUD/GameOver", "levelFinished": "HUD/LevelFinished",
      "paused": "HUD/Paused", "settings": "HUD/Settings",
      "floors": ["UI/FloorButton", "UI/FloorButtonPressed"], "ladders": ["UI/LadderButton", "UI/LadderButtonPressed"],
      "stairs": ["UI/StairButton", "UI/StairButtonPressed"]}],
   "children": [
    {"name": "Start", "children": [
      {"name": "TapToPlay", "children": [
        {"name": "TapToPlayButton", "components": [{"type": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [600, 200]},
                                                   {"type": "Image"}, {"type": "Button"}]},
        {"name": "TapToPlayText", "components": [{"type": "RectTransform", "anchoredPosition": [0, -600]}, {"type": "Text", "text": "TAP TO PLAY"}]}]},
      {"name": "TapToPlayBg", "components": [{"type": "RectTransform", "anchoredPosition": [0, 800]}, {"type": "Image", "raycastTarget": false}]},
      {"name": "Money", "children": [{"name": "MoneyText", "components": [{"type": "Text", "raycastTarget": false}]}]},
      {"name": "LevelName", "components": [{"type": "Text", "raycastTarget": false}]},
      {"name": "CurrentLevelText", "components": [{"type": "Text", "raycastTarget": false}]},
      {"name": "NextLevelText", "components": [{"type": "Text", "raycastTarget": false}]},
      {"name": "Place", "components": [{"type": "Text", "raycastTarget": false}]},
      {"name": "MenuButtons", "children": [
        {"name": "Sounds", "components": [{"type": "RectTransform", "anchoredPosition": [-400, 700]}, {"type": "Image", "sprite": "UI/SoundOn"}, {"type": "Button"}]},
        {"name": "Vibrations", "components": [{"type": "RectTransform", "anchoredPosition": [-250, 700]}, {"type": "Image", "sprite": "UI/VibrationsOff"}, {"type": "Button"}]}]},
      {"name": "PickButtons", "children": [
        {"name": "CharPick", "components": [{"type": "RectTransform", "anchoredPosition": [300, 700]}, {"type": "Image"}, {"type": "Button"}]}]}]},
    {"name": "ProgressEnv", "components": [{"type": "RectTransform"}], "children": [
      {"name": "CurrentEnv", "components": [{"type": "Image", "raycastTarget": false}]},
      {"name": "NextEnv", "components": [{"type": "Image", "raycastTarget": false}]},
      {"name": "GroupFill", "components": [{"type": "Image", "raycastTarget": false}]},
      {"name": "Badge1", "components": [{"type": "Image", "sprite": "UI/Badge", "raycastTarget": false}], "children": [{"name": "Level1Text", "components": [{"type": "Text", "raycastTarget": false}]}]},
      {"name": "Badge2", "components": [{"type": "Image", "sprite": "UI/Badge", "raycastTarget": false}], "children": [{"name": "Level2Text", "components": [{"type": "Text", "raycastTarget": false}]}]},
      {"name": "Badge3", "components": [{"type": "Image", "sprite": "UI/Badge", "raycastTarget": false}], "children": [{"name": "Level3Text", "components": [{"type": "Text", "raycastTarget": false}]}]},
      {"name": "Badge4", "components": [{"type": "Image", "sprite": "UI/Badge", "raycastTarget": false}], "children": [{"name": "Level4Text", "components": [{"type": "Text", "raycastTarget": false}]}]},
      {"name": "Badge5", "components": [{"type": "Image", "sprite": "UI/Badge", "raycastTarget": false}], "children": [{"name": "Level5Text", "components": [{"type": "Text", "raycastTarget": false}]}]}]},
    {"name": "Bar", "components": [{"type": "RectTransform"}, {"type": "ClipPlayer", "clips": ["Clips/Test/HideBar"]}],
     "children": [{"name": "Fill", "components": [{"type": "Image", "raycastTarget": false}]}]},
    {"name": "Build", "components": [{"type": "RectTransform"}, {"type": "ClipPlayer", "clips": ["Clips/Test/HideBuild", "Clips/Test/ShowBuild", "Clips/Test/BuildAnimation"]}],
     "children": [
      {"name": "FloorButton", "components": [{"type": "RectTransform", "anchoredPosition": [-300, -800]}, {"type": "Image", "sprite": "UI/FloorButton"}, {"type": "Button"}, {"type": "ClipPlayer", "clips": ["Clips/Test/Hint"]}]},
      {"name": "StairButton", "components": [{"type": "RectTransform", "anchoredPosition": [0, -800]}, {"type": "Image", "sprite": "UI/StairButton"}, {"type": "Button"}, {"type": "ClipPlayer", "clips": ["Clips/Test/Hint"]}]},
      {"name": "LadderButton", "components": [{"type": "RectTransform", "anchoredPosition": [300, -800]}, {"type": "Image", "sprite": "UI/LadderButton"}, {"type": "Button"}, {"type": "ClipPlayer", "clips": ["Clips/Test/Hint"]}]}]},
    {"name": "RepeatButton", "components": [{"type": "RectTransform", "anchoredPosition": [400, 850]}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "CloseButton", "components": [{"type": "RectTransform", "anchoredPosition": [400, 600]}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "BricksPicked", "components": [{"type": "Text", "text": "0", "raycastTarget": false}, {"type": "ClipPlayer", "clips": ["Clips/Test/BrickPickedStart", "Clips/Test/BrickPickedEnd"]}]},
    {"name": "Message", "components": [{"type": "Text", "raycastTarget": false}, {"type": "ClipPlayer", "clips": ["Clips/Test/Pop"]}]},
    {"name": "TutorialText", "components": [{"type": "Text", "raycastTarget": false}, {"type": "ClipPlayer", "clips": ["Clips/Test/ShowText", "Clips/Test/HideText"]}]},
    {"name": "LevelFinished", "active": false,
     "components": [{"type": "ClipPlayer", "clips": ["Clips/Test/Pop"]}, {"type": "Bonus", "text": "HUD/LevelFinished/BonusText"}],
     "children": [
      {"name": "NextLevelButton", "components": [{"type": "RectTransform", "anchoredPosition": [0, -200]}, {"type": "Image"}, {"type": "Button"}]},
      {"name": "BonusText", "components": [{"type": "Text", "raycastTarget": false}]},
      {"name": "Repeat", "components": [{"type": "RectTransform", "anchoredPosition": [0, -400]}, {"type": "Image"}, {"type": "Button"}, {"type": "ClipPlayer", "clips": ["Clips/Test/Pop"]}]}]},
    {"name": "GameOver", "active": false, "components": [{"type": "ClipPlayer", "clips": ["Clips/Test/Pop"]}],
     "children": [{"name": "TryAgainButton", "components": [{"type": "RectTransform", "anchoredPosition": [0, 200]}, {"type": "Image"}, {"type": "Button"}]}]},
    {"name": "Pick", "active": false, "children": [{"name": "PickBottom", "children": [{"name": "PickButtons", "children": [
      {"name": "Buttons", "children": [
        {"name": "BuyButton", "components": [{"type": "RectTransform", "anchoredPosition": [0, -700]}, {"type": "Image"}, {"type": "Button"}]},
        {"name": "GetDiamonds50Button", "components": [{"type": "RectTransform", "anchoredPosition": [0, -500]}, {"type": "Image"}, {"type": "Button"}]}]}]}]}]},
    {"name": "Settings", "active": false},
    {"name": "Paused", "active": false}]}]})";

/// The game booted from the Boot scene with the miniature level scene in place of every level.
class HudGame {
public:
    explicit HudGame(HarnessOptions options = {}) : h(options) {
        const char* clips[] = {"HideBar",  "HideBuild",        "ShowBuild",      "BuildAnimation",
                               "Hint",     "BrickPickedStart", "BrickPickedEnd", "Pop",
                               "ShowText", "HideText"};
        for (const char* clip : clips)
            h.AddResource(
                std::string("Clips/Test/") + clip + ".json",
                R"({"length": 0.5, "curves": [{"property": "scale", "keys": [[0, [1, 1, 1]], [0.5, [1, 1, 1]]]}]})");
        for (int i = 1; i <= Singleton::LEVELS_COUNT; ++i)
            h.AddScene("Level" + std::to_string(i), HUD_LEVEL_SCENE);
        // Sprites of their own, so a test can tell which one an image shows.
        std::string png = ScreenCapture::EncodePng({1, 1, {255, 255, 255}});
        std::vector<std::string> sprites = {
            "FloorButton",  "FloorButtonPressed", "LadderButton", "LadderButtonPressed",
            "StairButton",  "StairButtonPressed", "SoundOn",      "SoundOff",
            "VibrationsOn", "VibrationsOff",      "LevelDone",    "CurrentLevel1",
            "Badge"};
        for (int i = 1; i <= Singleton::ENV_COUNT; ++i) sprites.push_back("Env" + std::to_string(i));
        for (const std::string& sprite : sprites) h.AddResource("UI/" + sprite + ".png", png);
    }

    /// Boots and opens the level scene of `level`; returns once its HUD has run its start sequence.
    HUD& OpenLevel(int level) {
        // Boot is loaded just for the first call. Later calls keep the same game manager, so
        // settings, coins and flags set by a test carry over into the next level it opens; a test
        // that loops over cases has to reset what it does not want to inherit.
        if (!Singleton::Instance()) h.LoadScene("Boot");
        Singleton& gm = *Singleton::Instance();
        // The number is written to memory alone and not saved, so Stored still shows the old level
        // until the game itself saves.
        gm.currentLevel = level;
        gm.OpenLevel();
        // The steps let the requested scene come up and its HUD start; without them Instance()
        // could still give the HUD of the scene being left.
        h.Step(2);
        HUD* hud = HUD::Instance();
        // Failing here keeps the returned reference valid for the caller, who can use it without a
        // null check. It belongs to the current scene: after another level opens, take the HUD
        // from the new call or from HUD::Instance().
        if (!hud) throw std::runtime_error("the level scene's HUD did not start");
        return *hud;
    }

    Singleton& Gm() { return *Singleton::Instance(); }
    Text& Label(const std::string& path) { return *h.Find("HUD/" + path).GetComponent<Text>(); }
    Image& ImageAt(const std::string& path) { return *h.Find("HUD/" + path).GetComponent<Image>(); }
    GameObject* Active(const std::string& path) { return h.GetEngine().Find("HUD/" + path); }
    /// An object below the HUD by path, inactive ones included.
    static GameObject* Below(HUD& hud, const std::string& path) {
        Transform* t = hud.GetTransform().FindAny(path);
        return t ? &t->GetGameObject() : nullptr;
    }
    /// Sprite shown by an image, found even when inactive.
    static std::string SpriteOf(HUD& hud, const std::string& path) {
        GameObject* o = Below(hud, path);
        return o ? o->GetComponent<Image>()->GetSprite().Path() : "(missing)";
    }
    /// Clips heard so far on the sound-effect player's sources.
    std::vector<std::string> Heard() { return HeardClips(h.GetEngine()); }
    /// Steps until the game time reaches `time`.
    void StepTo(double time) {
        h.StepUntil([&] { return Time::Now() >= time - 1e-6; }, 1000000);
    }
    void WaitSeconds(double seconds) { WaitGameSeconds(h, seconds); }

    /// The save file as the next launch would read it.
    Save Stored() { return ReadRecord(h.DataDir() / SaveFormat::FILE_NAME); }

    // Public so that tests can tap, step and read the service calls directly. As a member it
    // exists before the constructor's body runs, which is where the assets are added to it.
    Harness h;
};

// Lets a TEST_F body use the helpers and h by their bare names. GoogleTest builds a new object for
// each test, so each one registers its own assets, with default harness options; a test that needs
// another screen creates a HudGame itself.
class HudTest : public ::testing::Test, public HudGame {};

}  // namespace qb::test
