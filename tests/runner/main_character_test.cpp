// The runner's own frame: the pull while paused, the first frame, build input from keys and touches,
// progress, the camera follow, animation states, the delayed celebration and the decoration switch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/render/particle_system.h"
#include "platform/ui/event_system.h"
#include "runner/runner_fixture.h"

namespace qb::test {
namespace {

// Drives a real level scene frame by frame and checks what the runner's update does to its
// position, its pull, the progress bar, the build buttons, the camera and the animation state.
// RunnerTest cases use the default game, while the plain TEST cases build a RunnerGame themselves
// to choose the course, operating system or process width. OpenLevel leaves the level paused; Play
// also taps to start and steps into the run. The helpers read the HUD singleton, so a level must
// be open before they are called. Expected movements are worked out for frames of DT seconds.
constexpr float DT = 1.0f / 60.0f;

/// Nothing under the runner: it falls freely, and the finish line is 100 ahead.
nlohmann::json NoGround() {
    return nlohmann::json::array({CourseBox("FinishLine", {0, 0.5f, 100}, {3, 1, 0.2f}, true)});
}

HUD& Hud() {
    return *HUD::Instance();
}
Image& ButtonImage(const char* name) {
    return *Hud().buttonDict.at(name)->GetComponent<Image>();
}
// The button has two looks, floors[1] pressed and floors[0] released. Tests call FloorPressed() to
// put up the pressed look as a mark, then see whether a frame took it down: a mark that survives
// means the buttons were not reset.
bool FloorShowsPressed() {
    return ButtonImage("FloorButton").GetSprite() == Hud().floors[1];
}
bool FloorShowsReleased() {
    return ButtonImage("FloorButton").GetSprite() == Hud().floors[0];
}
// Reads the raw fill amount, which may lie outside 0 to 1: the test with the line behind the
// runner expects a negative value here.
float ProgressShown() {
    return Hud().progress->GetComponent<Image>()->fillAmount;
}
// Entry 0 of the animators is the runner's own. The numbers are those of the state table further
// down, such as 1 for Run and 3 for Celebration.
int RunnerState(MainCharacter& r) {
    return r.animators[0]->GetInteger("state");
}

TEST_F(RunnerTest, SetUpTakesItsPartsAndMeasuresFromTheStart) {
    MainCharacter& runner = OpenLevel();
    EXPECT_EQ(runner.controller.Get(), Character().GetComponent<CharacterController>());
    EXPECT_EQ(runner.rigidBody.Get(), Character().GetComponent<Rigidbody>());
    ASSERT_TRUE(runner.parent);
    EXPECT_EQ(runner.parent->Name(), "Runner");
    // The rig stands at (0, 4.5, -5.5), the runner at the origin, the finish line at (0, 0.5, 160).
    EXPECT_EQ(runner.cameraOffset, (Vec3{0, -4.5f, 5.5f}));
    // The distance is measured in all three dimensions: the line's centre is 0.5 above the runner,
    // which adds 0.25 to 160 squared.
    EXPECT_FLOAT_EQ(runner.distanceFromStart, std::sqrt(0.25f + 160 * 160));
}

// --- While paused and on the first frame ---------------------------------------------------------

TEST(RunnerPaused, SinksByItsPullScaledByWalkSpeedAndDoesNothingElse) {
    // The fall per second is gravity times walkSpeed, so -1.25 * 3 gives -3.75. With a walkSpeed
    // of 0 even a pull of -20 moves nothing.
    struct Case {
        float gravity, walkSpeed, fallPerSecond;
    } cases[] = {{-1.25f, 3, -3.75f}, {-2, 3, -6}, {-1.25f, 1, -1.25f}, {-1.25f, 0, 0}, {-20, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gravity " << c.gravity << " walkSpeed " << c.walkSpeed);
        RunnerGame game(NoGround());
        MainCharacter& runner = game.OpenLevel();
        ASSERT_TRUE(game.Gm().gamePaused);
        runner.gravity = c.gravity;
        runner.walkSpeed = c.walkSpeed;
        // A mark: at the start the distance equals distanceFromStart, so a frame that reported
        // progress would put the bar near 0 instead.
        Hud().UpdateProgress(0.5f);
        const Vec3 start = game.Position();
        const Vec3 camera = runner.cam->GetTransform().Position();

        // Sixty frames make one second, so the change in height can be compared with the speed
        // directly.
        game.h.Step(60);

        const Vec3 end = game.Position();
        EXPECT_NEAR(end.y - start.y, c.fallPerSecond, 1e-4f);
        EXPECT_EQ(end.x, start.x);
        EXPECT_EQ(end.z, start.z);
        EXPECT_EQ(ProgressShown(), 0.5f);
        EXPECT_EQ(runner.cam->GetTransform().Position(), camera);
        // The flag must outlast the pause, because the first unpaused frame uses it to start the
        // run animation.
        EXPECT_TRUE(runner.once);
    }
}

TEST(RunnerStart, FirstUnpausedFrameStartsTheRunAnimationButMovesNothingAndReadsNoInput) {
    // A desktop system resets the build buttons on every frame it reads input without a key held.
    RunnerGame game(FlatCourse(), {.operatingSystem = "Windows 10"});
    MainCharacter& runner = game.OpenLevel();
    game.h.Step(10);  // settled on the ground
    // The pressed look is the mark here: on this system a frame that read input would release it,
    // as the second frame does.
    Hud().FloorPressed();
    const Vec3 before = game.Position();

    game.Gm().gamePaused = false;  // what the tap to play does, without the tap's own button reset
    game.h.Step();

    EXPECT_FALSE(runner.once);
    EXPECT_EQ(RunnerState(runner), 1);
    EXPECT_EQ(game.Position(), before);
    // After this frame y is -0.5, while the next one writes the pull of -1.25. The difference
    // shows that the normal movement step has not run yet.
    EXPECT_EQ(runner.moveDirection, (Vec3{0, -0.5f, 1}));
    EXPECT_TRUE(FloorShowsPressed());

    game.h.Step();
    // One frame at the walk speed of 3 covers 3 / 60 = 0.05.
    EXPECT_NEAR(game.Position().z - before.z, 3 * DT, 1e-4f);
    EXPECT_EQ(runner.moveDirection, (Vec3{0, -1.25f, 1}));
    EXPECT_TRUE(FloorShowsReleased());
}

TEST_F(RunnerTest, RunsAlongItsForwardVectorWithoutRenormalisingAndStopsWhileKnockedBack) {
    MainCharacter& runner = Play();
    // Heading a little to the right: forward is (sin, 0, cos), kept as it is.
    Character().GetTransform().SetEulerAngles({0, 30, 0});
    runner.walkSpeed = 6;
    const Vec3 before = Position();
    h.Step();
    const Vec3 step = Position() - before;
    // At 30 degrees forward is (0.5, 0, 0.866), so a frame at speed 6 moves 0.05 in x and 0.0866
    // in z. Normalising the vector after the pull of -1.25 joins it would divide both by about 1.6
    // and slow the run.
    EXPECT_NEAR(step.x, 0.5f * 6 * DT, 1e-4f);
    EXPECT_NEAR(step.z, std::cos(30 * 3.14159265f / 180) * 6 * DT, 1e-4f);
    EXPECT_NEAR(runner.moveDirection.x, 0.5f, 1e-5f);
    EXPECT_EQ(runner.moveDirection.y, runner.gravity);

    runner.hit = true;
    // Only x and z are held to their old values during the knock-back; nothing is claimed about
    // the height.
    const Vec3 held = Position();
    h.Step(30);
    EXPECT_EQ(Position().x, held.x);
    EXPECT_EQ(Position().z, held.z);
}

TEST(RunnerKeys, AreStillReadDuringAKnockBack) {
    RunnerGame game(FlatCourse(), {.operatingSystem = "Windows 10"});
    MainCharacter& runner = game.Play();
    // The knock-back stops the movement but not the input: with no key held the frame still resets
    // the buttons.
    runner.hit = true;
    Hud().FloorPressed();
    game.h.Step();
    EXPECT_TRUE(FloorShowsReleased());
}

// --- Build input -----------------------------------------------------------------------------------

TEST(RunnerKeys, OnlyAWindowsSystemResetsTheButtonsOnAFrameWithoutTouchOrKey) {
    // The match is a case-sensitive search for a part of the name: "Microsoft Windows 11" counts
    // although the word is not at its start, and "windows 10" does not.
    struct Case {
        const char* system;
        bool resets;
    } cases[] = {{"Windows 10", true},  {"Microsoft Windows 11", true}, {"Android OS 13", false},
                 {"windows 10", false}, {"Mac OS X 14.1", false},       {"iOS 17", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        RunnerGame game(FlatCourse(), {.operatingSystem = c.system});
        game.Play();
        Hud().FloorPressed();
        game.h.Step();
        EXPECT_EQ(FloorShowsReleased(), c.resets);
        // Checked beside the line above so that a third look, neither pressed nor released, would
        // not pass.
        EXPECT_EQ(FloorShowsPressed(), !c.resets);
    }
}

TEST(RunnerKeys, AHeldBuildOrHitKeyActsInsteadOfTheReset) {
    for (const char* key : {"q", "e", "w", "r"}) {
        SCOPED_TRACE(key);
        RunnerGame game(FlatCourse(), {.operatingSystem = "Windows 10"});
        game.Play();
        game.h.PressKey(key);
        game.h.Step();
        // The mark is set after the frame that first sees the key, so the five frames that follow
        // test a key being held rather than the moment of the press.
        Hud().FloorPressed();
        game.h.Step(5);
        EXPECT_TRUE(FloorShowsPressed());
        game.h.ReleaseKey(key);
        // One frame without the key is enough for the reset to come back.
        game.h.Step();
        EXPECT_TRUE(FloorShowsReleased());
    }
    // A key that builds nothing is no key.
    RunnerGame game(FlatCourse(), {.operatingSystem = "Windows 10"});
    game.Play();
    game.h.PressKey("a");
    Hud().FloorPressed();
    game.h.Step();
    EXPECT_TRUE(FloorShowsReleased());
}

TEST_F(RunnerTest, AHeldTouchBuildsByTheSelectedElementsNameElseResetsTheButtons) {
    struct Case {
        const char* element;
        bool resets;
    } cases[] = {
        {"FloorButton", false}, {"StairButton", false}, {"LadderButton", false}, {"RepeatButton", true}};
    Play();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        PressElement(h, c.element);
        ASSERT_EQ(EventSystem::CurrentSelected(), GameObject::Find(c.element));
        // The mark is set anew for each frame, which shows that the touch is acted on for as long
        // as it is held and not just when it lands.
        for (int frame = 0; frame < 3; ++frame) {
            Hud().FloorPressed();
            h.Step();
            EXPECT_EQ(FloorShowsReleased(), c.resets) << "frame " << frame;
        }
        // Off the element before lifting, so that nothing is clicked.
        MoveFinger(h, {540, 1200});
        ReleaseFinger(h);
        EXPECT_TRUE(FloorShowsReleased());
    }
}

TEST(RunnerBuildInput, TheBuildWordsAreCaseSensitive) {
    // Each word in another case builds nothing and resets the buttons; as written, it builds.
    struct Case {
        const char* element;
        const char* renamed;
        bool builds;
    } cases[] = {{"FloorButton", "floorButton", false},   {"StairButton", "stairButton", false},
                 {"LadderButton", "ladderButton", false}, {"StairButton", "STAIRButton", false},
                 {"FloorButton", "FloorButton", true},    {"StairButton", "StairButton", true},
                 {"LadderButton", "LadderButton", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renamed);
        RunnerGame game;
        MainCharacter& runner = game.Play();
        for (int i = 0; i < 3; ++i) runner.AddBrick();
        ASSERT_EQ(runner.picked, 3);
        GameObject::Find(c.element)->SetName(c.renamed);
        PressElement(game.h, c.renamed);
        ASSERT_EQ(EventSystem::CurrentSelected(), GameObject::Find(c.renamed));
        Hud().FloorPressed();
        game.h.Step();
        EXPECT_EQ(runner.startedBuilding, c.builds);
        EXPECT_EQ(runner.picked < 3, c.builds) << runner.picked;
        EXPECT_TRUE(c.builds || FloorShowsReleased());
    }
}

TEST_F(RunnerTest, ATouchWhileBuildingIsBlockedChangesNothingUntilItsRelease) {
    MainCharacter& runner = Play();
    runner.canBuild = false;
    // With building allowed, a touch held on this element resets the buttons on each frame, as the
    // table above shows. A mark that lasts five frames therefore means the touch was not acted on
    // at all.
    PressElement(h, "RepeatButton");
    Hud().FloorPressed();
    h.Step(5);
    EXPECT_TRUE(FloorShowsPressed());
    MoveFinger(h, {540, 1200});
    EXPECT_TRUE(FloorShowsPressed());
    // Lifting the finger resets the buttons even while canBuild is false, so a button cannot stay
    // pressed after a blocked touch.
    ReleaseFinger(h);
    EXPECT_TRUE(FloorShowsReleased());
}

TEST_F(RunnerTest, ATouchOffTheInterfaceOrWithNothingSelectedChangesNothingUntilItsRelease) {
    Play();
    PressAt(h, {540, 1200});
    // Makes sure the point really is off the interface; over an element the frames below would
    // test another case.
    ASSERT_FALSE(EventSystem::IsPointerOverUI(0));
    Hud().FloorPressed();
    h.Step(3);
    EXPECT_TRUE(FloorShowsPressed());
    ReleaseFinger(h);
    EXPECT_TRUE(FloorShowsReleased());

    PressElement(h, "RepeatButton");
    // The finger still rests on an element that would cause a reset, but with the selection
    // cleared there is no name to go by, so the mark must stay.
    EventSystem::SetCurrentSelected(nullptr);
    Hud().FloorPressed();
    h.Step(3);
    EXPECT_TRUE(FloorShowsPressed());
}

// --- Progress ----------------------------------------------------------------------------------------

TEST(RunnerProgress, IsOneLessDistanceOverTheStartDistanceUnclamped) {
    // The line is behind: running away from it drives the bar below zero.
    RunnerGame game(nlohmann::json::array({CourseBox("Ground", {0, -0.5f, 20}, {3, 1, 60}),
                                           CourseBox("FinishLine", {0, 0.5f, -2}, {3, 1, 0.2f}, true)}));
    MainCharacter& runner = game.Play();
    EXPECT_FLOAT_EQ(runner.distanceFromStart, std::sqrt(0.25f + 4));
    // Each round is 20 frames, a third of a second, so the runner gets about 1 further away per
    // round. From a start distance of about 2.06 it ends about 5 away, and the bar at about 1 - 5
    // / 2.06 = -1.4.
    for (int second = 0; second < 3; ++second) {
        game.h.Step(20);
        const float d = Distance(game.Position(), runner.finishLine->GetTransform().Position());
        EXPECT_FLOAT_EQ(ProgressShown(), 1 - d / runner.distanceFromStart);
    }
    EXPECT_LT(ProgressShown(), -0.5f);
}

TEST_F(RunnerTest, PastTheFinishLineProgressIsOneAndThePullIsSetWhenNotBuilding) {
    // While not building, the frame sets the pull to -1.25, or to -10 with highGravity. While
    // building it leaves the pull as it finds it, whatever highGravity says.
    struct Case {
        bool startedBuilding, highGravity;
        float gravity;
    } cases[] = {{false, false, -1.25f}, {false, true, -10}, {true, false, -0.3425f}, {true, true, -0.3425f}};
    MainCharacter& runner = Play();
    // The flag is set by hand with the runner still far from the line, so a progress of 1 can only
    // come from the flag and not from the distance.
    runner.finish = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "building " << c.startedBuilding << " high " << c.highGravity);
        runner.startedBuilding = c.startedBuilding;
        runner.highGravity = c.highGravity;
        // Put back for every case, because an earlier one has overwritten it; the building cases
        // expect to find this value unchanged.
        runner.gravity = -0.3425f;
        Hud().UpdateProgress(0.25f);
        h.Step();
        EXPECT_EQ(ProgressShown(), 1.0f);
        EXPECT_EQ(runner.gravity, c.gravity);
    }
}

TEST_F(RunnerTest, ADeadRunnerSinksWithoutRunningOrReportingButTheCameraFollows) {
    MainCharacter& runner = Play();
    runner.dead = true;
    Hud().UpdateProgress(0.25f);
    const Vec3 before = Position();
    const Vec3 camera = runner.cam->GetTransform().Position();
    // Pulled back by 1 to open a gap, since a camera already on target does not move and would
    // prove nothing.
    runner.cam->GetTransform().SetPosition(camera + Vec3{0, 0, -1});
    h.Step(10);
    EXPECT_EQ(Position().z, before.z);
    EXPECT_EQ(ProgressShown(), 0.25f);
    EXPECT_GT(runner.cam->GetTransform().Position().z, camera.z - 1);
}

// --- Camera follow -------------------------------------------------------------------------------------

class CameraFollowTest : public RunnerTest {
protected:
    // The offset is the runner's position minus the camera's, so a camera on target stands at the
    // runner minus the offset. It is pinned here because the expected positions below are built
    // from it. The runner pointer belongs to the open level and must not be used after another one
    // is opened.
    void SetUp() override {
        runner = &Play();
        offset = runner->cameraOffset;
        ASSERT_EQ(offset, (Vec3{0, -4.5f, 5.5f}));
    }
    Transform& Camera() { return runner->cam->GetTransform(); }

