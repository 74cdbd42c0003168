#pragma once
// The game booted from the Boot scene with the real HUD in every level scene and no course around it,
// the services being the harness's recording fakes: what a test taps reaches the advertising and
// analytics fakes as it would reach the real services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/save.h"
#include "game/save_files.h"
#include "game/singleton.h"
#include "hud/bonus.h"
#include "hud/hud.h"
#include "platform/core/engine.h"
#include "support/game_clock.h"
#include "support/harness.h"
#include "support/ui_driver.h"

namespace qb::test {

inline constexpr const char* HUD_ONLY_LEVEL = R"({"objects": [
  {"name": "Main Camera", "components": [{"type": "Camera", "fieldOfView": 70}]},
  {"prefab": "Prefabs/AudioEffects"},
  {"prefab": "Prefabs/HUD"}]})";

using Calls = std::vector<std::string>;

class ServicesTest : public ::testing::Test {
protected:
    /// `levelScene`: what every level scene holds.
    explicit ServicesTest(const char* levelScene = HUD_ONLY_LEVEL) {
        for (int i = 1; i <= Singleton::LEVELS_COUNT; ++i)
            h.AddScene("Level" + std::to_string(i), levelScene);
    }

    /// Boots (once) and opens the level scene of `level`; returns its HUD after its start sequence, with
    /// the calls made so far taken.
    HUD& Open(int level) {
        if (!Singleton::Instance()) {
            h.LoadScene("Boot");
            h.Step();
        }
        Gm().currentLevel = level;
        Gm().OpenLevel();
        h.Step(2);
        // The reward pop-up after a finish lies over the start screen until the player closes it.
        if (GameObject* reward = GameObject::Find("RewardButton"); reward && reward->ActiveInHierarchy()) {
            test::TapElement(h, "RewardButton");
            h.Step();
        }
        h.Services().TakeCalls();
        if (!HUD::Instance()) throw std::runtime_error("the level scene's HUD did not start");
        return *HUD::Instance();
    }
    /// Boots into a level scene without a HUD; the calls of the start-up taken.
    Singleton& Boot() {
        h.LoadScene("Boot");
        h.Step();
        h.Services().TakeCalls();
        return Gm();
    }
    Singleton& Gm() { return *Singleton::Instance(); }
    RecordingAds& Ads() { return h.Services().Ads(); }
    /// The calls since the last time, across the services.
    Calls Taken() { return h.Services().TakeCalls(); }
    bool Active(const std::string& path) { return h.GetEngine().Find("HUD/" + path) != nullptr; }
    void Wait(double seconds) { WaitGameSeconds(h, seconds); }
    /// The save file as the next launch would read it.
    Save Stored() { return ReadRecord(h.DataDir() / SaveFormat::FILE_NAME); }

    /// Finishes the open level as the runner does and waits for the level-finished panel.
    void Finish(HUD& hud) {
        hud.OnTapToPlayPressed();
        hud.LevelFinished();
        Wait(2.2);
        Taken();
    }
    /// Fails the open level as the runner does and waits for the game-over panel's tap-to-play.
    void Fail(HUD& hud) {
        hud.OnTapToPlayPressed();
        hud.GameOver();
        Wait(1.5);
        Taken();
    }

    LogCapture quiet;
    Harness h;
};

}  // namespace qb::test
