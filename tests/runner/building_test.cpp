// Building: one piece per cool-down while a button is held, the ladder rise, the delayed fall, and
// what a call does out of bricks, during a cool-down and during a turn.
#include <cmath>

#include "hud/hud.h"
#include "platform/ui/image.h"
#include "runner/stack_fixture.h"

namespace qb::test {
namespace {

struct Kind {
    const char* name;
    Held held;
    const char* piece;  // the laid copies' name
    const char* button;
    // Seconds from laying the piece until physics takes it over.
    float fallDelay;
    // Seconds until the next piece may be laid. It is shorter than fallDelay for all three kinds,
    // so several pieces can stand at once.
    float coolDown;
};

const Kind FLOOR{"Floor", Held::Floor, "Floor0(Clone)", "FloorButton", 0.35f, 0.175f};
const Kind STAIR{"Stair", Held::Stair, "Stair0(Clone)", "StairButton", 0.4f, 0.065f};
const Kind LADDER{"Ladder", Held::Ladder, "Ladder0(Clone)", "LadderButton", 0.5f, 0.08f};

std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
    return info.param.name;
}

class BuildingTest : public StackTest {
protected:
    void Call(Held held) {
        MainCharacter& r = Runner();
        switch (held) {
            case Held::Floor:
                r.BuildFloor();
                break;
            case Held::Stair:
                r.BuildStair();
                break;
            case Held::Ladder:
                r.BuildLadder();
                break;
            case Held::None:
                break;
        }
    }
    /// True while the button shows its pressed look.
    bool Pressed(const char* button) {
        HUD& hud = *HUD::Instance();
        const std::vector<Sprite>& looks = std::string(button) == "FloorButton"   ? hud.floors
                                           : std::string(button) == "StairButton" ? hud.stairs
                                                                                  : hud.ladders;
        return hud.buttonDict.at(button)->GetComponent<Image>()->GetSprite() == looks.at(1);
    }
};

class BuildingKindTest : public BuildingTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(BuildingKindTest, ACallOutOfBricksWithNoRunChangesOnlyTheSpeedAndPressesTheButton) {
    MainCharacter& r = Ready();
    // Neither 1 nor -0.6 is a value that building restores (3 and -1.25), so any write to these
    // fields shows.
    r.walkSpeed = 1;
    r.gravity = -0.6f;
    ASSERT_FALSE(Pressed(GetParam().button));
    Call(GetParam().held);
    // The floor leaves the speed alone when there are no bricks; stair and ladder put it back to
    // 3.
    EXPECT_EQ(r.walkSpeed, GetParam().held == Held::Floor ? 1 : 3);
    EXPECT_EQ(r.gravity, -0.6f);
    EXPECT_FALSE(r.startedBuilding);
    EXPECT_TRUE(r.canBuild);
    EXPECT_EQ(r.picked, 0);
    EXPECT_TRUE(Roots(GetParam().piece).empty());
    EXPECT_TRUE(Pressed(GetParam().button));
}

TEST_P(BuildingKindTest, ACallDuringACoolDownLaysNothingButPressesTheButton) {
    MainCharacter& r = Ready();
    Carry(3);
    // Stands in for a cool-down in progress, without a piece having been laid.
    r.canBuild = false;
    r.walkSpeed = 1;
    Call(GetParam().held);
    EXPECT_EQ(r.picked, 3);
    // Here the speed stays at 1 for all kinds, in contrast to the call without bricks.
    EXPECT_EQ(r.walkSpeed, 1);
    EXPECT_FALSE(r.startedBuilding);
    EXPECT_TRUE(Roots(GetParam().piece).empty());
    EXPECT_TRUE(Pressed(GetParam().button));
}

TEST_P(BuildingKindTest, ACallDuringATurnDoesNothingAtAll) {
    // Both counts are needed, because a call without bricks takes another path, one that may
    // change the speed.
    for (int carried : {0, 3}) {
        SCOPED_TRACE(carried);
        MainCharacter& r = Ready();
        Carry(carried);
        r.rotating = true;
        r.walkSpeed = 1;
        r.gravity = -0.6f;
        Call(GetParam().held);
        // Lets one frame pass so that an effect started by the call but delayed would also show.
        Step();
        EXPECT_EQ(r.picked, carried);
        EXPECT_EQ(r.walkSpeed, 1);
        EXPECT_EQ(r.gravity, -0.6f);
        EXPECT_TRUE(r.canBuild);
        EXPECT_FALSE(r.startedBuilding);
        EXPECT_TRUE(Roots(GetParam().piece).empty());
        // The turn is checked before the button is touched, whereas a cool-down still lets the
        // button look pressed.
        EXPECT_FALSE(Pressed(GetParam().button));
    }
}

TEST_P(BuildingKindTest, APieceIsACopyOfItsTemplateTurnedWithTheRunner) {
    MainCharacter& r = Ready();
    // A turned runner tells a piece that follows its heading from one that keeps the world's axes.
    H().Find("Runner").GetTransform().SetEulerAngles({0, 90, 0});
    Carry(2);
    Call(GetParam().held);
    std::vector<GameObject*> pieces = Roots(GetParam().piece);
    ASSERT_EQ(pieces.size(), 1u);
    const Transform& piece = pieces[0]->GetTransform();
    const Transform& templ = (GetParam().held == Held::Floor   ? r.floor
                              : GetParam().held == Held::Stair ? r.stair
                                                               : r.ladder)
                                 ->GetTransform();
    EXPECT_TRUE(pieces[0]->ActiveSelf());
    // The piece belongs to no one, so it stays where it was laid when the runner moves on.
    EXPECT_EQ(piece.Parent(), nullptr);
    EXPECT_NEAR(Distance(piece.LocalScale(), templ.LocalScale()), 0, 1e-5f);
    // The ladder's rise has not moved the runner yet within the call: the piece is where the template was.
    EXPECT_NEAR(Distance(piece.Position(), templ.Position()), 0, 1e-5f);
    // A ladder piece leans 12 degrees further than its template; the other kinds keep the
    // template's pitch.
    float pitch = GetParam().held == Held::Ladder ? 12 : 0;
    Vec3 expected = Quat::Euler(templ.EulerAngles().x + pitch, 90, 0) * Vec3{1, 2, 3};
    EXPECT_NEAR(Distance(piece.Rotation() * Vec3{1, 2, 3}, expected), 0, 1e-4f);
    EXPECT_NEAR(piece.EulerAngles().y, 90, 1e-3f);
    EXPECT_EQ(r.picked, 1);
    EXPECT_TRUE(r.startedBuilding);
    EXPECT_FALSE(r.canBuild);
    EXPECT_TRUE(Pressed(GetParam().button));
}

TEST_P(BuildingKindTest, ALaidPieceStandsForItsDelayThenFallsFor2sThenIsHidden) {
    Ready();
    Carry(2);
    Call(GetParam().held);
    double laid = Time::Now();
    GameObject* piece = Roots(GetParam().piece).at(0);
    // The Ref lets the test see whether the body still exists at the end.
    Ref<Rigidbody> body = piece->GetComponent<Rigidbody>();

    StepToJustBefore(laid + GetParam().fallDelay);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(body->useGravity);
    Step();
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(body->useGravity);

    // The 2 s are added to the delay: a floor piece is hidden 0.35 + 2 = 2.35 s after it was laid.
    StepToJustBefore(laid + GetParam().fallDelay + 2);
    EXPECT_TRUE(body->GetGameObject().ActiveSelf());
    Step();
    // The body must still exist here: the piece is switched off, not destroyed.
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->GetGameObject().ActiveSelf());
}