    MainCharacter* runner = nullptr;
    Vec3 offset;
};

TEST_F(CameraFollowTest, TheHeadingPicksTheAxisTheCameraClosesOn) {
    // Phase 0 closes along z; -90 and 90 close along x, on a point 5.5 to the plus or minus side
    // of the runner. Other headings, 180 included, leave the camera where it is, height and all.
    struct Case {
        int phase;
        char axis;  // 0: not followed
        float targetSign;
    } cases[] = {{0, 'z', 0}, {-90, 'x', 1}, {90, 'x', -1}, {180, 0, 0}, {-180, 0, 0}, {45, 0, 0}};
    // Above the wanted height it drops four times as fast as it rises from below.
    for (float above : {1.0f, -1.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "phase " << c.phase << " above " << above);
            // Only the phase is set. The runner itself is not turned and goes on running along z.
            runner->phase = c.phase;
            const Vec3 me0 = Position();
            // Puts the camera off on all three axes, 2 in x, 1 in height and 3 in z, so that an
            // axis which should stay still has a gap it could wrongly close.
            Camera().SetPosition({me0.x - 2, me0.y - offset.y + above, me0.z - offset.z - 3});
            const Vec3 cam = Camera().Position();

            h.Step();

            // Read after the step, because the camera closes on where the runner stands once it
            // has moved in this frame; cam is the position from before.
            const Vec3 me = Position();
            const Vec3 now = Camera().Position();
            const float dy = me.y - (cam.y + offset.y);
            // For a camera 1 too high dy is -1 and the step is 2 * -1 / 60 * 4 = -0.133. For one 1
            // too low it is 0.033.
            const float v = 2 * dy * DT * (dy < 0 ? 4 : 1);
            if (c.axis == 0) {
                EXPECT_EQ(now, cam);
                continue;
            }
            EXPECT_FLOAT_EQ(now.y, cam.y + v);
            if (c.axis == 'z') {
                // The factor 12 * DT closes a fifth of the gap per frame: with the 0.05 just run
                // the gap is 3.05, and the camera moves 0.61.
                EXPECT_FLOAT_EQ(now.z, cam.z + 12 * (me.z - offset.z - cam.z) * DT);
                EXPECT_EQ(now.x, cam.x);
            } else {
                // For phase -90 the target is 5.5 to the plus side. The camera starts 2 to the
                // minus side, so the gap is 7.5 and the step 1.5.
                const float target = me.x + c.targetSign * offset.z;
                EXPECT_FLOAT_EQ(now.x, cam.x + 12 * (target - cam.x) * DT);
                EXPECT_EQ(now.z, cam.z);
            }
        }
    }
}

