/*
 * Tests the events of animation clips: when they fire during playback, which object they reach,
 * what happens when an event disturbs its own player, and which clip files are refused. Three
 * small components are registered under test names so that clip JSON can call them, and Callee
 * writes each call it receives to the shared `calls` list. ClipEventTest plays clips frame by
 * frame in a small scene and compares what `NewCalls` returns with the expected order. The parse
 * test needs no scene, and ClipFilesTest loads clips from a temporary directory through a staged
 * player. The component types must be registered before a scene or a clip that names them is read.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/anim/clip_player.h"
#include "platform/core/engine.h"
#include "support/harness.h"

namespace qb {
namespace {

// Quarter-second frames keep every clip time exact.
constexpr float FRAME = 0.25f;

// Every call of a Callee, as "tag:operation argument".
std::vector<std::string> calls;

// Records its calls with its tag, so a test can tell which of several objects an event reached.
struct Callee : Component {
    std::string tag;
    // Outlives each test, so the fixture sets it in its constructor and clears it in its
    // destructor. It reads as null once the component it refers to is gone.
    static inline Ref<Callee> instance;

    // The reflected field lets scene JSON set the tag, and the reflected methods are what an
    // event's "call" can name. The static instance is what the target "instance" resolves to.
    static void Reflect(TypeBuilder<Callee>& t) {
        t.Field("tag", &Callee::tag)
            .Method("Ping", &Callee::Ping)
            .Method("Peek", &Callee::Peek)
            .Method("Add", &Callee::Add)
            .Method("Say", &Callee::Say)
            .Method("SayCopy", &Callee::SayCopy)
            .Method("Flag", &Callee::Flag)
            .Method("Leave", &Callee::Leave)
            .StaticInstance([]() -> Component* { return instance.Get(); });
    }
    void Ping() { calls.push_back(tag + ":Ping"); }
    void Peek() const { calls.push_back(tag + ":Peek"); }
    void Add(int n) { calls.push_back(tag + ":Add " + std::to_string(n)); }
    void Say(const std::string& s) { calls.push_back(tag + ":Say " + s); }
    // Takes its text by value and returns a result, unlike Say, so that events are shown to work
    // with this form of method too.
    std::string SayCopy(std::string s) {
        calls.push_back(tag + ":SayCopy " + s);
        return s;
    }
    void Flag(bool on) { calls.push_back(tag + ":Flag " + (on ? "true" : "false")); }
    // Destroys its object from within an event, so later events of the same pass meet a target
    // that is on its way out.
    void Leave() {
        calls.push_back(tag + ":Leave");
        Destroy(GetGameObject());
    }
};

// Operations that pull the ground from under the player that calls them.
struct Wrecker : Component {
    static void Reflect(TypeBuilder<Wrecker>& t) {
        t.Method("Wreck", &Wrecker::Wreck)
            .Method("WreckNow", &Wrecker::WreckNow)
            .Method("Hide", &Wrecker::Hide)
            .Method("Replay", &Wrecker::Replay);
    }
    // Ordinary destruction, requested while the player is still in its event pass.
    void Wreck() { Destroy(GetGameObject()); }
    // Unlike Wreck this does not wait: the object and the player on it go while the player's own
    // call is still on the stack.
    void WreckNow() { GetGameObject().GetEngine().DestroyImmediate(GetGameObject()); }
    void Hide() { GetGameObject().SetActive(false); }
    // Starts a clip from inside an event, so Play is entered again before the outer pass has
    // returned. It needs a ClipPlayer on the same object.
    void Replay(const std::string& clip) { GetComponent<ClipPlayer>()->Play(clip); }
};

// Has no static instance on purpose: the parse test expects the target "instance" to be refused
// for it.
struct Plain : Component {
    static void Reflect(TypeBuilder<Plain>& t) { t.Method("Ping", &Plain::Ping); }
    void Ping() {}
};

// Runs ahead of each test here, so in one process the same names are registered repeatedly.
void RegisterTestTypes() {
    ComponentRegistry::Global().Register<Callee>("TestCallee");
    ComponentRegistry::Global().Register<Wrecker>("TestWrecker");
    ComponentRegistry::Global().Register<Plain>("TestPlain");
}

std::shared_ptr<const Clip> MakeClip(const std::string& name, const std::string& json) {
    std::string error;
    auto clip = Clip::Parse(json, name, &error);
    // An ASSERT cannot be used in a function that returns a value, so a clip that fails to parse
    // is reported and null is returned.
    EXPECT_NE(clip, nullptr) << error;
    return clip;
}

// The scene gives each target its own answer: Child has a Callee, Bare has none and must look up
// to Root, and Static stands outside that branch as the instance.
class ClipEventTest : public ::testing::Test {
protected:
    ClipEventTest() {
        RegisterTestTypes();
        // The list is global, so calls left by an earlier test would otherwise show up in this
        // one.
        calls.clear();
        h.Driver().SetFrameTime(FRAME);
        h.LoadSceneJson(R"({"objects": [
            {"name": "Root", "components": [{"type": "TestCallee", "tag": "root"}], "children": [
                {"name": "Child", "components": [{"type": "ClipPlayer"}, {"type": "TestCallee", "tag": "child"},
                                                 {"type": "TestWrecker"}]},
                {"name": "Bare", "components": [{"type": "ClipPlayer"}]}]},
            {"name": "Static", "components": [{"type": "TestCallee", "tag": "static"}]}]})");
        player = h.Find("Root/Child").GetComponent<ClipPlayer>();
        Callee::instance = h.Find("Static").GetComponent<Callee>();
    }
    // Keeps the static reference from carrying over into the next test.
    ~ClipEventTest() override { Callee::instance = nullptr; }

    /// What the calls were since the last look, joined by spaces; "." for none.
    std::string NewCalls() {
        std::string out;
        // Starts at `seen`, so each call is reported by one look only. Whoever clears `calls` must
        // set `seen` back to 0, or new calls below the old mark are missed.
        for (size_t i = seen; i < calls.size(); ++i) out += (out.empty() ? "" : " ") + calls[i];
        seen = calls.size();
        return out.empty() ? "." : out;
    }

    test::Harness h;
    ClipPlayer* player = nullptr;
    size_t seen = 0;
};

// At speed 1 a frame covers 0.25 s of the one-second clip, so the middle pair falls in the second
// frame and the end in the fourth.
TEST_F(ClipEventTest, EventsFireOnceAsPlaybackPassesThemInEveryWrapModeAndDirection) {
    // One second; out of order in the file, "m" and "n" share a time.
    auto clipJson = [](const std::string& wrap) {
        // The file order differs from the time order, so firing in time order shows that the
        // events were sorted. The pair at 0.5 s shows that file order decides between equal times,
        // and reverses when played backwards.
        return R"({"wrap": ")" + wrap + R"(", "length": 1, "curves": [], "events": [
            {"time": 1, "call": "TestCallee.Say", "text": "e"},
            {"time": 0, "call": "TestCallee.Say", "text": "s"},
            {"time": 0.5, "call": "TestCallee.Say", "text": "m"},
            {"time": 0.5, "call": "TestCallee.Say", "text": "n"}]})";
    };
    struct Case {
        const char* wrap;
        float speed;
        // What fired at Play, then in each frame after it.
        std::vector<std::string> fired;
    };
    const std::string s = "child:Say s", m = "child:Say m", n = "child:Say n", e = "child:Say e";
    // Loop at speed 3 moves 0.75 s a frame: 0 to 0.75 passes m and n, 0.75 to 1.5 passes e, s, m
    // and n, 1.5 to 2.25 passes e and s. The wrap point counts as both the end and the start, so
    // both fire there. A negative speed begins at the end, with e.
    const Case cases[] = {
        {"once", 1, {s, ".", m + " " + n, ".", e, ".", "."}},
        {"once", 2, {s, m + " " + n, e, "."}},
        {"once", 0.5f, {s, ".", ".", ".", m + " " + n, ".", ".", ".", e, "."}},
        {"once", -1, {e, ".", n + " " + m, ".", s, "."}},
        {"once", 0, {s, ".", "."}},
        {"hold", 1, {s, ".", m + " " + n, ".", e, ".", "."}},
        {"hold", -2, {e, n + " " + m, s, ".", "."}},
        {"loop", 1, {s, ".", m + " " + n, ".", e + " " + s, ".", m + " " + n, ".", e + " " + s}},
        {"loop",
         3,
         {s, m + " " + n, e + " " + s + " " + m + " " + n, e + " " + s, m + " " + n + " " + e + " " + s}},
        {"loop",
         6,
         {s, m + " " + n + " " + e + " " + s + " " + m + " " + n,
          e + " " + s + " " + m + " " + n + " " + e + " " + s}},
        {"loop", -1, {e, ".", n + " " + m, ".", s + " " + e, ".", n + " " + m}},
        {"loop", -3, {e, n + " " + m, s + " " + e + " " + n + " " + m, s + " " + e}},
    };
    for (const Case& c : cases) {
        // The name differs for each case, so every clip keeps its own speed in the one shared
        // player.
        std::string what = std::string(c.wrap) + " at speed " + std::to_string(c.speed);
        player->AddClip(MakeClip(what, clipJson(c.wrap)));
        player->SetSpeed(what, c.speed);
        // Drops whatever was recorded so far, so the first entry below holds only what Play itself
        // fired.
        NewCalls();
        ASSERT_TRUE(player->Play(what));
        std::vector<std::string> fired{NewCalls()};
        // The expected list sets the number of frames. The "." entries at its tail prove that a
        // finished or held clip stays silent.
        for (size_t i = 1; i < c.fired.size(); ++i) {
            h.Step();
            fired.push_back(NewCalls());
        }
        EXPECT_EQ(fired, c.fired) << what;
        player->Stop();
    }
}

TEST_F(ClipEventTest, AZeroLengthClipFiresItsEventsOnceAtPlay) {
    player->AddClip(
        MakeClip("Blip", R"({"curves": [], "events": [{"time": 0, "call": "TestCallee.Ping"}]})"));
    player->Play("Blip");
    // With no length to play, the clip is over before Play returns, so the event can only have
    // fired inside that call.
    EXPECT_FALSE(player->IsPlaying());
    h.Step(3);
    EXPECT_EQ(NewCalls(), "child:Ping");
}

TEST_F(ClipEventTest, AnEventAtTheTimeTheClipSwitchesItsObjectOffStillFires) {
    // Events come before the pose of their frame, so a closing clip can still report that it closes.
    player->AddClip(
        MakeClip("Close", R"({"curves": [{"property": "active", "keys": [[0, true], [0.5, false]]}],
        "events": [{"time": 0.5, "call": "TestCallee.Say", "text": "closing", "target": "instance"}]})"));
    player->Play("Close");
    // Two frames reach 0.5 s, where both the event and the key that switches the object off lie.
    h.Step(2);
    EXPECT_FALSE(h.Find("Root").GetTransform().GetChild(0).GetGameObject().ActiveSelf());
    EXPECT_EQ(NewCalls(), "static:Say closing");
}

TEST_F(ClipEventTest, ArgumentsAndTargetsReachTheirOperations) {
    // All the events share time 0, so they fire within Play in file order. An event without a
    // "target" goes to the object itself, as "self" does.
    auto clip = MakeClip("Calls", R"({"length": 1, "curves": [], "events": [
        {"time": 0, "call": "TestCallee.Ping"},
        {"time": 0, "call": "TestCallee.Peek", "target": "self"},
        {"time": 0, "call": "TestCallee.Add", "int": -7, "target": "parent"},
        {"time": 0, "call": "TestCallee.Say", "text": "hello there", "target": "instance"},
        {"time": 0, "call": "TestCallee.SayCopy", "text": "", "target": "instance"},
        {"time": 0, "call": "TestCallee.Flag", "bool": true},
        {"time": 0, "call": "TestCallee.Flag", "bool": false, "target": "parent"}]})");
    player->AddClip(clip);
    player->Play("Calls");
    // The two spaces after SayCopy are right: one ends the record of an empty text, the other
    // joins it to the next call.
    EXPECT_EQ(NewCalls(),
              "child:Ping child:Peek child:Add -7 static:Say hello there static:SayCopy  child:Flag true "
              "child:Flag false")
        << "the parent target is the object itself first";

    // Played on an object without a Callee: self finds nothing (skipped), parent finds the one above.
    ClipPlayer& bare = *h.Find("Root/Bare").GetComponent<ClipPlayer>();
    test::LogCapture log;
    bare.AddClip(clip);
    bare.Play("Calls");
    // Ping, Peek and the first Flag are missing because Bare has no Callee of its own, while the
    // parent search climbs to Root.
    EXPECT_EQ(NewCalls(), "root:Add -7 static:Say hello there static:SayCopy  root:Flag false");
    EXPECT_TRUE(log.Lines().empty()) << "a missing target is skipped silently";
}

TEST_F(ClipEventTest, ATargetThatIsGoneOrGoingIsSkipped) {
    // Leave comes first among the events at 0.5 s, so the Ping on the instance after it meets an
    // object already marked for destruction.
    player->AddClip(MakeClip("Later", R"({"length": 1, "curves": [], "events": [
        {"time": 0.5, "call": "TestCallee.Leave", "target": "instance"},
        {"time": 0.5, "call": "TestCallee.Ping", "target": "instance"},
        {"time": 0.5, "call": "TestCallee.Ping", "target": "self"},
        {"time": 0.5, "call": "TestCallee.Ping", "target": "parent"},
        {"time": 1, "call": "TestCallee.Ping", "target": "instance"}]})"));
    player->Play("Later");
    // Removes only Child's Callee. The player stays and keeps running, and the parent search now
    // passes Child and ends at Root.
    Destroy(*h.Find("Root/Child").GetComponent<Callee>());
    h.Step(2);
    EXPECT_EQ(NewCalls(), "static:Leave root:Ping")
        << "not the instance going since the event before, nor the self gone since the first frame";
    // Two more frames bring the clip to 1 s, where its last event lies and playback ends.
    h.Step(2);
    EXPECT_EQ(Callee::instance.Get(), nullptr);
    EXPECT_EQ(NewCalls(), ".") << "the instance is gone by now";
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(ClipEventTest, AnOperationThatEndsThePlayCutsThePassShort) {
    struct Case {
        const char* operation;
        bool objectSurvives;
        // An empty string means that no clip is playing any more.
        const char* playing;  // after the pass
    };
    // The Replay entry closes its own quote so that a "text" key is spliced into the JSON, giving
    // the operation the clip name Other.
    const Case cases[] = {
        {"TestWrecker.Wreck", false, ""},
        {"TestWrecker.WreckNow", false, ""},
        {"TestWrecker.Hide", true, ""},
        {"TestWrecker.Replay\", \"text\": \"Other", true, "Other"},
    };
    for (const Case& c : cases) {
        // Cleared together, because `NewCalls` reads from `seen` onwards.
        calls.clear();
        seen = 0;
        GameObject& object = h.GetEngine().CreateObject("Doomed");
        object.AddComponent<Callee>().tag = "doomed";
        object.AddComponent<Wrecker>();
        ClipPlayer& p = object.AddComponent<ClipPlayer>();
        // "after" and "later" are sent to the static instance, which survives whatever happens to
        // the object. Their absence therefore shows that the pass was cut, not that a target was
        // missing.
        p.AddClip(MakeClip("Run",
                           std::string(R"({"curves": [{"property": "position.y", "keys": [[0, 0], [1, 100]]}],
            "events": [{"time": 0.25, "call": "TestCallee.Say", "text": "before"},
                       {"time": 0.5, "call": ")") +
                               c.operation + R"("},
                       {"time": 0.5, "call": "TestCallee.Say", "text": "after", "target": "instance"},
                       {"time": 0.75, "call": "TestCallee.Say", "text": "later", "target": "instance"}]})"));
        p.AddClip(
            MakeClip("Other", R"({"wrap": "hold", "curves": [{"property": "position.y", "keys": [[0, -5]]}],
            "events": [{"time": 0, "call": "TestCallee.Say", "text": "other"}]})"));
        // At double speed the first frame covers 0 to 0.5 s, so "before", the operation and
        // "after" all fall in a single pass.
        p.SetSpeed("Run", 2);
        // Two of the cases destroy the player, so afterwards it may be reached only through this
        // reference, not through `p`.
        Ref<ClipPlayer> ref(&p);
        p.Play("Run");
        h.Step(3);
        EXPECT_EQ(NewCalls(), c.playing == std::string("Other") ? "doomed:Say before doomed:Say other"
                                                                : "doomed:Say before")
            << c.operation;
        EXPECT_EQ(ref.Get() != nullptr, c.objectSurvives) << c.operation;
        // `object` is touched only in here, because in the other cases the reference no longer
        // points to a live object.
        if (ClipPlayer* still = ref.Get()) {
            EXPECT_EQ(still->PlayingClip(), c.playing) << c.operation;
            if (*c.playing) {
                // Run would put y at 50 for 0.5 s, so -5 shows that the interrupted clip did not
                // write its pose over the new one.
                EXPECT_FLOAT_EQ(object.GetTransform().LocalPosition().y, -5) << "the new clip's pose";
            }
            // The step lets the destruction take effect before the next case creates an object of
            // the same name.
            Destroy(object);
            h.Step();
        }
    }
}

TEST_F(ClipEventTest, StartEventsThatReplayTheirClipEndWithOneErrorLine) {
    // Ping is recorded ahead of each Replay, and Replay records nothing, so the number of calls
    // equals the number of nested starts.
    player->AddClip(MakeClip("Again", R"({"wrap": "hold", "length": 1, "curves": [], "events": [
        {"time": 0, "call": "TestCallee.Ping"},
        {"time": 0, "call": "TestWrecker.Replay", "text": "Again"}]})"));
    test::LogCapture log;
    // Play still succeeds: cutting the cycle skips the start events but leaves the clip running.
    ASSERT_TRUE(player->Play("Again"));
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{
                  "Root/Child: clip events keep playing clips; the start events of Again are skipped"}));
    EXPECT_EQ(calls.size(), 8u) << "each nested play called the events until the cycle was cut";
    EXPECT_TRUE(player->IsPlaying("Again"));
    // The clip moves on to 0.75 s without passing time 0 again, so the count must stay the same.
    h.Step(3);
    EXPECT_EQ(calls.size(), 8u);
    // The guard against the cycle is not left tripped: a fresh Play adds another eight calls, 8 +
    // 8 = 16.
    player->Play("Again");
    EXPECT_EQ(calls.size(), 16u) << "the next play calls them again";
}

TEST(ClipEventParseTest, AFaultyEventRefusesTheClipNamingTheEntry) {
    // Calls are checked against the registered types while parsing, so without this even the
    // correct ones would be refused.
    RegisterTestTypes();
    struct Case {
        const char* events;
        const char* message;
    };
    // Each entry has one fault, and the message must name its place by index and key. The second
    // puts the fault after a good event, so the index must be 1. 3000000000 is a whole number but
    // does not fit a 32-bit int, whose maximum is 2147483647.
    const Case cases[] = {
        {R"([{"time": 0.5, "call": "TestCallee.Nope"}])",
         "T: events[0].call: no operation 'Nope' on TestCallee"},
        {R"([{"time": 0, "call": "TestCallee.Ping"}, {"time": 0.5, "call": "NoSuchType.Ping"}])",
         "T: events[1].call: no component type 'NoSuchType'"},
        {R"([{"time": 0.5, "call": "Ping"}])", "T: events[0].call: expected \"Type.Operation\""},
        {R"([{"time": 0.5, "call": "TestCallee."}])", "T: events[0].call: expected \"Type.Operation\""},
        {R"([{"time": 0.5}])", "T: events[0].call: expected \"Type.Operation\""},
        {R"([{"time": 0.5, "call": "TestCallee.Add", "text": "3"}])",
         "T: events[0]: TestCallee.Add takes an \"int\", not a \"text\""},
        {R"([{"time": 0.5, "call": "TestCallee.Add"}])", "T: events[0]: TestCallee.Add takes an \"int\""},
        {R"([{"time": 0.5, "call": "TestCallee.Ping", "int": 1}])",
         "T: events[0]: TestCallee.Ping takes no argument"},
        {R"([{"time": 0.5, "call": "TestCallee.Flag", "int": 1}])",
         "T: events[0]: TestCallee.Flag takes a \"bool\", not an \"int\""},
        {R"([{"time": 0.5, "call": "TestCallee.Add", "int": 1.5}])",
         "T: events[0].int: expected a whole number"},
        {R"([{"time": 0.5, "call": "TestCallee.Add", "int": 3000000000}])",
         "T: events[0].int: expected a whole number"},
        {R"([{"time": 0.5, "call": "TestCallee.Flag", "bool": "yes"}])",
         "T: events[0].bool: expected true or false"},
        {R"([{"time": 0.5, "call": "TestCallee.Say", "text": 7}])", "T: events[0].text: expected text"},
        {R"([{"time": 0.5, "call": "TestCallee.Add", "int": 1, "text": "a"}])",
         "T: events[0].text: an event takes one argument, \"int\" is given"},
        {R"([{"time": 1.5, "call": "TestCallee.Ping"}])",
         "T: events[0].time: 1.5 s is outside the clip (0 to 1 s)"},
        {R"([{"time": -0.25, "call": "TestCallee.Ping"}])",
         "T: events[0].time: -0.25 s is outside the clip (0 to 1 s)"},
        {R"([{"call": "TestCallee.Ping"}])", "T: events[0].time: expected a number of seconds"},
        {R"([{"time": 0.5, "call": "TestCallee.Ping", "target": "above"}])",
         "T: events[0].target: expected \"self\", \"parent\" or \"instance\""},
        {R"([{"time": 0.5, "call": "TestPlain.Ping", "target": "instance"}])",
         "T: events[0].target: TestPlain has no static instance"},
        {R"([{"time": 0.5, "call": "TestCallee.Ping", "args": []}])", "T: events[0].args: unknown key"},
        {R"([["TestCallee.Ping"]])", "T: events[0]: an event must be a JSON object"},
        {R"({"time": 0.5})", "T: events: expected an array of events"},
    };
    for (const Case& c : cases) {
        // The clip around the events is sound and one second long, so a refusal can only come from
        // the events, and 1.5 s lies outside.
        std::string json = std::string(R"({"length": 1, "curves": [], "events": )") + c.events + "}";
        std::string error;
        EXPECT_EQ(Clip::Parse(json, "T", &error), nullptr) << c.events;
        EXPECT_EQ(error, c.message) << c.events;
    }
    std::string error;
    // No length is given, so the last key at 2 s sets it, and an event exactly at that end is
    // still accepted.
    auto fine = Clip::Parse(R"({"curves": [{"property": "fill", "keys": [[0, 0], [2, 1]]}], "events": [
        {"time": 2, "call": "TestPlain.Ping"}, {"time": 0, "call": "TestCallee.Add", "int": 2}]})",
                            "T", &error);
    ASSERT_NE(fine, nullptr) << "the end of the curves is inside the clip: " << error;
    ASSERT_EQ(fine->Events().size(), 2u);
    EXPECT_EQ(fine->Events()[0].time, 0.0f) << "events are kept in time order";
    // Add, written second in the file, now comes first with its argument of 2.
    EXPECT_EQ(fine->Events()[0].number, 2);
    EXPECT_EQ(fine->Events()[1].method->name, "Ping");
}

// Writes its clips before a test builds its harness, which gets the temporary directory as its
// resource directory.
class ClipFilesTest : public ::testing::Test {
protected:
    ClipFilesTest() {
        RegisterTestTypes();
        std::filesystem::create_directories(resources.Path() / "Clips/Test");
        Write("Good", R"({"curves": [{"property": "position.y", "keys": [[0, 0], [1, 100]]}]})");
        Write("Other", R"({"curves": [], "length": 1})");
        // The first event is valid, so the reported error has to name events[1].
        Write("Bad", R"({"length": 1, "curves": [], "events": [{"time": 0, "call": "TestCallee.Ping"},
                                                               {"time": 0.5, "call": "TestCallee.Nope"}]})");
        o.resourceDir = resources.Path();
    }
    void Write(const std::string& name, const std::string& json) {
        std::ofstream(resources.Path() / ("Clips/Test/" + name + ".json")) << json;
    }
    /// A player made the way a scene loader makes one: staged, its fields set, awoken at commit.
    ClipPlayer& Staged(Engine& engine, std::vector<std::string> clips, std::vector<float> speeds = {}) {
        // Staging stays open when this returns, so the test must commit or abort it before it
        // stages another player.
        engine.BeginStaging();
        ClipPlayer& p = engine.CreateObject("Runner").AddComponent<ClipPlayer>();
        // Set after the component is added, which works because a staged component has not awoken
        // yet.
        p.clips = std::move(clips);
        p.speeds = std::move(speeds);
        return p;
    }

    test::TempDir resources;
    test::HarnessOptions o;
};

TEST_F(ClipFilesTest, LoadClipsGivesTheFirstErrorNamingTheFile) {
    test::Harness h(o);
    test::LogCapture log;
    // Bad is listed ahead of Missing, so its error is the one returned although both would fail.
    ClipPlayer& p = Staged(h.GetEngine(), {"Clips/Test/Good", "Clips/Test/Bad", "Clips/Test/Missing"});
    std::string error;
    EXPECT_FALSE(p.LoadClips(error));
    EXPECT_EQ(error, "Clips/Test/Bad.json: events[1].call: no operation 'Nope' on TestCallee");
    // Cleared so that the second call has to fill in the message itself.
    error.clear();
    EXPECT_FALSE(p.LoadClips(error)) << "asking again gives the same answer";
    EXPECT_EQ(error, "Clips/Test/Bad.json: events[1].call: no operation 'Nope' on TestCallee");
    h.GetEngine().AbortStaging();

    ClipPlayer& missing = Staged(h.GetEngine(), {"Clips/Test/Missing"});
    // `error` still holds the earlier message, so the comparison below also shows that it is
    // replaced, not added to.
    EXPECT_FALSE(missing.LoadClips(error));
    EXPECT_EQ(error, "no clip at 'Clips/Test/Missing'");
    h.GetEngine().AbortStaging();
    EXPECT_TRUE(log.Lines().empty()) << "the caller reports the error, not the player";
}

TEST_F(ClipFilesTest, ClipsLoadedForTheSceneAreNotLoadedAgainAtAwakeNorInACopy) {
    test::Harness h(o);
    h.Driver().SetFrameTime(FRAME);
    test::LogCapture log;
    // The speeds go with the clips by position, so the single 2 belongs to Good.
    ClipPlayer& p = Staged(h.GetEngine(), {"Clips/Test/Good", "Clips/Test/Other"}, {2});
    // Preset text shows that a successful load leaves the string alone.
    std::string error = "untouched";
    ASSERT_TRUE(p.LoadClips(error));
    EXPECT_EQ(error, "untouched");
    // A clip is known by the last part of its path.
    EXPECT_EQ(p.ClipNames(), (std::vector<std::string>{"Good", "Other"}));
    EXPECT_EQ(p.Speed("Good"), 2.0f);
    h.GetEngine().CommitStaging();
    EXPECT_EQ(p.ClipNames(), (std::vector<std::string>{"Good", "Other"}));
    GameObject& copy = Instantiate(p.GetGameObject());
    EXPECT_EQ(copy.GetComponent<ClipPlayer>()->ClipNames(), (std::vector<std::string>{"Good", "Other"}));
    EXPECT_TRUE(log.Lines().empty()) << "no clip replaced by itself";
    // Without a name the first listed clip plays. One frame of 0.25 s at speed 2 reaches 0.5 s,
    // halfway from 0 to 100.
    p.Play();
    h.Step();
    EXPECT_FLOAT_EQ(p.GetTransform().LocalPosition().y, 50) << "at its listed speed";

    // A player made in code still loads at Awake, logging each clip it cannot.
    GameObject& runner = h.GetEngine().CreateObject("Coded");
    // Switched off first so that Awake waits until `clips` is filled in. Switching the object on
    // again then loads the clips.
    runner.SetActive(false);
    ClipPlayer& coded = runner.AddComponent<ClipPlayer>();
    coded.clips = {"Clips/Test/Bad", "Clips/Test/Good", "Clips/Test/Missing"};
    runner.SetActive(true);
    // Unlike LoadClips, which stops at the first error, Awake goes on past a clip it cannot load,
    // so Good is there although Bad comes before it.
    EXPECT_EQ(coded.ClipNames(), (std::vector<std::string>{"Good"}));
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                                "Clips/Test/Bad.json: events[1].call: no operation 'Nope' on TestCallee",
                                "no clip at 'Clips/Test/Missing'"}));
}

}  // namespace
}  // namespace qb
