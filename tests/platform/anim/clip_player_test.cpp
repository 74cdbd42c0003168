#include <gtest/gtest.h>

#include <fstream>

#include "platform/anim/animator.h"
#include "platform/anim/clip_player.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/harness.h"

namespace qb {
namespace {

// Quarter-second frames keep every clip time exact.
constexpr float FRAME = 0.25f;

// Uses EXPECT rather than ASSERT because a gtest ASSERT cannot be used in a function that returns
// a value. A clip that fails to parse therefore marks the test failed with the parser's message,
// and null still goes back to the caller.
std::shared_ptr<const Clip> MakeClip(const std::string& name, const std::string& json) {
    std::string error;
    auto clip = Clip::Parse(json, name, &error);
    EXPECT_NE(clip, nullptr) << error;
    return clip;
}

/// One second from y 0 to y 100.
std::shared_ptr<const Clip> Rise(const std::string& name = "Rise", const std::string& wrap = "once") {
    // The wrap text is spliced into the JSON unescaped, so it must be one of the plain wrap words.
    // The name is not part of the JSON; it is handed to the parser separately and is what Play,
    // Stop and Speed look up.
    return MakeClip(name, R"({"wrap": ")" + wrap +
                              R"(", "curves": [{"property": "position.y", "keys": [[0, 0], [1, 100]]}]})");
}

// Panel starts at x 7 and z 3 so that a curve on y alone can be shown to leave the other two
// channels untouched. Label starts inactive, with a child of its own, to test curves that aim at
// or below an object that is off.
class ClipPlayerTest : public ::testing::Test {
protected:
    // The body runs after both members are initialised, so the harness is ready and the null in
    // player is overwritten here. The pointer does not own the component; it belongs to the scene
    // that the harness loaded.
    ClipPlayerTest() {
        h.Driver().SetFrameTime(FRAME);
        h.LoadSceneJson(
            R"({"objects": [{"name": "Panel", "position": [7, 0, 3], "components": [{"type": "ClipPlayer"}],
            "children": [
                {"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
                {"name": "Label", "active": false, "components": [{"type": "Text"}],
                 "children": [{"name": "Deeper"}]}]}]})");
        player = h.Find("Panel").GetComponent<ClipPlayer>();
    }
    float Y() { return h.Find("Panel").GetTransform().LocalPosition().y; }

    test::Harness h;
    ClipPlayer* player = nullptr;
};

// Each row gives the height and playing state after a number of frames, on a clip that rises 100
// in one second.
TEST_F(ClipPlayerTest, WrapModesAndSpeedsOverFrames) {
    struct Case {
        const char* wrap;
        float speed;
        int frames;
        float y;
        bool playing;
    };
    // The clip time is frames * 0.25 * speed, then the wrap mode decides. Loop at speed 1 for 5
    // frames reaches 1.25 s, wraps to 0.25 s and gives 25; at speed -1 it reaches -1.25 s, wraps
    // to 0.75 s and gives 75. Exactly 1 s of a loop is already the start again, so y is 0. Once
    // stops at the end it reaches, while hold stays at 100 and still counts as playing. Speed 0
    // never reaches an end, so it goes on playing at 0.
    const Case cases[] = {
        {"once", 1, 0, 0, true},     {"once", 1, 2, 50, true},   {"once", 1, 4, 100, false},
        {"once", 1, 7, 100, false},  {"once", 2, 1, 50, true},   {"once", 2, 2, 100, false},
        {"once", 0.5f, 2, 25, true}, {"once", -1, 0, 100, true}, {"once", -1, 2, 50, true},
        {"once", -1, 4, 0, false},   {"loop", 1, 2, 50, true},   {"loop", 1, 4, 0, true},
        {"loop", 1, 5, 25, true},    {"loop", 2, 3, 50, true},   {"loop", -1, 5, 75, true},
        {"hold", 1, 4, 100, true},   {"hold", 1, 9, 100, true},  {"once", 0, 3, 0, true},
    };
    for (const Case& c : cases) {
        std::string what = std::string(c.wrap) + " at speed " + std::to_string(c.speed) + " after " +
                           std::to_string(c.frames) + " frames";
        // Every pass adds a clip under the same name. The expectations hold only if the newest one
        // takes over that name, because the wrap mode differs between rows.
        player->AddClip(Rise("Rise", c.wrap));
        // Set before Play, since the sign of the speed decides where the clip starts: the row with
        // speed -1 and 0 frames expects y 100 straight away.
        player->SetSpeed("Rise", c.speed);
        EXPECT_EQ(player->Speed("Rise"), c.speed);
        ASSERT_TRUE(player->Play("Rise"));
        h.Step(c.frames);
        EXPECT_FLOAT_EQ(Y(), c.y) << what;
        EXPECT_EQ(player->IsPlaying(), c.playing) << what;
        EXPECT_EQ(player->IsPlaying("Rise"), c.playing) << what;
        // Loop, hold and speed 0 rows are still playing at this point, so each pass is ended by
        // hand before the next one begins.
        player->Stop();
    }
}