TEST_F(CameraFollowTest, OnTargetTheCameraSkipsEvenItsVerticalFollow) {
    // A walk speed of 0 stops both the run and the fall, since the pull is scaled by it too. The
    // target then stays exactly where it is between frames.
    runner->walkSpeed = 0;
    h.Step();
    const Vec3 me = Position();
    // Only z is on target; x is off by 1 and the height by 2. The whole follow depends on the gap
    // along the heading's own axis, so neither is corrected.
    Camera().SetPosition({me.x + 1, me.y - offset.y + 2, me.z - offset.z});
    const Vec3 cam = Camera().Position();
    h.Step(5);
    EXPECT_EQ(Camera().Position(), cam);

    // A gap of 0.5 in z is enough to bring the vertical follow back.
    Camera().SetPosition(cam + Vec3{0, 0, 0.5f});
    h.Step();
    EXPECT_LT(Camera().Position().y, cam.y);
}

TEST_F(CameraFollowTest, WhileTurningTheReferencePointRunsAheadAndTheCameraOnlyRisesOrFalls) {
    Transform& ref = runner->cameraRefPoint->GetTransform();
    // Detached so that the movement measured below is its own and not passed on by a parent.
    ref.SetParent(nullptr);
    Character().GetTransform().SetEulerAngles({0, 90, 0});
    runner->rotating = true;
    const Vec3 ref0 = ref.Position();
    // Leaves gaps in x and z that the normal follow would close, and a camera 1 higher than
    // before, which should sink.
    Camera().SetPosition(Camera().Position() + Vec3{3, 1, -2});
    const Vec3 cam = Camera().Position();

    h.Step();

    const Vec3 moved = ref.Position() - ref0;
    EXPECT_NEAR(moved.x, 3 * DT, 1e-5f);
    EXPECT_NEAR(moved.y, 0, 1e-6f);
    EXPECT_NEAR(moved.z, 0, 1e-5f);
    // The point was detached before the runner was turned, so it faces along x only because the
    // frame turned it to the runner's heading.
    const Vec3 forward = ref.Forward();
    EXPECT_NEAR(forward.x, 1, 1e-5f);
    const Vec3 now = Camera().Position();
    EXPECT_EQ(now.x, cam.x);
    EXPECT_EQ(now.z, cam.z);
    EXPECT_LT(now.y, cam.y);

    // Hung on the reference point, as a turn hangs it, the camera is carried along with it.
    Camera().SetParent(&ref, true);
    const Vec3 ref1 = ref.Position(), hung = Camera().Position();
    h.Step();
    const Vec3 carried = Camera().Position() - hung;
    EXPECT_NEAR(carried.x, (ref.Position() - ref1).x, 1e-5f);
    EXPECT_NEAR(carried.x, 3 * DT, 1e-5f);
    EXPECT_NEAR(carried.z, 0, 1e-5f);
}

