// The chosen character, colour and brick skin on the runner, its pieces, the pick-ups and the preview.
#include <set>

#include "shop/skins_fixture.h"

namespace qb::test {
namespace {

struct CharacterCase {
    int character;
    std::set<int> shown;
    bool extraParts;
};
void PrintTo(const CharacterCase& c, std::ostream* out) {
    *out << "character " << c.character;
}

// Pairs a character case with a start order. The game is built from the second half of the
// parameter before the test body runs, so a body only has to open the level and compare.
class CharacterChoice : public ::testing::TestWithParam<std::tuple<CharacterCase, StartOrder>> {
protected:
    CharacterCase Case() const { return std::get<0>(GetParam()); }
    SkinsGame game{std::get<1>(GetParam())};
};

TEST_P(CharacterChoice, ShowsItsModelsAndExtraPartsOnTheRunnerAndThePreview) {
    const CharacterCase& want = Case();
    MainCharacter& runner = game.OpenWith(want.character, 3, 0);
    CameraParent& rig = game.Rig();

    ASSERT_EQ(runner.charactersPreview.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        const bool shown = want.shown.count(i) > 0;
        EXPECT_EQ(runner.characters[i]->ActiveSelf(), shown) << "runner model " << i;
        EXPECT_EQ(runner.charactersPreview[i].Get(), rig.charactersPreview[i].Get()) << "preview model " << i;
        EXPECT_EQ(rig.charactersPreview[i]->ActiveSelf(), shown) << "preview model " << i;
    }
    EXPECT_EQ(game.Under("Runner", "Character/Char1Stuff").ActiveSelf(), want.extraParts);
    EXPECT_EQ(game.Under("CameraRig", "PickScene/Character/Char1Stuff").ActiveSelf(), want.extraParts);

    const std::string avatar = "Avatars/Character" + std::to_string(want.character);
    ASSERT_EQ(runner.animators.size(), 2u);
    EXPECT_EQ(runner.animators[0].Get(), runner.GetGameObject().GetComponent<Animator>());
    EXPECT_EQ(runner.animators[1].Get(),
              game.Under("CameraRig", "PickScene/Character").GetComponent<Animator>());
    EXPECT_EQ(runner.animators[0]->avatar, avatar);
    EXPECT_EQ(runner.animators[1]->avatar, avatar);

    // The head of the chosen model takes the colour, on the runner and in the preview.
    const std::string model = std::to_string(want.character);
    for (auto [root, path] :
         {std::pair{"Runner", "Character/Models/Model" + model + "/Stickman_heads" + model},
          std::pair{"CameraRig", "PickScene/Character/PreviewModel" + model + "/Stickman_heads" + model}}) {
        const auto& head = *game.Under(root, path).GetComponent<SkinnedMeshRenderer>();
        EXPECT_EQ(SkinsGame::ColourSlots(head),
                  (std::vector<std::string>{"Material/0.2/Character3", "Material/0.2/Character3"}))
            << root;
        for (size_t slot = 2; slot < SkinsGame::Paths(head).size(); ++slot)
            EXPECT_NE(SkinsGame::Paths(head)[slot], "Material/0.2/Character3") << root << " slot " << slot;
    }
    ASSERT_NE(runner.characterMaterial, nullptr);
    EXPECT_EQ(runner.characterMaterial->Path(), "Material/0.2/Character3");
}

INSTANTIATE_TEST_SUITE_P(Characters, CharacterChoice,
                         ::testing::Combine(::testing::Values(CharacterCase{0, {0}, false},
                                                              CharacterCase{1, {0, 1}, true},
                                                              CharacterCase{5, {5}, false}),
                                            ::testing::Values(StartOrder::RigFirst, StartOrder::RunnerFirst)),
                         [](const auto& info) {
                             return "Character" + std::to_string(std::get<0>(info.param).character) + "_" +
                                    OrderName(std::get<1>(info.param));
                         });

// Starts from character 1 because it leaves the most to undo: models 0 and 1 and the extra parts
// are all on, and changing to 6 must turn each of them off again.
TEST(CharacterChoiceTest, ChoosingAnotherCharacterFromThePickScreenSwitchesBack) {
    SkinsGame game(StartOrder::RunnerFirst);
    MainCharacter& runner = game.OpenWith(1, 0, 0);
    // The choice is written to the game manager first; ChangeCharacter takes no argument and has
    // to pick it up from there.
    game.Gm().currentCharacter = 6;
    runner.ChangeCharacter();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(runner.characters[i]->ActiveSelf(), i == 6) << i;
    EXPECT_FALSE(game.Under("Runner", "Character/Char1Stuff").ActiveSelf());
    EXPECT_FALSE(game.Under("CameraRig", "PickScene/Character/Char1Stuff").ActiveSelf());
    EXPECT_EQ(runner.animators[1]->avatar, "Avatars/Character6");
}

// Models of the test's own in slots 2 and 3: a body part before the head, and heads of one and of
// three material slots.
nlohmann::json TestModel(const std::string& name, std::vector<std::string> headMaterials) {
    auto part = [](const std::string& partName, std::vector<std::string> materials) {
        return nlohmann::json{
            {"name", partName},
            {"components",
             {{{"type", "SkinnedMeshRenderer"}, {"mesh", "Capsule"}, {"materials", materials}}}}};
    };
    return {{"name", name},
            {"active", false},
            {"children",
             {part("Body", {"Material/0.2/Body", "Material/0.2/Body"}),
              {{"name", "Hat"}, {"children", {part("Stickman_heads_" + name, std::move(headMaterials))}}}}}};
}

// Keeps the usual paths for the other seven characters, so the list still has nine entries and
// indices 2 and 3 select the test's own models under Course.
nlohmann::json ModelsWithTestSlots() {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 9; ++i) list.push_back("Runner/Character/Models/Model" + std::to_string(i));
    list[2] = "Course/OneSlot";
    list[3] = "Course/ThreeSlots";
    return {{"characters", list}};
}

TEST(HeadSlotsTest, TheColourFillsTheFirstTwoSlotsThatExistAndNoOther) {
    for (StartOrder order : {StartOrder::RigFirst, StartOrder::RunnerFirst}) {
        SCOPED_TRACE(OrderName(order));
        SkinsGame game(
            order,
            {TestModel("OneSlot", {"Material/0.2/Wrong"}),
             TestModel("ThreeSlots", {"Material/0.2/Wrong", "Material/0.2/Wrong", "Material/0.2/Wrong"})},
            ModelsWithTestSlots());
        MainCharacter& runner = game.OpenWith(2, 5, 0);
        auto head = [&](const std::string& path) {
            return SkinsGame::Paths(*game.h.Find("Course")
                                         .GetTransform()
                                         .FindAny(path)
                                         ->GetGameObject()
                                         .GetComponent<SkinnedMeshRenderer>());
        };
        auto body = [&](const std::string& path) { return head(path + "/Body"); };
        EXPECT_EQ(head("OneSlot/Hat/Stickman_heads_OneSlot"),
                  (std::vector<std::string>{"Material/0.2/Character5"}));
        EXPECT_EQ(body("OneSlot"), (std::vector<std::string>{"Material/0.2/Body", "Material/0.2/Body"}));

        game.Gm().currentCharacter = 3;
        runner.ChangeCharacter();
        EXPECT_EQ(head("ThreeSlots/Hat/Stickman_heads_ThreeSlots"),
                  (std::vector<std::string>{"Material/0.2/Character5", "Material/0.2/Character5",
                                            "Material/0.2/Wrong"}));
        EXPECT_EQ(body("ThreeSlots"), (std::vector<std::string>{"Material/0.2/Body", "Material/0.2/Body"}));
        EXPECT_TRUE(game.h.Find("Course/ThreeSlots").ActiveSelf());
    }
}

TEST(ColourTest, TintsEveryCopyOfBrickSkinZeroAndThePickUpSparklesButNotTheChosenSkin) {
    SkinsGame game(StartOrder::RunnerFirst);
    MainCharacter& runner = game.OpenWith(0, 0, 4);
    game.Gm().currentColor = 6;
    runner.ChangeColor();

    const std::string tint = "Material/0.2/Brick6";
    GameObject& previewBrick0 = game.Under("CameraRig", "PickScene/Bricks/PreviewBrick0");
    for (GameObject* o : {runner.brickSkins[0].Get(), &previewBrick0, runner.ladderSkins[0].Get(),
                          runner.floorSkins[0].Get(), runner.stairSkins[0].Get()})
        EXPECT_EQ(SkinsGame::MeshMaterial(o), tint) << o->Path();
    for (GameObject* o :
         {runner.brickSkins[4].Get(), &game.Under("CameraRig", "PickScene/Bricks/PreviewBrick4"),
          runner.ladderSkins[4].Get(), runner.floorSkins[4].Get(), runner.stairSkins[4].Get()})
        EXPECT_EQ(SkinsGame::MeshMaterial(o), "Material/Bricks/Gold") << o->Path();

    std::vector<PickUp*> picks = game.PickUps();
    ASSERT_EQ(picks.size(), 2u);
    for (PickUp* p : picks) {
        EXPECT_EQ(SkinsGame::MeshMaterial(p->brickSkins[0].Get()), tint);
        EXPECT_EQ(SkinsGame::MeshMaterial(p->brickSkins[4].Get()), "Material/0.2/Brick4");
        EXPECT_FALSE(p->brickSkins[0]->ActiveSelf()) << "skin 0 stays hidden while skin 4 is chosen";
        ParticleSystem& sparkles = *p->GetGameObject()
                                        .GetTransform()
                                        .FindAny("Sparkles")
                                        ->GetGameObject()
                                        .GetComponent<ParticleSystem>();
        ASSERT_NE(sparkles.GetMaterial(), nullptr);
        EXPECT_EQ(sparkles.GetMaterial()->Path(), tint);
    }

    // Choosing skin 0 again shows the tinted bricks.
    game.Gm().currentBrick = 0;
    runner.ChangeBrick(false);
    game.h.Step();
    for (PickUp* p : picks) {
        const DrawRecord* drawn = game.Drawn().Drawn(*p->brickSkins[0]->GetComponent<MeshRenderer>());
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->MaterialPath(), tint);
        EXPECT_EQ(game.Drawn().Drawn(*p->brickSkins[4]->GetComponent<MeshRenderer>()), nullptr);
    }
}