// Stopping at 0.5 s leaves y at 50, and the two further frames must not move it.
TEST_F(ClipPlayerTest, StopKeepsThePoseAndTimeScaleZeroHoldsTheClip) {
    player->AddClip(Rise());
    player->Play("Rise");
    h.Step(2);
    player->Stop();
    EXPECT_FALSE(player->IsPlaying());
    h.Step(2);
    EXPECT_FLOAT_EQ(Y(), 50) << "stopped where it was";

    player->Play("Rise");
    EXPECT_FLOAT_EQ(Y(), 0) << "playing again starts from the beginning, at once";
    h.Step();
    // The time scale is static state rather than a setting of this player, so it is put back to 1
    // below before play goes on.
    Time::SetTimeScale(0);
    h.Step(10);
    EXPECT_FLOAT_EQ(Y(), 25) << "no game time, no progress";
    EXPECT_TRUE(player->IsPlaying());
    Time::SetTimeScale(1);
    h.Step();
    EXPECT_FLOAT_EQ(Y(), 50);
    // One frame before the pause and one after it make 0.5 s; the ten frames at scale 0 add
    // nothing to the play time.
    EXPECT_FLOAT_EQ(player->PlayTime(), 0.5f);

    player->Stop("Other");
    EXPECT_TRUE(player->IsPlaying()) << "stopping a clip that is not playing changes nothing";
    player->Stop("Rise");
    EXPECT_FALSE(player->IsPlaying());
}

// With no default named, Play without an argument picks the clip added first.
TEST_F(ClipPlayerTest, OneClipPlaysAtATimeAndTheDefaultIsTheFirstUnlessNamed) {
    player->AddClip(Rise("Rise"));
    player->AddClip(
        MakeClip("Grow", R"({"curves": [{"property": "scale", "keys": [[0, [1, 1, 1]], [1, [3, 3, 3]]]}]})"));
    EXPECT_EQ(player->ClipNames(), (std::vector<std::string>{"Rise", "Grow"}));

    ASSERT_TRUE(player->Play());
    EXPECT_EQ(player->PlayingClip(), "Rise");
    h.Step(2);
    // Grow has no position curve, so y stays at the 50 that Rise reached, while the scale goes
    // halfway from 1 to 3 and reads 2 after two frames.
    ASSERT_TRUE(player->Play("Grow"));
    EXPECT_FALSE(player->IsPlaying("Rise"));
    h.Step(2);
    EXPECT_FLOAT_EQ(Y(), 50) << "the stopped clip leaves its pose";
    EXPECT_FLOAT_EQ(h.Find("Panel").GetTransform().LocalScale().x, 2);

    player->defaultClip = "Grow";
    player->Play();
    EXPECT_EQ(player->PlayingClip(), "Grow");

    // Capturing starts only here, so the count below covers the two refused plays. Asking for the
    // speed of an unknown clip gives 0 and must not add a line.
    test::LogCapture log;
    EXPECT_FALSE(player->Play("Missing"));
    EXPECT_EQ(player->PlayingClip(), "Grow") << "a failed play changes nothing";
    EXPECT_EQ(player->Speed("Missing"), 0.0f);
    player->defaultClip = "Nope";
    EXPECT_FALSE(player->Play());
    EXPECT_EQ(log.Lines().size(), 2u) << "each failed play is logged";
}

