#pragma once
// A level scene of the real game with a course of the test's own: the runner, camera rig, sound player
// and HUD prefabs of the content, opened through the real game manager from the Boot scene, then
// started by a tap on "tap to play" as a player would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/engine.h"
#include "platform/render/null_render_backend.h"
#include "platform/render/render_system.h"
#include "runner/main_character.h"
#include "support/game_clock.h"
#include "support/harness.h"
#include "support/ui_driver.h"

namespace qb::test {

/// A box of the course: solid and drawn, or a trigger.
inline nlohmann::json CourseBox(const std::string& name, Vec3 position, Vec3 size, bool trigger = false) {
    nlohmann::json components = nlohmann::json::array({{{"type", "BoxCollider"}, {"isTrigger", trigger}}});
    if (!trigger)
        components.push_back(
            {{"type", "MeshRenderer"}, {"mesh", "Cube"}, {"materials", {"Material/0.2/Body"}}});
    return {{"name", name},
            {"position", {position.x, position.y, position.z}},
            {"scale", {size.x, size.y, size.z}},
            {"components", components}};
}

/// Ground from z = -2 to z = `length`, 3 wide, its top at y = 0, and a finish line far ahead.
inline nlohmann::json FlatCourse(float length = 60) {
    return nlohmann::json::array({CourseBox("Ground", {0, -0.5f, length / 2 - 1}, {3, 1, length + 2}),
                                  CourseBox("FinishLine", {0, 0.5f, length + 100}, {3, 1, 0.2f}, true)});
}

class RunnerGame {
public:
    /// Every level scene holds `course` (objects placed under "Course"); the runner starts at the origin.
    /// `runnerFields` sets more of the runner's fields by scene path ("brickPicks": "Course/BrickPicks").
    explicit RunnerGame(nlohmann::json course = FlatCourse(), HarnessOptions options = {},
                        nlohmann::json runnerFields = nlohmann::json::object())
        : h(options) {
        nlohmann::json fields = {{"finishLine", "Course/FinishLine"}, {"cam", "CameraRig"}};
        fields.update(runnerFields);
        nlohmann::json scene = {
            {"objects",
             {{{"name", "Course"}, {"children", course}},
              {{"prefab", "Prefabs/Runner"},
               {"name", "Runner"},
               {"overrides", {{"Character", {{"components", {{"MainCharacter", fields}}}}}}}},
              {{"prefab", "Prefabs/CameraRig"}, {"name", "CameraRig"}},
              {{"prefab", "Prefabs/AudioEffects"}},
              {{"prefab", "Prefabs/HUD"}}}}};
        for (int i = 1; i <= Singleton::LEVELS_COUNT; ++i)
            h.AddScene("Level" + std::to_string(i), scene.dump());
    }

    /// Boots and opens the level scene of `level`, paused on its start screen.
    MainCharacter& OpenLevel(int level = 2) {
        if (!Singleton::Instance()) h.LoadScene("Boot");
        Singleton& gm = *Singleton::Instance();
        gm.currentLevel = level;
        gm.OpenLevel();
        h.Step(2);
        MainCharacter* runner = MainCharacter::Instance();
        if (!runner) throw std::runtime_error("the level scene's runner did not start");
        return *runner;
    }
    /// Opens a level and taps to play; returns at the first frame the runner runs.
    MainCharacter& Play(int level = 2) {
        MainCharacter& runner = OpenLevel(level);
        TapElement(h, "TapToPlayButton");
        h.StepUntil([&] { return !Gm().gamePaused; }, 60);
        h.Step();
        return runner;
    }

    Singleton& Gm() { return *Singleton::Instance(); }
    MainCharacter& Runner() { return *MainCharacter::Instance(); }
    GameObject& Character() { return Runner().GetGameObject(); }
    Vec3 Position() { return Character().GetTransform().Position(); }

    void WaitSeconds(double seconds) { WaitGameSeconds(h, seconds); }
    /// Clips heard so far on every source.
    std::vector<std::string> Heard() { return HeardClips(h.GetEngine()); }
    NullRenderBackend& Drawn() { return *RenderSystem::Of(h.GetEngine()).Recorder(); }

    Harness h;
};

class RunnerTest : public ::testing::Test, public RunnerGame {};

}  // namespace qb::test