// Covers the level where `brickPicks` is empty: changing character and brick must then skip the
// pick-ups and still update the runner.
TEST(ColourTest, ALevelWithoutPickUpsStillTakesTheChoice) {
    RunnerGame game;
    game.h.LoadScene("Boot");
    game.Gm().currentColor = 2;
    game.Gm().currentBrick = 3;
    MainCharacter& runner = game.OpenLevel();
    // Guards the premise; with pick-ups present the rest would pass without testing the empty
    // case.
    ASSERT_FALSE(runner.brickPicks);
    runner.ChangeCharacter();
    runner.ChangeBrick(true);
    EXPECT_EQ(runner.characterMaterial->Path(), "Material/0.2/Character2");
    // Colour and skin are independent: colour 2 tints skin 0 although skin 3 is the one the
    // runner's bricks point to.
    EXPECT_EQ(SkinsGame::MeshMaterial(runner.brickSkins[0].Get()), "Material/0.2/Brick2");
    EXPECT_EQ(runner.bricks[0].Get(), runner.brickSkins[3].Get());
}

// The flag passed to ChangeBrick separates the two situations: true at the start leaves the
// preview bricks alone, false from the pick screen updates them.
TEST(BrickTest, AtTheStartTheRunnerAndPickUpsTakeTheSkinAndThePreviewIsLeftAlone) {
    for (StartOrder order : {StartOrder::RigFirst, StartOrder::RunnerFirst}) {
        SCOPED_TRACE(OrderName(order));
        SkinsGame game(order);
        MainCharacter& runner = game.OpenWith(0, 0, 2);
        ASSERT_FALSE(runner.bricks.empty());
        // The runner's brick, floor, stair and ladder must all refer to index 2 of their own skin
        // lists.
        EXPECT_EQ(runner.bricks[0].Get(), runner.brickSkins[2].Get());
        EXPECT_EQ(runner.floor.Get(), runner.floorSkins[2].Get());
        EXPECT_EQ(runner.stair.Get(), runner.stairSkins[2].Get());
        EXPECT_EQ(runner.ladder.Get(), runner.ladderSkins[2].Get());
        for (PickUp* p : game.PickUps())
            for (int j = 0; j < 9; ++j) EXPECT_EQ(p->brickSkins[j]->ActiveSelf(), j == 2) << j;
        // As the scene laid them out: brick 0 on its stand.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(game.Rig().bricksPreview[i]->ActiveSelf(), i == 0) << i;

        // A second start-time call leaves a preview changed in between as it is.
        game.Rig().bricksPreview[7]->SetActive(true);
        // With skin 2 chosen, a call that touched the preview would hide bricks 0 and 7; both
        // staying on proves it did not.
        runner.ChangeBrick(true);
        EXPECT_TRUE(game.Rig().bricksPreview[0]->ActiveSelf());
        EXPECT_TRUE(game.Rig().bricksPreview[7]->ActiveSelf());
    }
}

TEST(BrickTest, FromThePickScreenExactlyOnePreviewBrickShows) {
    SkinsGame game(StartOrder::RunnerFirst);
    MainCharacter& runner = game.OpenWith(0, 0, 0);
    game.Rig().bricksPreview[7]->SetActive(true);
    for (int b : {5, 8, 0}) {
        game.Gm().currentBrick = b;
        runner.ChangeBrick(false);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(game.Rig().bricksPreview[i]->ActiveSelf(), i == b) << b << " " << i;
        EXPECT_EQ(runner.bricks[0].Get(), runner.brickSkins[b].Get());
    }
}

}  // namespace
}  // namespace qb::test