// Values are checked at 0.5 s, the middle of the one-second curves: the scale curve from 1 to 2
// gives 1.5, and scale.x on Deeper from 1 to 5 gives 3.
TEST_F(ClipPlayerTest, CurvesReachEveryPropertyOnTheObjectAndBelowIt) {
    // The last two curves have nothing to drive: one path names no object in the scene, and the
    // other asks for a fill on Label, which carries a Text and no Image. The clip must still play
    // and apply the rest.
    player->AddClip(MakeClip("Show", R"({"curves": [
        {"property": "position.y", "keys": [[0, 0], [1, 100]]},
        {"property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]]]},
        {"property": "scale", "keys": [[0, [1, 1, 1]], [1, [2, 2, 2]]]},
        {"path": "Icon", "property": "color", "keys": [[0, [1, 1, 1, 0]], [1, [1, 0, 0, 1]]]},
        {"path": "Icon", "property": "fill", "keys": [[0, 0], [1, 1]]},
        {"path": "Icon", "property": "anchoredPosition", "keys": [[0, [0, 0]], [1, [100, -100]]]},
        {"path": "Label", "property": "active", "keys": [[0, false], [0.5, true]]},
        {"path": "Label", "property": "color.a", "keys": [[0, 0], [1, 1]]},
        {"path": "Label/Deeper", "property": "scale.x", "keys": [[0, 1], [1, 5]]},
        {"path": "Nowhere/At/All", "property": "position", "keys": [[0, [9, 9, 9]]]},
        {"path": "Label", "property": "fill", "keys": [[0, 0.5]]}]})"));
    GameObject& icon = h.Find("Panel/Icon");
    // Label is still inactive here, so it is reached by its child index; the path lookup further
    // down comes after the clip has switched it on.
    GameObject& label = h.Find("Panel").GetTransform().GetChild(1).GetGameObject();
    ASSERT_TRUE(player->Play("Show"));
    h.Step();
    EXPECT_FALSE(label.ActiveSelf()) << "activation steps: still off at 0.25 s";
    h.Step();  // 0.5 s
    Transform& t = h.Find("Panel").GetTransform();
    EXPECT_EQ(t.LocalPosition(), (Vec3{7, 50, 3})) << "a channel curve leaves the other channels alone";
    EXPECT_NEAR(t.LocalEulerAngles().y, 45, 1e-3);
    EXPECT_EQ(t.LocalScale(), (Vec3{1.5f, 1.5f, 1.5f}));
    EXPECT_EQ(icon.GetComponent<Image>()->color, (Color{1, 0.5f, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(icon.GetComponent<Image>()->fillAmount, 0.5f);
    EXPECT_EQ(icon.GetComponent<RectTransform>()->anchoredPosition, (Vec2{50, -50}));
    EXPECT_TRUE(label.ActiveSelf()) << "switched on at 0.5 s";
    EXPECT_EQ(label.GetComponent<Text>()->color, (Color{1, 1, 1, 0.5f})) << "colour curves reach texts too";
    EXPECT_FLOAT_EQ(h.Find("Panel/Label/Deeper").GetTransform().LocalScale().x, 3)
        << "found below an object that was off";
}

// The clip turns off the very object that carries its player. In that same frame, at 0.5 s, the
// position curve listed after the activation curve is still applied, which is why y ends at 50
// rather than 25.
TEST_F(ClipPlayerTest, SwitchingItsOwnObjectOffStopsTheClip) {
    player->AddClip(MakeClip("Hide", R"({"curves": [{"property": "active", "keys": [[0, true], [0.5, false]]},
                                                     {"property": "position.y", "keys": [[0, 0], [1, 100]]}]})"));
    // This has its effect when the panel is switched on again at the end; the first run is started
    // by hand.
    player->playAutomatically = true;
    player->Play("Hide");
    h.Step(2);
    GameObject& panel = *h.GetEngine().RootObjects().front();
    EXPECT_FALSE(panel.ActiveSelf());
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FLOAT_EQ(panel.GetTransform().LocalPosition().y, 50);
    h.Step(4);
    EXPECT_FLOAT_EQ(panel.GetTransform().LocalPosition().y, 50) << "nothing plays on an inactive object";
    EXPECT_FALSE(player->Play("Hide")) << "an inactive player cannot play";

    panel.SetActive(true);  // playAutomatically: the default clip starts again
    EXPECT_TRUE(player->IsPlaying("Hide"));
    EXPECT_FLOAT_EQ(panel.GetTransform().LocalPosition().y, 0);
}

// Plays a player in its own Update, in frame 2.
struct Starter : Component {
    Ref<ClipPlayer> target;
    // Makes the reference settable from scene JSON, where the target is given by object name.
    static void Reflect(TypeBuilder<Starter>& t) { t.Field("target", &Starter::target); }
    void Update() override {
        // The exact frame number makes this play once; a wider test would restart the clip in
        // later frames and hold it at 0.
        if (Time::FrameCount() == 2) target->Play("Rise");
    }
};

// One starter is listed before its player and the other after it, so both relative orders are
// covered. In either case y must be 0 at the end of frame 2, where the play happens, and 25 one
// frame later.
TEST(ClipPlayerOrderTest, AClipPlayedInAnUpdateStartsAdvancingNextFrameWhateverTheOrder) {
    // The type has to be registered before the scene that names it is loaded.
    ComponentRegistry::Global().Register<Starter>("TestStarter");
    test::Harness h;
    h.Driver().SetFrameTime(FRAME);
    h.LoadSceneJson(R"({"objects": [
        {"name": "Early", "components": [{"type": "TestStarter", "target": "A"}]},
        {"name": "A", "components": [{"type": "ClipPlayer"}]},
        {"name": "B", "components": [{"type": "ClipPlayer"}]},
        {"name": "Late", "components": [{"type": "TestStarter", "target": "B"}]}]})");
    // The clips must be in place before frame 2, or the starters would ask for a name the players
    // do not know.
    for (const char* name : {"A", "B"}) h.Find(name).GetComponent<ClipPlayer>()->AddClip(Rise());
    h.Step(2);
    EXPECT_FLOAT_EQ(h.Find("A").GetTransform().LocalPosition().y, 0);
    EXPECT_FLOAT_EQ(h.Find("B").GetTransform().LocalPosition().y, 0);
    h.Step();
    EXPECT_FLOAT_EQ(h.Find("A").GetTransform().LocalPosition().y, 25);
    EXPECT_FLOAT_EQ(h.Find("B").GetTransform().LocalPosition().y, 25);
}