TEST_P(BuildingKindTest, TheCoolDownRestoresTheSpeedThenEndsTheRunAfterAFurther0_1s) {
    MainCharacter& r = Ready();
    Carry(3);
    Call(GetParam().held);
    double laid = Time::Now();
    ASSERT_TRUE(r.startedBuilding);
    // Overwrites whatever the call set, so that the 3 found later can come from the end of the
    // cool-down alone.
    r.walkSpeed = 0.5f;

    StepToJustBefore(laid + GetParam().coolDown);
    EXPECT_FALSE(r.canBuild);
    EXPECT_EQ(r.walkSpeed, 0.5f);
    Step();
    EXPECT_TRUE(r.canBuild);
    EXPECT_EQ(r.walkSpeed, 3);
    // Each wait starts on the frame the one before it ended.
    double restored = Time::Now();

    // Set by hand for all kinds. A ladder's rise has by now already put gravity back to -1.25, and
    // without this line the last check would prove nothing for it.
    r.gravity = -0.3425f;
    // Counted from the frame that ended the cool-down: at 60 frames a second a floor's 0.175 s end
    // on frame 11, at about 0.183 s, and the further 0.1 s run from there.
    StepToJustBefore(restored + 0.1);
    EXPECT_TRUE(r.startedBuilding);
    Step();
    EXPECT_FALSE(r.startedBuilding);
    EXPECT_EQ(r.gravity, -1.25f);
    EXPECT_EQ(r.picked, 2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BuildingKindTest, ::testing::Values(FLOOR, STAIR, LADDER), KindName);

// Follows a whole run frame by frame: a piece, its cool-down, the next piece, and the end of the
// run when the bricks are gone.
TEST_F(BuildingTest, HoldingFloorWithThreeBricksLaysOnePiecePerCoolDownThenEndsTheRun) {
    MainCharacter& r = Ready();
    Carry(3);
    stand->held = Held::Floor;
    Step();
    EXPECT_EQ(Roots("Floor0(Clone)").size(), 1u);
    EXPECT_EQ(r.picked, 2);
    EXPECT_EQ(r.gravity, -0.3425f);
    EXPECT_TRUE(r.startedBuilding);

    for (size_t laid = 2; laid <= 3; ++laid) {
        SCOPED_TRACE(laid);
        // Measured from the frame that laid the previous piece, which is the current one when the
        // loop body starts.
        double coolDownEnds = Time::Now() + 0.175;
        StepToJustBefore(coolDownEnds);
        EXPECT_FALSE(r.canBuild);
        // The previous piece's cool-down has not ended the run: this one's kept canBuild clear.
        EXPECT_TRUE(r.startedBuilding);
        EXPECT_EQ(r.gravity, -0.3425f);
        Step();
        // The cool-down ends after this frame's call; the next frame's call lays the piece.
        EXPECT_TRUE(r.canBuild);
        EXPECT_EQ(Roots("Floor0(Clone)").size(), laid - 1);
        Step();
        EXPECT_EQ(Roots("Floor0(Clone)").size(), laid);
        // Three bricks less the pieces laid so far: 1 after the second piece, 0 after the third.
        EXPECT_EQ(r.picked, 3 - static_cast<int>(laid));
        EXPECT_EQ(r.gravity, -0.3425f);
    }
    ASSERT_EQ(r.picked, 0);
    EXPECT_FALSE(r.bricks[0]->ActiveSelf());
    // Laying the last brick does not end the run by itself; that takes a further call that finds
    // no brick.
    EXPECT_TRUE(r.startedBuilding);

    // The button is still held, so this frame's call comes without bricks. It ends the run at once
    // instead of waiting for the cool-down and its extra 0.1 s.
    Step();
    EXPECT_EQ(r.gravity, -1.25f);
    EXPECT_FALSE(r.startedBuilding);
    // Twenty frames of 0.05 s make a full second with the button held, in which no further piece
    // may appear.
    H().Driver().SetFrameTime(0.05f);
    Step(20);
    EXPECT_EQ(Roots("Floor0(Clone)").size(), 3u);
    EXPECT_EQ(r.picked, 0);
}

TEST_F(BuildingTest, AStairPieceLiftsTheRunner) {
    MainCharacter& r = Ready();
    Carry(1);
    r.controller->Move({0, -0.1f, 0});  // standing on the ground, its skin's gap kept
    float y = game->Position().y;
    r.BuildStair();
    // No frame passes between the two readings, so the lift happens within the call itself.
    EXPECT_NEAR(game->Position().y - y, 0.0125f, 1e-4f);
}

struct StairRate {
    float fps;
    float speed;
};

class StairSpeedTest : public BuildingTest, public ::testing::WithParamInterface<StairRate> {};

// The speed rises in steps with the frame rate: 0.8 up to 26, 1.5 from 28 to 31, 1.75 at 33 and
// 36, and 2 from 38 on. The rates lie on both sides of each change.
TEST_P(StairSpeedTest, TheStairSpeedFollowsTheFrameRate) {
    MainCharacter& r = Ready();
    Carry(1);
    H().Driver().SetFrameTime(1 / GetParam().fps);
    // Two frames at the new length before the call, so that the rate it sees is no longer the old
    // one.
    Step(2);
    r.BuildStair();
    EXPECT_EQ(r.walkSpeed, GetParam().speed);
}

INSTANTIATE_TEST_SUITE_P(Rates, StairSpeedTest,
                         ::testing::Values(StairRate{20, 0.8f}, StairRate{26, 0.8f}, StairRate{28, 1.5f},
                                           StairRate{30, 1.5f}, StairRate{31, 1.5f}, StairRate{33, 1.75f},
                                           StairRate{36, 1.75f}, StairRate{38, 2}, StairRate{60, 2}),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param.fps)) + "fps";
                         });

