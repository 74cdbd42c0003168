/*
 * Drives a scripted finger over small JSON scenes and checks which button is clicked, what is
 * selected and whether a point counts as over the interface. A typical test loads Scene into a
 * Harness, builds Clicks on the loaded buttons, presses and releases, then checks the counts and
 * SelectedName. The scene must be loaded before Clicks is built, because its constructor
 * subscribes to the buttons it finds at that moment. FrameInput replaces the scripted finger where
 * a test needs raw touch phases, and ClickWatcher reads the count from inside the frame.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "support/harness.h"
#include "support/ui_driver.h"

namespace qb {
namespace {

// On a 1080 x 1920 screen one reference unit is one pixel: "Play" covers (340, 860)-(740, 1060)
// with its label over all of it, "Other" lies 400 units above it, the lower left corner is empty.
std::string Scene(const std::string& playFields = "", const std::string& extraChildren = "",
                  const std::string& extraRoots = "") {
    // The arguments are spliced in as raw JSON text, so a non-empty one has to begin with a comma.
    // playFields lands inside Play's Button object, extraChildren after Other among the canvas's
    // children, extraRoots after UI among the root objects.
    return R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [400, 200]},
                                        {"type": "Image"}, {"type": "Button")" +
           playFields + R"(}],
         "children": [{"name": "Label", "components": [{"type": "Text", "text": "PLAY"}]}]},
        {"name": "Other", "components": [{"type": "RectTransform", "anchoredPosition": [0, 400], "sizeDelta": [400, 200]},
                                         {"type": "Image"}, {"type": "Button"}]})" +
           extraChildren + "]}" + extraRoots + "]}";
}

// Screen pixels with y pointing up. PLAY is the centre of its rectangle: (340 + 740) / 2 = 540 and
// (860 + 1060) / 2 = 960; OTHER is 400 higher, at 1360.
const Vec2 PLAY{540, 960};
const Vec2 OTHER{540, 1360};
const Vec2 EMPTY{20, 20};

/// Counts clicks per button name.
struct Clicks {
    // A name gets an entry with its first click, or with a zero when it is looked up through
    // operator[].
    std::map<std::string, int> byName;
    // The listeners keep a pointer to this object, so it must stay at its address for as long as
    // buttons may be clicked. Buttons created later are not counted.
    explicit Clicks(test::Harness& h) {
        for (GameObject* root : h.GetEngine().RootObjects())
            for (Button* b : root->GetComponentsInChildren<Button>(true)) {
                // Each listener holds its own copy of the name. Buttons that share a name also
                // share one count.
                std::string name = b->GetGameObject().Name();
                b->onClick.AddListener([this, name] { ++byName[name]; });
            }
    }
    // Looking up a name that was never clicked inserts and returns 0, so a test can expect zero
    // clicks without a special case.
    int operator[](const std::string& name) { return byName[name]; }
    // Entries of zero left behind by operator[] do not change the sum.
    int Total() const {
        int n = 0;
        for (auto& [name, count] : byName) n += count;
        return n;
    }
};

// Turns a null selection into the text "(none)", the word the case tables below also use for "no
// button was clicked", so both can be compared with the same expected value.
std::string SelectedName() {
    GameObject* s = EventSystem::CurrentSelected();
    return s ? s->Name() : "(none)";
}

TEST(PointerTest, DownSelectsReleaseOverTheSameButtonClicksAndTheSelectionStays) {
    test::Harness h;
    h.LoadSceneJson(Scene());
    Clicks clicks(h);

    test::PressElement(h, "UI/Play");
    EXPECT_EQ(SelectedName(), "Play") << "selected in the frame the finger goes down";
    EXPECT_EQ(clicks.Total(), 0) << "no click before the release";
    h.Step(5);  // held
    EXPECT_EQ(clicks.Total(), 0);
    test::ReleaseFinger(h);
    EXPECT_EQ(clicks["Play"], 1);
    EXPECT_EQ(SelectedName(), "Play") << "the selection stays after release";
    h.Step(3);
    EXPECT_EQ(clicks["Play"], 1) << "one click per tap";

    test::TapElement(h, "UI/Other");
    EXPECT_EQ(clicks["Other"], 1);
    EXPECT_EQ(SelectedName(), "Other");

    // Other is still selected at this point, which makes the cleared selection visible.
    test::PressAt(h, EMPTY);
    EXPECT_EQ(SelectedName(), "(none)") << "a touch going down on no button clears the selection";
    test::ReleaseFinger(h);
    EXPECT_EQ(clicks.Total(), 2);
}

// Each case presses Play, does one thing while the finger is down, then releases. The click is
// decided at the release from where the finger is and what state the button is in by then.
TEST(PointerTest, OnlyAReleaseOverThePressedButtonClicks) {
    struct Case {
        const char* name;
        std::function<void(test::Harness&)> between;  // after the press on Play, before the release
        int playClicks;
    };
    const Case cases[] = {
        {"released where it went down", [](test::Harness&) {}, 1},
        {"slid to another button", [](test::Harness& h) { test::MoveFinger(h, OTHER); }, 0},
        {"slid off to nothing", [](test::Harness& h) { test::MoveFinger(h, EMPTY); }, 0},
        {"slid off and back",
         [](test::Harness& h) {
             // Leaving the button does not forget the press: coming back before the release still
             // gives one click.
             test::MoveFinger(h, EMPTY);
             test::MoveFinger(h, PLAY);
         },
         1},
        {"made non-interactable",
         [](test::Harness& h) { h.Find("UI/Play").GetComponent<Button>()->interactable = false; }, 0},
        {"switched off", [](test::Harness& h) { h.Find("UI/Play").SetActive(false); }, 0},
        {"button disabled",
         [](test::Harness& h) { h.Find("UI/Play").GetComponent<Button>()->SetEnabled(false); }, 0},
    };
    for (const Case& c : cases) {
        // A new harness for each case keeps a button that was disabled or switched off from
        // leaking into the next one.
        test::Harness h;
        h.LoadSceneJson(Scene());
        Clicks clicks(h);
        test::PressAt(h, PLAY);
        c.between(h);
        test::ReleaseFinger(h);
        EXPECT_EQ(clicks["Play"], c.playClicks) << c.name;
        EXPECT_EQ(clicks["Other"], 0) << c.name << ": a release never clicks a button it did not press";
        // This holds even for the case that switches Play off: an inactive object remains the
        // selected one.
        EXPECT_EQ(SelectedName(), "Play") << c.name << ": only a new touch changes the selection";
    }
}

// Every case taps the same point, Play's centre, and varies what lies there. The first element
// found there decides, and the hit then goes to a button on it or above it in the hierarchy.
TEST(PointerTest, TheTopmostElementTakesTheTouch) {
    // Leaves Cover's component list open: each case appends the components and closes it with
    // "]}". Cover is 100 x 100 around Play's centre, so it lies under the tap.
    const std::string cover =
        R"(, {"name": "Cover", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]}, )";
    std::string imageOff = Scene();
    // 17 is the length of {"type": "Image"}. find returns the first match, which is Play's own
    // image because Play comes before Other in the text.
    imageOff.replace(imageOff.find(R"({"type": "Image"})"), 17, R"({"type": "Image", "enabled": false})");
    struct Case {
        const char* name;
        std::string scene;
        const char* clicked;  // the button clicked by a tap on Play's centre, or "(none)"
    };
    // A cover without a button gives "(none)" because its parent, the canvas object, has no button
    // to pass the hit to. Play's label has Play as its parent, so it can stand in for the image
    // that is off.
    const Case cases[] = {
        {"a later sibling's image covers it", Scene("", cover + R"({"type": "Image"}]})"), "(none)"},
        {"a later sibling's text covers it", Scene("", cover + R"({"type": "Text"}]})"), "(none)"},
        {"a transparent image still covers it",
         Scene("", cover + R"({"type": "Image", "color": [1, 1, 1, 0]}]})"), "(none)"},
        {"a later sibling button covers it", Scene("", cover + R"({"type": "Image"}, {"type": "Button"}]})"),
         "Cover"},
        {"an inactive cover", Scene("", cover + R"({"type": "Image"}], "active": false})"), "Play"},
        {"a disabled cover image", Scene("", cover + R"({"type": "Image", "enabled": false}]})"), "Play"},
        {"a cover that is no raycast target",
         Scene("", cover + R"({"type": "Image", "raycastTarget": false}]})"), "Play"},
        {"its own image off, its label takes the touch for it", imageOff, "Play"},
        {"a non-interactable button", Scene(R"(, "interactable": false)"), "(none)"},
        {"a disabled button component", Scene(R"(, "enabled": false)"), "(none)"},
        {"a cover on a canvas sorted above",
         Scene("", "", R"(, {"name": "Popup", "components": [{"type": "Canvas", "sortingOrder": 1}],
            "children": [{"name": "Cover", "components": [{"type": "Image"}]}]})"),
         "(none)"},
        {"a cover on a canvas sorted below, later in the scene",
         Scene("", "", R"(, {"name": "Under", "components": [{"type": "Canvas", "sortingOrder": -1}],
            "children": [{"name": "Cover", "components": [{"type": "Image"}, {"type": "Button"}]}]})"),
         "Play"},
        {"a cover on a later canvas of the same order",
         Scene("", "", R"(, {"name": "Later", "components": [{"type": "Canvas"}],
            "children": [{"name": "Cover", "components": [{"type": "Image"}, {"type": "Button"}]}]})"),
         "Cover"},
    };
    for (const Case& c : cases) {
        test::Harness h;
        h.LoadSceneJson(c.scene);
        Clicks clicks(h);
        test::TapAt(h, PLAY);
        // No lookup through operator[] has happened here, so the map holds clicked names alone and
        // its first entry is the button that was clicked.
        std::string clicked = clicks.Total() == 0 ? "(none)" : clicks.byName.begin()->first;
        EXPECT_EQ(clicked, c.clicked) << c.name;
        // With two clicked buttons the line above would see just the alphabetically first one;
        // this check catches the second.
        EXPECT_LE(clicks.Total(), 1) << c.name;
        // The same expected name serves for click and selection: where a tap clicks nothing in
        // these cases, it selects nothing either.
        EXPECT_EQ(SelectedName(), c.clicked) << c.name;
    }
}

// Inner is a grandchild of Play, through the label. The cases show the difference between a
// disabled button, which is skipped on the way up, and a non-interactable one, which takes the hit
// and does nothing with it.
TEST(PointerTest, DeeperChildrenAreOnTopAndHitsPassUpToTheNearestButton) {
    struct Case {
        const char* name;
        const char* childButton;  // fields of the Button on Play/Label/Inner
        const char* clicked;
    };
    const Case cases[] = {
        {"a button inside a button takes its own touches", R"({"type": "Button"})", "Inner"},
        {"a disabled inner button passes the hit up", R"({"type": "Button", "enabled": false})", "Play"},
        {"a non-interactable inner button stops the hit", R"({"type": "Button", "interactable": false})",
         "(none)"},
    };
    for (const Case& c : cases) {
        test::Harness h;
        h.LoadSceneJson(R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
            {"name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [400, 200]}, {"type": "Image"}, {"type": "Button"}],
             "children": [{"name": "Label", "components": [{"type": "Text"}], "children": [
                {"name": "Inner", "components": [{"type": "RectTransform", "sizeDelta": [50, 50]}, {"type": "Image"}, )" +
                        std::string(c.childButton) + "]}]}]}]}]}");
        Clicks clicks(h);
        test::TapAt(h, PLAY);
        // This has to come before the lookup of "Play" below, which could add an entry of zero to
        // the map.
        std::string clicked = clicks.Total() == 0 ? "(none)" : clicks.byName.begin()->first;
        EXPECT_EQ(clicked, c.clicked) << c.name;
        test::TapAt(h, {360, 880});  // on Play, off Inner: the label passes it to Play
        // The second tap clicks Play in each case. The first one adds to that when Inner passed
        // its hit up, which makes 2; otherwise the count is 1.
        EXPECT_EQ(clicks["Play"], std::string(c.clicked) == "Play" ? 2 : 1) << c.name;
    }
}

// Being over the interface depends on the graphic under the finger, not on a button that would
// react: the last case has a non-interactable button and still expects true.
TEST(PointerTest, AFingerIsOverTheInterfaceOnlyAboveAnActiveEnabledTarget) {
    struct Case {
        const char* name;
        Vec2 point;
        std::function<void(test::Harness&)> change;
        bool over;
    };
    // The two edge cases fix which borders belong to the rectangle: x = 340 and y = 860 are
    // inside, x = 740 is already outside.
    const Case cases[] = {
        {"over a button", PLAY, [](test::Harness&) {}, true},
        {"over nothing", EMPTY, [](test::Harness&) {}, false},
        {"on the rectangle's lower left corner", {340, 860}, [](test::Harness&) {}, true},
        {"just past its right edge", {740, 960}, [](test::Harness&) {}, false},
        {"over a switched-off element", OTHER, [](test::Harness& h) { h.Find("UI/Other").SetActive(false); },
         false},
        {"over a disabled image", OTHER,
         [](test::Harness& h) { h.Find("UI/Other").GetComponent<Graphic>()->SetEnabled(false); }, false},
        {"over an image that is no raycast target", OTHER,
         [](test::Harness& h) { h.Find("UI/Other").GetComponent<Graphic>()->raycastTarget = false; }, false},
        {"over a disabled canvas", PLAY,
         [](test::Harness& h) { h.Find("UI").GetComponent<Canvas>()->SetEnabled(false); }, false},
        {"over a non-interactable button", PLAY,
         [](test::Harness& h) { h.Find("UI/Play").GetComponent<Button>()->interactable = false; }, true},
    };
    for (const Case& c : cases) {
        test::Harness h;
        h.LoadSceneJson(Scene());
        // The change comes before the press, so the touch is judged against the changed scene from
        // its first frame.
        c.change(h);
        EXPECT_FALSE(EventSystem::IsPointerOverUI(0)) << c.name << ": no finger yet";
        // Finger 3 is used so that a query for finger 0 can show that the answer belongs to one
        // finger and not to the screen as a whole.
        test::PressAt(h, c.point, 3);
        EXPECT_EQ(EventSystem::IsPointerOverUI(3), c.over) << c.name;
        // This query takes a screen position instead of a finger id, and has to agree with the
        // finger that is there.
        EXPECT_EQ(EventSystem::IsPointOverUI(c.point), c.over) << c.name;
        EXPECT_FALSE(EventSystem::IsPointerOverUI(0)) << c.name << ": another finger";
        test::MoveFinger(h, EMPTY, 3);
        EXPECT_FALSE(EventSystem::IsPointerOverUI(3)) << c.name << ": the finger moved away";
    }
}

// Both fingers are down at once. Each remembers its own pressed button, while the selection is
// shared and goes to the latest press.
TEST(PointerTest, EachFingerClicksWhatItPressedAndTheLastDownIsSelected) {
    test::Harness h;
    h.LoadSceneJson(Scene());
    Clicks clicks(h);
    test::PressAt(h, PLAY, 0);
    test::PressAt(h, OTHER, 1);
    EXPECT_EQ(SelectedName(), "Other");
    test::ReleaseFinger(h, 0);
    // Finger 0 still clicks Play although the selection has moved on to Other.
    EXPECT_EQ(clicks["Play"], 1);
    EXPECT_EQ(clicks["Other"], 0);
    test::ReleaseFinger(h, 1);
    EXPECT_EQ(clicks["Other"], 1);
    EXPECT_EQ(SelectedName(), "Other");
}

// Touches given frame by frame, for phases the scripted input never reports.
struct FrameInput : InputSource {
    // Handed to the engine again on each sample until the test replaces it, so the test has to set
    // the phase for every step itself.
    std::vector<Touch> next;
    void Sample(InputFrame& frame) override { frame.touches = next; }
};

TEST(PointerTest, ACancelledTouchClicksNothing) {
    // The harness is given a factory and the engine ends up holding the source; the test reaches
    // it again through GetInputSource.
    test::Harness h({.input = [] { return std::make_unique<FrameInput>(); }});
    h.LoadSceneJson(Scene());
    Clicks clicks(h);
    // Casting to a reference throws std::bad_cast if the engine runs on another source, so the
    // test cannot go on with a wrong one.
    FrameInput& input = dynamic_cast<FrameInput&>(*h.GetEngine().GetInputSource());
    input.next = {{0, PLAY, TouchPhase::Began}};
    h.Step();
    // The touch ends at the very point where it began, so a click here could come only from
    // treating the cancel as a release.
    input.next = {{0, PLAY, TouchPhase::Canceled}};
    h.Step();
    // One frame without touches, so that finger 0 is gone before the lone end below.
    input.next = {};
    h.Step();
    EXPECT_EQ(clicks.Total(), 0);
    input.next = {{0, PLAY, TouchPhase::Ended}};  // an end without its beginning
    h.Step();
    EXPECT_EQ(clicks.Total(), 0);
}

// Reads the click count in its Update; it comes before the canvas in scene order.
struct ClickWatcher : Component {
    // The scene loader creates the component, so the test cannot pass the counter to a
    // constructor. It must be set before the first Update, which dereferences it.
    static inline int* clicks = nullptr;
    // One entry per Update, so the index is the frame number.
    std::vector<int> seen;
    void Update() override { seen.push_back(*clicks); }
};

TEST(PointerTest, ComponentsSeeAClickInTheFrameOfTheRelease) {
    // The type has to be registered before the scene that names it is loaded.
    ComponentRegistry::Global().Register<ClickWatcher>("TestClickWatcher");
    test::Harness h;
    std::string scene = Scene();
    // The first '[' opens the "objects" array, so Watcher becomes the first root object, ahead of
    // UI.
    scene.insert(scene.find('[') + 1,
                 R"({"name": "Watcher", "components": [{"type": "TestClickWatcher"}]}, )");
    h.LoadSceneJson(scene);
    int count = 0;
    ClickWatcher::clicks = &count;
    h.Find("UI/Play").GetComponent<Button>()->onClick.AddListener([&] { ++count; });
    h.Step();
    test::TapAt(h, PLAY);
    // The entries are the plain step, the press frame and the release frame. The 1 in the last one
    // means that the click ran before this component's Update in the same frame.
    EXPECT_EQ(h.Find("Watcher").GetComponent<ClickWatcher>()->seen, (std::vector<int>{0, 0, 1}));
}

TEST(ButtonTest, ListenersRunInOrderAndRemoveAllClearsThem) {
    test::Harness h;
    h.LoadSceneJson(Scene());
    Button& play = *h.Find("UI/Play").GetComponent<Button>();
    std::vector<std::string> calls;
    play.onClick.AddListener([&] { calls.push_back("a"); });
    play.onClick.AddListener([&] { calls.push_back("b"); });
    play.onClick.AddListener(nullptr);
    EXPECT_EQ(play.onClick.ListenerCount(), 2u) << "an empty listener is not added";
    test::TapElement(h, "UI/Play");
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

    play.onClick.RemoveAllListeners();
    test::TapElement(h, "UI/Play");
    EXPECT_EQ(calls.size(), 2u);

    // Refilling the button from its own listener takes effect from the next click.
    play.onClick.AddListener([&] {
        // RemoveAllListeners drops the listener that is running, and the next line still uses what
        // it captured. Running a click must therefore keep its listeners alive until they return.
        // The first tap adds "refill", the second "new".
        calls.push_back("refill");
        play.onClick.RemoveAllListeners();
        play.onClick.AddListener([&] { calls.push_back("new"); });
    });
    test::TapElement(h, "UI/Play");
    test::TapElement(h, "UI/Play");
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "refill", "new"}));
}

TEST(ButtonTest, ACopyKeepsTheSceneDataButNotTheListeners) {
    test::Harness h;
    // interactable is set to false in the scene so that a copied value can be told from the
    // default.
    h.LoadSceneJson(Scene(R"(, "interactable": false)"));
    GameObject& original = h.Find("UI/Play");
    int clicks = 0;
    original.GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    GameObject& copy = Instantiate(original, &h.Find("UI").GetTransform());
    Button& b = *copy.GetComponent<Button>();
    EXPECT_FALSE(b.interactable);
    EXPECT_EQ(b.onClick.ListenerCount(), 0u);
    // Made interactable again so that the tap below is able to click; zero clicks then means that
    // the listener did not come along with the copy.
    b.interactable = true;
    test::TapAt(h, PLAY);  // the copy is the later sibling: on top
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(EventSystem::CurrentSelected(), &copy);
}

TEST(EventSystemTest, TheSelectionReadsEmptyOnceItsObjectIsGone) {
    test::Harness h;
    // The second scene is made known under its name before LoadScene asks for it.
    h.AddScene("Next", Scene());
    h.LoadSceneJson(Scene());
    test::TapElement(h, "UI/Play");
    ASSERT_EQ(SelectedName(), "Play");
    h.GetEngine().LoadScene("Next");
    // The step carries out the scene change, which takes the selected Play with it.
    h.Step();
    EXPECT_EQ(EventSystem::CurrentSelected(), nullptr);
    // Find now looks in the new scene; selecting from it shows that the selection is usable again
    // after its old object went away.
    EventSystem::SetCurrentSelected(&h.Find("UI/Other"));
    EXPECT_EQ(SelectedName(), "Other");
}

// The image sits on a root object with no canvas above it, so the touch finds no target and all
// the queries have to cope with that.
TEST(EventSystemTest, WithoutAnyCanvasNothingIsSelectedOrOver) {
    test::Harness h;
    h.LoadSceneJson(R"({"objects": [{"name": "Plain", "components": [{"type": "Image"}]}]})");
    test::PressAt(h, PLAY);
    EXPECT_EQ(EventSystem::CurrentSelected(), nullptr);
    EXPECT_FALSE(EventSystem::IsPointerOverUI(0));
    EXPECT_EQ(UiRaycast(h.GetEngine(), PLAY), nullptr);
}

}  // namespace
}  // namespace qb