// --- Animation states and the delayed celebration -----------------------------------------------------

TEST_F(RunnerTest, AnimationStatesByExactName) {
    // "Idle" is the one state that also reaches the second animator. Names must match exactly:
    // another case, a longer word, a trailing space or an empty name changes neither.
    struct Case {
        const char* state;
        int runner, preview;  // 7: untouched
    } cases[] = {{"Idle", 0, 0},    {"Run", 1, 7},   {"Push", 2, 7},        {"Celebration", 3, 7},
                 {"Cry", 4, 7},     {"Build", 5, 7}, {"run", 7, 7},         {"IDLE", 7, 7},
                 {"Running", 7, 7}, {"", 7, 7},      {"Celebration ", 7, 7}};
    MainCharacter& runner = OpenLevel();
    Animator& preview = h.Find("CameraRig").AddComponent<Animator>();
    // Cut to the runner's own entry first, so that the animator added next is certain to be entry
    // 1.
    runner.animators.resize(1);
    runner.animators.push_back(preview);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Both are set to 7 again for each name, so a number left by the name before cannot pass
        // as a result.
        runner.animators[0]->SetInteger("state", 7);
        preview.SetInteger("state", 7);
        runner.SetAnimationState(c.state);
        EXPECT_EQ(runner.animators[0]->GetInteger("state"), c.runner);
        EXPECT_EQ(preview.GetInteger("state"), c.preview);
    }
    // Before the rig gives the preview, only the runner's is set.
    runner.animators.resize(1);
    // The last name above left the value at 7, so the 0 read next was set by this call, with no
    // second entry in the list.
    runner.SetAnimationState("Idle");
    EXPECT_EQ(runner.animators[0]->GetInteger("state"), 0);
}

