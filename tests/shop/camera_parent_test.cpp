// The camera rig: its hand-over of the preview to the runner, and the pick screen's preview set.
#include "shop/skins_fixture.h"

namespace qb::test {
namespace {

// Both positions the rig tests expect are measured from this value: the recorded start, and the
// place with the pick scene open, which is 100 less on each axis, so (-100, -95.5, -105.5).
const Vec3 RIG_START{0, 4.5f, -5.5f};  // where the rig prefab stands in a level scene

// Checks each axis by itself, so a failure names the axis, and allows 0.0001 for float rounding
// when the rig is moved by 100 and back.
void ExpectNear(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// Runs each test once per start order with the same expectations. In RigFirst the runner stays
// disabled until the rig has started; in RunnerFirst a course object applies the skins before the
// rig has.
class RigStart : public ::testing::TestWithParam<StartOrder> {
protected:
    SkinsGame game{GetParam()};
};

TEST_P(RigStart, HandsThePreviewToTheRunnerAndHidesIt) {
    MainCharacter& runner = game.OpenWith(4, 0, 0);
    CameraParent& rig = game.Rig();
    EXPECT_EQ(&rig.GetGameObject(), &game.h.Find("CameraRig"));
    EXPECT_FALSE(game.PickScene().ActiveSelf());
    ASSERT_EQ(runner.bricksPreview.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(runner.charactersPreview[i].Get(),
                  &game.Under("CameraRig", "PickScene/Character/PreviewModel" + std::to_string(i)));
        EXPECT_EQ(runner.bricksPreview[i].Get(),
                  &game.Under("CameraRig", "PickScene/Bricks/PreviewBrick" + std::to_string(i)));
    }
    ASSERT_EQ(runner.animators.size(), 2u);
    EXPECT_EQ(runner.animators[1].Get(),
              game.Under("CameraRig", "PickScene/Character").GetComponent<Animator>());
    ExpectNear(rig.StartPosition(), RIG_START);
}

TEST_P(RigStart, OpeningThePickSceneTwiceMovesTheRigOnceAndClosingRestoresIt) {
    game.OpenWith(0, 0, 0);
    CameraParent& rig = game.Rig();
    rig.ShowPickScene();
    // The second call must leave the rig where it is. Subtracting the offset again would put it at
    // (-200, -195.5, -205.5).
    rig.ShowPickScene();
    ExpectNear(rig.GetTransform().Position(), RIG_START - Vec3{100, 100, 100});
    EXPECT_TRUE(game.PickScene().ActiveSelf());
    // A frame runs with the pick scene open to show that the rig's per-frame work doesn't pull it
    // back.
    game.h.Step();
    ExpectNear(rig.GetTransform().Position(), RIG_START - Vec3{100, 100, 100});

    rig.HidePickScene();
    ExpectNear(rig.GetTransform().Position(), RIG_START);
    EXPECT_FALSE(game.PickScene().ActiveSelf());
    // Opening after a close has to move the rig again, so whatever blocks the second move above
    // must be reset by HidePickScene.
    rig.ShowPickScene();
    ExpectNear(rig.GetTransform().Position(), RIG_START - Vec3{100, 100, 100});
}

INSTANTIATE_TEST_SUITE_P(Orders, RigStart, ::testing::Values(StartOrder::RigFirst, StartOrder::RunnerFirst),
                         [](const auto& info) { return std::string(OrderName(info.param)); });

// What a player sees: the chosen character's head in the chosen colour, on the course and, with the
// pick screen open, in the preview.
TEST(RigFrameTest, TheFrameShowsTheChosenHeadInTheChosenColour) {
    for (StartOrder order : {StartOrder::RigFirst, StartOrder::RunnerFirst}) {
        SCOPED_TRACE(OrderName(order));
        SkinsGame game(order);
        game.OpenWith(4, 7, 0);
        game.h.Step();
        auto drawn = [&](const std::string& root, const std::string& path) {
            return game.Drawn().Drawn(*game.Under(root, path).GetComponent<SkinnedMeshRenderer>());
        };
        const DrawRecord* head = drawn("Runner", "Character/Models/Model4/Stickman_heads4");
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->MaterialPath(0), "Material/0.2/Character7");
        EXPECT_EQ(head->MaterialPath(1), "Material/0.2/Character7");
        EXPECT_EQ(drawn("Runner", "Character/Models/Model0/Stickman_heads0"), nullptr);
        EXPECT_EQ(drawn("CameraRig", "PickScene/Character/PreviewModel4/Stickman_heads4"), nullptr)
            << "the preview is hidden until the pick screen opens";

        game.Rig().ShowPickScene();
        game.h.Step();
        const DrawRecord* preview = drawn("CameraRig", "PickScene/Character/PreviewModel4/Stickman_heads4");
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->MaterialPath(0), "Material/0.2/Character7");
        for (int i = 0; i < 9; ++i) {
            if (i == 4) continue;
            const std::string n = std::to_string(i);
            EXPECT_EQ(drawn("CameraRig", "PickScene/Character/PreviewModel" + n + "/Stickman_heads" + n),
                      nullptr)
                << i;
        }

        game.Rig().HidePickScene();
        game.h.Step();
        EXPECT_EQ(drawn("CameraRig", "PickScene/Character/PreviewModel4/Stickman_heads4"), nullptr);
    }
}

TEST(RigFrameTest, EveryLevelSceneHandsItsOwnPreviewOver) {
    SkinsGame game(StartOrder::RunnerFirst);
    game.OpenWith(2, 0, 0);
    CameraParent* first = CameraParent::Instance();
    MainCharacter& runner = game.OpenWith(2, 1, 0);
    ASSERT_NE(CameraParent::Instance(), nullptr);
    EXPECT_NE(CameraParent::Instance(), first);
    EXPECT_EQ(runner.charactersPreview[2].Get(), game.Rig().charactersPreview[2].Get());
    const auto& head = *game.Under("CameraRig", "PickScene/Character/PreviewModel2/Stickman_heads2")
                            .GetComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(SkinsGame::ColourSlots(head),
              (std::vector<std::string>{"Material/0.2/Character1", "Material/0.2/Character1"}));
    EXPECT_EQ(runner.animators[1]->avatar, "Avatars/Character2");
}

}  // namespace
}  // namespace qb::test