TEST(ClipPlayerSceneTest, ClipsComeFromTheSceneByResourcePathWithTheirSpeeds) {
    test::TempDir resources;
    std::filesystem::create_directories(resources.Path() / "Clips/Test");
    std::ofstream(resources.Path() / "Clips/Test/Rise.json")
        << R"({"curves": [{"property": "position.y", "keys": [[0, 0], [1, 100]]}]})";
    std::ofstream(resources.Path() / "Clips/Test/Blink.json")
        << R"({"wrap": "loop", "curves": [{"path": "Dot", "property": "active", "keys": [[0, true], [0.5, false]]}], "length": 1})";
    test::HarnessOptions o;
    o.resourceDir = resources.Path();
    test::Harness h(o);
    h.Driver().SetFrameTime(FRAME);
    {
        // A clip that is not there refuses the scene that lists it, with the player named.
        test::LogCapture log;
        std::ofstream(resources.Path() / "Missing.json") << R"({"objects": [
            {"name": "Runner", "components": [{"type": "ClipPlayer", "clips": ["Clips/Test/Rise", "Clips/Test/Missing"]}]}]})";
        std::string error;
        EXPECT_FALSE(h.GetEngine().LoadSceneFile(resources.Path() / "Missing.json", "Missing", &error));
        EXPECT_NE(error.find("Missing.json: Runner: ClipPlayer: no clip at 'Clips/Test/Missing'"),
                  std::string::npos)
            << error;
        EXPECT_EQ(log.Errors().size(), 1u);
    }
    h.LoadSceneJson(R"({"objects": [
        {"name": "Runner", "components": [{"type": "ClipPlayer", "clips": ["Clips/Test/Rise", "Clips/Test/Blink"],
                                           "speeds": [2, 0.5]}]},
        {"name": "Lamp", "components": [{"type": "ClipPlayer", "clips": ["Clips/Test/Blink"], "playAutomatically": true}],
         "children": [{"name": "Dot"}]}]})");

    ClipPlayer& runner = *h.Find("Runner").GetComponent<ClipPlayer>();
    EXPECT_EQ(runner.ClipNames(), (std::vector<std::string>{"Rise", "Blink"}));
    EXPECT_EQ(runner.Speed("Rise"), 2.0f);
    EXPECT_EQ(runner.Speed("Blink"), 0.5f) << "speeds follow the entries of clips";
    EXPECT_FALSE(runner.IsPlaying()) << "no automatic play unless asked";
    runner.Play();
    h.Step();
    EXPECT_FLOAT_EQ(h.Find("Runner").GetTransform().LocalPosition().y, 50);

    ClipPlayer& lamp = *h.Find("Lamp").GetComponent<ClipPlayer>();
    EXPECT_TRUE(lamp.IsPlaying("Blink"));
    GameObject& dot = h.Find("Lamp").GetTransform().GetChild(0).GetGameObject();
    std::vector<bool> shown;
    for (int i = 0; i < 6; ++i) {
        shown.push_back(dot.ActiveSelf());
        h.Step();
    }
    // From 0.25 s (the frame above) on: off from 0.5 s, on again as the loop wraps at 1 s.
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false, true, true, false})) << "a looping blink";

    GameObject& copy = Instantiate(h.Find("Lamp"));
    EXPECT_EQ(copy.GetComponent<ClipPlayer>()->ClipNames(), (std::vector<std::string>{"Blink"}))
        << "a copy keeps its clips";
}