TEST_F(RunnerTest, ADelayedAnimationOfZeroActsOnTheNextFrameAndPausesTheGame) {
    MainCharacter& runner = Play();
    ParticleSystem& effect = *runner.particle->GetComponent<ParticleSystem>();
    runner.PlayAnimAfterTime("Celebration", 0);
    // The call only schedules the change: even with a delay of 0 the state, the pause and the
    // effect wait for the next frame.
    EXPECT_EQ(RunnerState(runner), 1);
    EXPECT_FALSE(Gm().gamePaused);
    EXPECT_FALSE(effect.IsPlaying());

    h.Step();
    EXPECT_EQ(RunnerState(runner), 3);
    EXPECT_TRUE(Gm().gamePaused);
    EXPECT_TRUE(effect.IsPlaying());
    const std::vector<std::string> heard = Heard();
    // Counted rather than looked up, so that a sound started twice would fail.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Sounds/Firework"), 1);

    // Paused: no more running forward.
    const float z = Position().z;
    h.Step(30);
    EXPECT_EQ(Position().z, z);
}

TEST_F(RunnerTest, ADelayedAnimationWaitsItsSecondsOfGameTime) {
    MainCharacter& runner = Play();
    runner.PlayAnimAfterTime("Cry", 0.5f);
    // Stops two frames short of the half second; the three steps further down then pass it by one,
    // which leaves room for rounding in the summed time.
    WaitSeconds(0.5 - 2 * DT);
    EXPECT_EQ(RunnerState(runner), 1);
    EXPECT_FALSE(Gm().gamePaused);
    h.Step(3);
    EXPECT_EQ(RunnerState(runner), 4);
    EXPECT_TRUE(Gm().gamePaused);
}