TEST_F(BuildingTest, ALadderPieceRaisesTheRunnerShortOf0_325In0_075sWithoutMovingItForward) {
    MainCharacter& r = Ready();
    Carry(2);
    // The runner is told to run, so an unchanged x and z show that the speed of 0 holds it in
    // place during the rise.
    stand->run = true;
    Vec3 start = game->Position();
    r.BuildLadder();
    double laid = Time::Now();
    EXPECT_EQ(r.walkSpeed, 0);
    EXPECT_EQ(r.gravity, 0);
    BoxCollider* box = Roots("Ladder0(Clone)").at(0)->GetComponent<BoxCollider>();
    // The piece's box is off while the runner rises and comes back on when the rise ends.
    EXPECT_FALSE(box->IsEnabled());

    StepToJustBefore(laid + 0.075);
    EXPECT_GT(game->Position().y, start.y + 0.2f);
    EXPECT_EQ(r.gravity, 0);
    EXPECT_FALSE(box->IsEnabled());
    Step();
    Vec3 top = game->Position();
    EXPECT_EQ(r.gravity, -1.25f);
    EXPECT_TRUE(box->IsEnabled());
    // 60 frames a second: the last write is at 4/60 of 0.075 s.
    EXPECT_NEAR(top.y - start.y, 0.325f * (4 / 60.0f) / 0.075f, 1e-3f);
    EXPECT_LT(top.y - start.y, 0.325f);
    EXPECT_NEAR(top.x, start.x, 1e-5f);
    EXPECT_NEAR(top.z, start.z, 1e-5f);
}