// Parameters are kept by name: the later write to one replaces the earlier value and leaves the
// others alone.
TEST(AnimatorTest, IntegerParametersAndASwappableAvatar) {
    test::Harness h;
    h.LoadSceneJson(R"({"objects": [{"name": "Runner", "components": [
        {"type": "Animator", "avatar": "Avatars/Stickman0", "controller": "Anim/Runner"}]}]})");
    Animator& a = *h.Find("Runner").GetComponent<Animator>();
    EXPECT_EQ(a.avatar, "Avatars/Stickman0");
    EXPECT_EQ(a.controller, "Anim/Runner");
    EXPECT_EQ(a.GetInteger("state"), 0) << "a parameter never set reads 0";
    a.SetInteger("state", 5);
    a.SetInteger("other", -2);
    a.SetInteger("state", 3);
    EXPECT_EQ(a.GetInteger("state"), 3);
    EXPECT_EQ(a.GetInteger("other"), -2);
    EXPECT_EQ(a.GetInteger("State"), 0) << "names are case-sensitive";
    a.avatar = "Avatars/Stickman4";
    // Copied after the avatar and the parameter were changed, so the copy must carry the live
    // values and not those the scene was loaded with.
    GameObject& copy = Instantiate(h.Find("Runner"));
    EXPECT_EQ(copy.GetComponent<Animator>()->avatar, "Avatars/Stickman4");
    EXPECT_EQ(copy.GetComponent<Animator>()->GetInteger("state"), 3);
}

}  // namespace
}  // namespace qb
