/*
 * Checks the sound and vibration toggles, pausing and the settings panel. A toggle is followed
 * through three places that must agree: the flag in the game manager, the sprite on the button and
 * the save file. The flags outlive a level scene, so a newly opened HUD has to draw its buttons
 * from them.
 */
#include <gtest/gtest.h>

#include "hud/hud_fixture.h"

namespace qb {
namespace {

using test::HudTest;

TEST_F(HudTest, TheSoundToggleFlipsShowsAndSaves) {
    HUD& hud = OpenLevel(2);
    EXPECT_EQ(SpriteOf(hud, "Start/MenuButtons/Sounds"), "UI/SoundOn");
    test::TapElement(h, "HUD/Start/MenuButtons/Sounds");
    EXPECT_TRUE(Gm().disableSounds);
    EXPECT_EQ(SpriteOf(hud, "Start/MenuButtons/Sounds"), "UI/SoundOff");
    EXPECT_TRUE(Stored().disableSounds);
    test::TapElement(h, "HUD/Start/MenuButtons/Sounds");
    EXPECT_FALSE(Gm().disableSounds);
    EXPECT_EQ(SpriteOf(hud, "Start/MenuButtons/Sounds"), "UI/SoundOn");
    EXPECT_FALSE(Stored().disableSounds);

    // Without the flip the sprite is refreshed and the game still saved.
    Gm().disableSounds = true;
    // The coins serve as a marker: 77 in the file can come from nothing but a save made by the
    // call below, which leaves the sound flag alone.
    Gm().coins = 77;
    hud.OnSoundsPressed(false);
    EXPECT_TRUE(Gm().disableSounds);
    EXPECT_EQ(SpriteOf(hud, "Start/MenuButtons/Sounds"), "UI/SoundOff");
    EXPECT_EQ(Stored().coins, 77);
}

// The sprite runs opposite to the one for sounds: disableVib true shows "VibrationsOn", and false
// shows "VibrationsOff". Each press is heard as one tap.
TEST_F(HudTest, TheVibrationToggleRunsTheOtherWay) {
    HUD& hud = OpenLevel(2);
    test::TapElement(h, "HUD/Start/MenuButtons/Vibrations");
    EXPECT_TRUE(Gm().disableVib);
    EXPECT_EQ(SpriteOf(hud, "Start/MenuButtons/Vibrations"), "UI/VibrationsOn");
    EXPECT_TRUE(Stored().disableVib);
    test::TapElement(h, "HUD/Start/MenuButtons/Vibrations");
    EXPECT_EQ(SpriteOf(hud, "Start/MenuButtons/Vibrations"), "UI/VibrationsOff");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Sounds/Tap", "Sounds/Tap"}));
}

TEST_F(HudTest, ALevelSceneStartsWithTheStoredSettingsShown) {
    OpenLevel(2);
    // Set behind the open HUD's back, so the images checked below must come from the next HUD
    // reading the flags as it starts.
    Gm().disableSounds = true;
    Gm().disableVib = true;
    HUD& next = OpenLevel(3);
    EXPECT_EQ(SpriteOf(next, "Start/MenuButtons/Sounds"), "UI/SoundOff");
    EXPECT_EQ(SpriteOf(next, "Start/MenuButtons/Vibrations"), "UI/VibrationsOn");
    test::TapElement(h, "HUD/Start/MenuButtons/Sounds");
    EXPECT_FALSE(Gm().disableSounds);
    EXPECT_EQ(SpriteOf(next, "Start/MenuButtons/Sounds"), "UI/SoundOn");
}

TEST_F(HudTest, PauseTwiceThenContinueOnce) {
    HUD& hud = OpenLevel(2);
    hud.PauseGame();
    // Pauses do not nest. If they were counted, or if the second one remembered the scale of 0 as
    // the value to restore, a single ContinueGame would leave the game stopped.
    hud.PauseGame();
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_NE(Active("Paused"), nullptr);
    hud.ContinueGame();
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_EQ(Active("Paused"), nullptr);
}

TEST_F(HudTest, TheSettingsPanelOpensWithItsCloseButton) {
    HUD& hud = OpenLevel(2);
    hud.OnSettingsPressed();
    EXPECT_NE(Active("Settings"), nullptr);
    EXPECT_NE(Active("CloseButton"), nullptr);
    test::TapElement(h, "HUD/CloseButton");
    EXPECT_NE(Active("Settings"), nullptr) << "closing is the pick screen's; the settings panel stays";
    EXPECT_EQ(Active("CloseButton"), nullptr);
}

}  // namespace
}  // namespace qb