struct PaceCase {
    Kind kind;
    int fps;
    int framesApart;  // the first frame whose call comes a 60 Hz frame or more after the cool-down's end
};

class BuildingPaceTest : public BuildingTest, public ::testing::WithParamInterface<PaceCase> {};

// A piece whose cool-down ran out early in a long frame comes on that frame's call, so a held
// button lays at the same pace in game time at 60, 30, 20 or 10 frames a second.
TEST_P(BuildingPaceTest, AHeldButtonLaysAPieceEveryCoolDownAndA60HzFrameAtAnyFrameRate) {
    const PaceCase& c = GetParam();
    MainCharacter& r = Ready();
    H().Driver().SetFrameTime(1.0f / static_cast<float>(c.fps));
    Carry(12);
    Step();
    stand->held = c.kind.held;
    std::vector<int> laidAt;
    for (int frame = 0; frame < c.fps && r.picked > 0; ++frame) {
        const int before = r.picked;
        Step();
        if (r.picked < before) laidAt.push_back(frame);
    }
    ASSERT_GE(laidAt.size(), 4u);
    // Never sooner either: the cool-down a call overtook leaves canBuild to the newer one.
    for (size_t i = 1; i < laidAt.size(); ++i)
        EXPECT_EQ(laidAt[i] - laidAt[i - 1], c.framesApart) << "piece " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Rates, BuildingPaceTest,
    ::testing::Values(PaceCase{FLOOR, 60, 12}, PaceCase{FLOOR, 30, 6}, PaceCase{FLOOR, 20, 4},
                      PaceCase{FLOOR, 10, 2}, PaceCase{STAIR, 60, 5}, PaceCase{STAIR, 30, 3},
                      PaceCase{STAIR, 20, 2}, PaceCase{STAIR, 10, 1}, PaceCase{LADDER, 60, 6},
                      PaceCase{LADDER, 30, 3}, PaceCase{LADDER, 20, 2}, PaceCase{LADDER, 10, 1}),
    [](const auto& info) {
        return std::string(info.param.kind.name) + "At" + std::to_string(info.param.fps) + "fps";
    });