// --- Decoration ------------------------------------------------------------------------------------------

TEST(RunnerEnv, DecorationIsHiddenOnlyOnA32BitProcess) {
    // Trees is the object to hide, Decor holds the component that names it by scene path, and
    // Unset holds the same component with no object named.
    nlohmann::json course = FlatCourse();
    course.push_back({{"name", "Trees"}});
    course.push_back({{"name", "Decor"}, {"components", {{{"type", "Env"}, {"env", "Course/Trees"}}}}});
    course.push_back({{"name", "Unset"}, {"components", {{{"type", "Env"}}}}});
    for (bool is64Bit : {true, false}) {
        SCOPED_TRACE(is64Bit ? "64-bit" : "32-bit");
        RunnerGame game(course, {.is64Bit = is64Bit});
        game.OpenLevel();
        const Env& decor = *game.h.Find("Course/Decor").GetComponent<Env>();
        ASSERT_TRUE(decor.env);
        // The object looked at is the one env refers to, Trees, and not Decor, which carries the
        // component.
        EXPECT_EQ(decor.env->ActiveSelf(), is64Bit);
        // With nothing to hide, the component must start without trouble on both kinds of process
        // and leave its own object active.
        EXPECT_TRUE(game.h.Find("Course/Unset").ActiveSelf());
    }
}

