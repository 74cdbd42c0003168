// The fixture every runner test stands on: a real level scene with a course of the test's own.
#include "runner/runner_fixture.h"

namespace qb::test {
namespace {

TEST_F(RunnerTest, ALevelOpensPausedWithTheRunnerOnItsStartScreen) {
    MainCharacter& runner = OpenLevel(2);
    EXPECT_TRUE(Gm().gamePaused);
    EXPECT_EQ(runner.GetGameObject().Name(), "Character");
    EXPECT_NE(runner.finishLine.Get(), nullptr);
    EXPECT_EQ(runner.cam->Name(), "CameraRig");
    EXPECT_EQ(runner.characters.size(), 9u);
    EXPECT_EQ(runner.brickSkins.size(), 9u);
    ASSERT_NE(runner.wrongMaterial, nullptr);
    EXPECT_EQ(runner.wrongMaterial->Path(), "Material/0.2/Wrong");
}

}  // namespace
}  // namespace qb::test