class LadderRiseTest : public BuildingTest, public ::testing::WithParamInterface<int> {};

// At 10 frames a second a rise of 0.075 s has one write, at its start; the rise a 60 Hz frame
// would have made is made on it instead, so that a slow phone climbs a wall as fast as a quick one.
TEST_P(LadderRiseTest, ALadderRungRaisesTheRunnerAsFarAtAnyFrameRate) {
    MainCharacter& r = Ready();
    H().Driver().SetFrameTime(1.0f / static_cast<float>(GetParam()));
    Carry(2);
    Step();
    const Vec3 start = game->Position();
    r.BuildLadder();
    // Until the rise has ended; within about 0.075 s and one frame.
    H().StepUntil([&] { return r.gravity != 0; }, 3 + GetParam() / 10);
    EXPECT_EQ(r.gravity, -1.25f);
    // As at 60 frames a second: the last write is at 4/60 of 0.075 s.
    EXPECT_NEAR(game->Position().y - start.y, 0.325f * (4 / 60.0f) / 0.075f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Rates, LadderRiseTest, ::testing::Values(60, 30, 20, 10),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

TEST_F(BuildingTest, RunningOutOfBricksReleasesEveryStandingLadderPieceAtOnce) {
    MainCharacter& r = Ready();
    Carry(2);
    stand->held = Held::Ladder;
    H().StepUntil([&] { return r.picked == 0; }, 60);
    // Copied because the runner's own list is emptied in the next frame.
    std::vector<Ref<Rigidbody>> ladders = r.activeLadders;
    ASSERT_EQ(ladders.size(), 2u);
    // Both pieces are still within their 0.5 s delay, so the release after the next step is due to
    // the missing bricks and not to time.
    for (const Ref<Rigidbody>& body : ladders) EXPECT_TRUE(body->isKinematic);

    Step();
    EXPECT_TRUE(r.activeLadders.empty());
    EXPECT_EQ(r.walkSpeed, 3);
    EXPECT_FALSE(r.startedBuilding);
    for (const Ref<Rigidbody>& body : ladders) {
        EXPECT_FALSE(body->isKinematic);
        EXPECT_TRUE(body->useGravity);
    }
}

TEST_F(BuildingTest, EveryPieceLaidPlaysTheBuildSound) {
    Ready();
    Carry(2);
    stand->held = Held::Stair;
    // Thirty frames are about half a second, ample for two pieces with a cool-down of 0.065 s. The
    // third sound must stay silent because there is no third brick.
    Step(30);
    std::vector<std::string> heard = game->Heard();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Sounds/build0"), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Sounds/build1"), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Sounds/build2"), 0);
}

}  // namespace
}  // namespace qb::test