// --- Determinism -----------------------------------------------------------------------------------------

uint64_t Mix(uint64_t hash, float value) {
    uint32_t bits;
    // Takes the exact bits of the float, so the smallest difference counts, even that between 0.0
    // and -0.0.
    std::memcpy(&bits, &value, sizeof bits);
    return (hash ^ bits) * 1099511628211ull;
}
// The components go in one after another and each step multiplies, so swapped values give another
// hash.
uint64_t Mix(uint64_t hash, Vec3 v) {
    return Mix(Mix(Mix(hash, v.x), v.y), v.z);
}

// Hashes the state after each of 300 frames, not just the last, so runs that drift apart and meet
// again still differ. The key is held from frame 100 up to frame 130 so that building is part of
// the run.
uint64_t FiveSecondsOfRunning() {
    RunnerGame game(FlatCourse(200), {.operatingSystem = "Windows 10"});
    MainCharacter& runner = game.Play();
    uint64_t hash = 14695981039346656037ull;
    for (int frame = 0; frame < 300; ++frame) {
        if (frame == 100) game.h.PressKey("q");
        if (frame == 130) game.h.ReleaseKey("q");
        game.h.Step();
        hash = Mix(hash, game.Position());
        hash = Mix(hash, runner.cam->GetTransform().Position());
        hash = Mix(hash, runner.moveDirection);
        hash = Mix(Mix(hash, runner.gravity), runner.walkSpeed);
        hash = Mix(hash, ProgressShown());
    }
    // Guards against two equal runs in which nothing happened: five seconds at speed 3 is 15, and
    // 14 leaves some slack.
    EXPECT_GT(game.Position().z, 14);
    return hash;
}

TEST(RunnerDeterminism, TheSameRunTwiceEndsInTheSameState) {
    // The two calls do not overlap: each builds its own game and destroys it before the other
    // starts, so state left behind by the first would show up as a different hash.
    EXPECT_EQ(FiveSecondsOfRunning(), FiveSecondsOfRunning());
}

}  // namespace
}  // namespace qb::test
