// Scenario steps and expectations played on a small fixture scene: what no reflected field holds
// (the clip playing, animator parameters, a sprite's path, addresses opened, ad requests), objects
// moved by a step, and a state remembered and compared.
#include "bot/scenario.h"

#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/anim/clip_player.h"
#include "support/harness.h"

namespace qb {
namespace {

// Icon starts inactive, so the reads on it also show that expectations reach objects that are
// switched off.
constexpr const char* SCENE = R"({"objects": [
  {"name": "Panel", "components": [{"type": "ClipPlayer", "clips": ["Clips/Test/Pop"]}], "children": [
    {"name": "Icon", "active": false, "components": [{"type": "Image", "sprite": "UI/SoundOff", "fillAmount": 0.25}]}]},
  {"name": "Body", "components": [{"type": "Animator"}]}]})";

class ScenarioSteps : public testing::Test {
protected:
    // The clip is added before the scene whose ClipPlayer names it. Its scale stays at 1 from
    // start to end, so playing it changes nothing but which clip is playing.
    void SetUp() override {
        h.AddResource(
            "Clips/Test/Pop.json",
            R"({"length": 0.5, "curves": [{"property": "scale", "keys": [[0, [1, 1, 1]], [0.5, [1, 1, 1]]]}]})");
        h.LoadSceneJson(SCENE);
        // Leaves exactly one request on record, which the expectations about ads count on.
        ads.LoadBanner();
    }

    /// Plays the lines after the scene is set up; the failure line, empty when every step held.
    std::string Play(const std::string& lines, const std::function<void(long long)>& onFrame = {}) {
        Scenario scenario;
        std::string error;
        // The prefix keeps a script that does not parse apart from a step that failed; both come
        // back as text.
        if (!ParseScenario(lines, "test.scenario", scenario, error)) return "malformed: " + error;
        // The runner is new for each call, but the scene and the observed ads belong to the
        // fixture, so what one call changes is still there for the next.
        ScenarioRunner runner(h.GetEngine(), h.Driver(), &observed);
        std::string failure;
        return runner.Run(scenario, failure, onFrame) ? "" : failure;
    }

    // Members are built in this order, and it matters: the ads need the harness's engine, and the
    // observed services point at the ads. The null in front of them leaves analytics unrecorded,
    // which one of the failing cases below relies on.
    test::Harness h;
    ObservedAds ads{h.GetEngine()};
    ObservedServices observed{nullptr, &ads};
};

TEST_F(ScenarioSteps, ReadWhatNoFieldHolds) {
    // The clip lasts half a second, so it is still playing at the first expectation and over after
    // the one-second wait, when the name reads as empty. A parameter that was never set reads as
    // 0.
    h.Find("Panel").GetComponent<ClipPlayer>()->Play("Pop");
    h.Find("Body").GetComponent<Animator>()->SetInteger("state", 3);
    h.GetEngine().GetDevice().OpenURL("https://example.com/a");
    EXPECT_EQ(Play("expect Panel:ClipPlayer.playing == \"Pop\"\n"
                   "expect Body:Animator.state == 3\n"
                   "expect Body:Animator.neverSet == 0\n"
                   "# an inactive object is read as well\n"
                   "expect Panel/Icon:Image.sprite == \"UI/SoundOff\"\n"
                   "expect Panel/Icon:Image.fillAmount == 0.25\n"
                   "expect opened \"https://example.com/a\"\n"
                   "expect no opened \"https://example.com/b\"\n"
                   "expect ad \"LoadBanner\"\n"
                   "expect no ad \"ShowInterstitial\"\n"
                   "wait 1s\n"
                   "expect Panel:ClipPlayer.playing == \"\"\n"),
              "");
}

TEST_F(ScenarioSteps, PlaceMovesAnObjectAlongTheAxesNamed) {
    // Axes that are not named keep their value: y is still 0 after x and z are placed.
    EXPECT_EQ(Play("place Body x 1 z 2.5\n"
                   "expect Body:Transform.x == 1\n"
                   "expect Body:Transform.y == 0\n"
                   "expect Body:Transform.z == 2.5\n"
                   "place Panel/Icon y -3\n"
                   "expect Panel/Icon:Transform.y == -3\n"),
              "");
    EXPECT_EQ(Play("place Nowhere x 1\n"), "test.scenario:1: no object Nowhere");
}

TEST_F(ScenarioSteps, UnchangedComparesWithWhatWasRemembered) {
    // Passing here shows that frames going by do not count as a change.
    EXPECT_EQ(Play("remember\nwait 3 frames\nexpect unchanged\n"), "");
    // A request between the two is a change, named with both values.
    auto request = [this](long long frame) {
        // Frame 2 falls inside the three-frame wait, after the state was remembered and before it
        // is compared.
        if (frame == 2) ads.LoadInterstitial();
    };
    EXPECT_EQ(Play("remember\nwait 3 frames\nexpect unchanged\n", request),
              "test.scenario:3: expected ads unchanged ([\"LoadBanner\"]), got "
              "[\"LoadBanner\",\"LoadInterstitial\"]");
}

TEST_F(ScenarioSteps, AFalseExpectationFailsAtItsLineNamingWhatItGot) {
    h.GetEngine().GetDevice().OpenURL("https://example.com/a");
    // Each failure is the text after the file and line number. It holds both the expectation and
    // the value found, so a reader need not run the scenario again.
    struct Case {
        const char* line;
        const char* failure;
    } cases[] = {
        {"expect active Nowhere", "no object Nowhere"},
        {"expect active Panel/Icon", "expected active Panel/Icon, got inactive"},
        {"expect Panel:ClipPlayer.playing == \"Pop\"", "expected Panel:ClipPlayer.playing == \"Pop\", got "},
        {"expect Body:Animator.state == 3", "expected Body:Animator.state == 3, got 0"},
        {"expect Panel/Icon:Image.sprite == \"UI/SoundOn\"",
         "expected Panel/Icon:Image.sprite == \"UI/SoundOn\", got UI/SoundOff"},
        {"expect Panel/Icon:Image.fillAmount > 0.5", "expected Panel/Icon:Image.fillAmount > 0.5, got 0.25"},
        {"expect opened \"https://example.com/b\"",
         "expected opened \"https://example.com/b\", got https://example.com/a"},
        {"expect no opened \"https://example.com/a\"",
         "expected no opened \"https://example.com/a\", got https://example.com/a"},
        {"expect ad \"ShowInterstitial\"", "expected ad \"ShowInterstitial\", got LoadBanner"},
        {"expect no ad \"LoadBanner\"", "expected no ad \"LoadBanner\", got LoadBanner"},
        {"expect analytics \"level_start\"", "no analytics recorded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(
            Play(std::string("expect Body:Animator.state == 0\n") + c.line + "\nexpect active Nowhere\n"),
            std::string("test.scenario:2: ") + c.failure);
    }
}

}  // namespace
}  // namespace qb
