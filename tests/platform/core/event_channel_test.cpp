// The engine's event channel: typed events from any thread, delivered at frame step 1 to components.
#include "platform/core/event_channel.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/core/engine.h"
#include "support/harness.h"

namespace qb {
namespace {

// The number lets a test tell one event from another in the journal.
struct Ping {
    int n = 0;
};
struct Other {};

// Handlers write to these two lists without a lock. That works because delivery happens on the
// thread that steps the engine, which is also the one that reads them. As globals they outlive a
// fixture and are cleared in SetUp.
std::vector<std::string> journal;
std::vector<std::thread::id> deliveredOn;

// Gives the text the tests compare: label "l" and 1 make "l ping 1".
std::string Entry(const std::string& label, int n) {
    return label + " ping " + std::to_string(n);
}

// Subscribes itself when it wakes, as a game component would.
struct Listener : Component {
    std::string label = "listener";
    // Lets scene JSON set the label by name.
    static void Reflect(TypeBuilder<Listener>& t) { t.Field("label", &Listener::label); }
    void Awake() override { GetGameObject().GetEngine().Events().Subscribe(*this, &Listener::OnPing); }
    void OnPing(const Ping& p) {
        journal.push_back(Entry(label, p.n));
        deliveredOn.push_back(std::this_thread::get_id());
    }
    // A second handler for the same event type. It leaves the thread list alone, so that list
    // counts OnPing calls only.
    void OnPingAgain(const Ping& p) { journal.push_back(Entry(label + " again", p.n)); }
};

// Leaves a mark in the journal, so its place after a ping shows that delivery comes before Update.
struct UpdateMark : Component {
    void Update() override { journal.push_back("update"); }
};

class EventChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The names are the ones the scene JSON uses as component types.
        ComponentRegistry::Global().Register<Listener>("TestListener");
        ComponentRegistry::Global().Register<UpdateMark>("TestUpdateMark");
        journal.clear();
        deliveredOn.clear();
    }

    Listener& Add(const std::string& label) {
        auto& l = h.GetEngine().CreateObject(label).AddComponent<Listener>();
        // Awake has subscribed the listener by now, before it had this label. That does no harm,
        // as the handler reads the label when an event arrives.
        l.label = label;
        return l;
    }
    EventChannel& Events() { return h.GetEngine().Events(); }

    test::Harness h;
};

TEST_F(EventChannelTest, AnEventFromAnotherThreadArrivesOnceOnTheMainThreadBeforeUpdate) {
    h.LoadSceneJson(R"({"objects": [
        {"name": "L", "components": [{"type": "TestListener", "label": "l"}]},
        {"name": "U", "components": [{"type": "TestUpdateMark"}]}]})");
    h.Step();
    // Throws away the "update" mark of the first frame, so the later comparisons cover only the
    // frames after the post.
    journal.clear();
    std::thread::id worker;
    std::thread([&] {
        worker = std::this_thread::get_id();
        Events().Post(Ping{1});
    }).join();
    EXPECT_TRUE(journal.empty()) << "nothing is delivered before the next frame";

    h.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"l ping 1", "update"}));
    ASSERT_EQ(deliveredOn.size(), 1u);
    EXPECT_EQ(deliveredOn[0], std::this_thread::get_id());
    EXPECT_NE(deliveredOn[0], worker);

    h.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"l ping 1", "update", "update"})) << "delivered once";
}

TEST_F(EventChannelTest, ASubscriberDestroyedBySceneLoadGetsNothingAndIsDropped) {
    h.LoadSceneJson(
        R"({"objects": [{"name": "Old", "components": [{"type": "TestListener", "label": "old"}]}]})",
        "First");
    // Posted while only the old listener is subscribed. It is delivered after the second load, so
    // it goes to whoever is subscribed at delivery.
    Events().Post(Ping{1});
    // The new scene's listener may well take the slot the old one left.
    h.LoadSceneJson(
        R"({"objects": [{"name": "New", "components": [{"type": "TestListener", "label": "new"}]}]})",
        "Second");
    // The old subscription is gone before any frame has delivered events.
    EXPECT_EQ(Events().SubscriptionCount<Ping>(), 1u);
    h.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"new ping 1"}));

    // Many loads, no events at all: the list still does not grow.
    for (int i = 0; i < 20; ++i)
        h.LoadSceneJson(R"({"objects": [{"name": "Next", "components": [{"type": "TestListener"}]}]})",
                        "Next");
    EXPECT_EQ(Events().SubscriptionCount<Ping>(), 1u);
}

TEST_F(EventChannelTest, ADestroyedSubscriberIsDroppedAtTheNextDelivery) {
    Listener& gone = Add("gone");
    Add("kept");
    Destroy(gone.GetGameObject());
    h.Step();  // destroyed at the end of a frame step
    // The step carried out the destruction but had no event to deliver, so the dead entry is still
    // counted. The delivery below drops it.
    EXPECT_EQ(Events().SubscriptionCount<Ping>(), 2u) << "nothing has looked at the list yet";
    Events().Post(Ping{1});
    h.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"kept ping 1"}));
    EXPECT_EQ(Events().SubscriptionCount<Ping>(), 1u);
}

TEST_F(EventChannelTest, AnObjectWhoseDestructionWasRequestedGetsNothingMore) {
    Listener& doomed = Add("doomed");
    Ref<Listener> ref = doomed;
    // A function posted before the event destroys the subscriber in the same delivery.
    h.GetEngine().Post([ref] {
        // Destroy only requests removal here, and the object lives until the end of the step. The
        // ping later in the same delivery must therefore be withheld because of the request alone.
        if (ref) Destroy(ref->GetGameObject());
    });
    Events().Post(Ping{1});
    h.Step();
    EXPECT_TRUE(journal.empty());
}

TEST_F(EventChannelTest, SubscribingTheSameHandlerTwiceAddsNothing) {
    // One place in the code that subscribes a lambda, run twice (a start-up that runs again).
    auto subscribeLambda = [](EventChannel& events, Listener& l, std::string tag) {
        Ref<Listener> ref = l;
        // Both calls run this one lambda expression, so the handler has the same type whatever it
        // captured, and that is what marks the second call as a repeat.
        events.Subscribe<Ping>(
            l, [ref, tag](const Ping& p) { journal.push_back(Entry(ref->label + tag, p.n)); });
    };
    struct Case {
        const char* name;
        std::function<void(EventChannel&, Listener&, Listener&)> subscribe;
        std::vector<std::string> expected;
    } cases[] = {
        {"a member handler twice",
         [](EventChannel& e, Listener& a, Listener&) { e.Subscribe(a, &Listener::OnPing); },
         {"a ping 1"}},
        {"one lambda expression twice, other captures",
         [&](EventChannel& e, Listener& a, Listener&) {
             subscribeLambda(e, a, " lambda");
             // The expected list holds " lambda" only: the first captures stay, and the later ones
             // do not replace them.
             subscribeLambda(e, a, " second capture");
         },
         {"a ping 1", "a lambda ping 1"}},
        {"two handlers of one component",
         [](EventChannel& e, Listener& a, Listener&) { e.Subscribe(a, &Listener::OnPingAgain); },
         {"a ping 1", "a again ping 1"}},
        {"one handler of two components",
         [](EventChannel& e, Listener&, Listener& b) { e.Subscribe(b, &Listener::OnPing); },
         {"a ping 1", "b ping 1"}},
        {"a handler unsubscribed",
         [](EventChannel& e, Listener& a, Listener&) { e.Unsubscribe(a, &Listener::OnPing); },
         {}},
        {"an owner unsubscribed from the type",
         [&](EventChannel& e, Listener& a, Listener&) {
             subscribeLambda(e, a, " lambda");
             // Removes both of the owner's Ping handlers, the member one from Awake and the
             // lambda.
             e.Unsubscribe<Ping>(a);
         },
         {}},
        {"an owner unsubscribed from everything",
         [](EventChannel& e, Listener& a, Listener&) { e.UnsubscribeAll(a); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps subscriptions from carrying over to the next.
        test::Harness fresh;
        Listener& a = fresh.GetEngine().CreateObject("a").AddComponent<Listener>();  // subscribed in Awake
        a.label = "a";
        Listener& b = fresh.GetEngine().CreateObject("b").AddComponent<Listener>();
        b.label = "b";
        // Takes back b's own subscription from Awake, so each case starts with `a` as the only
        // subscriber.
        fresh.GetEngine().Events().Unsubscribe(b, &Listener::OnPing);
        c.subscribe(fresh.GetEngine().Events(), a, b);
        // The second run must change nothing. For the unsubscribing cases this also covers
        // removing a handler that is already gone.
        c.subscribe(fresh.GetEngine().Events(), a, b);
        journal.clear();
        fresh.GetEngine().Events().Post(Ping{1});
        fresh.Step();
        EXPECT_EQ(journal, c.expected);
    }
}

TEST_F(EventChannelTest, FunctionsAndEventsFromManyThreadsComeInTheOrderTheyWereQueued) {
    Listener& l = Add("l");
    std::vector<int> seen;
    Events().Subscribe<Ping>(l, [&seen](const Ping& p) { seen.push_back(p.n); });
    // Tickets are drawn and posted under one lock, so ticket order is queue order.
    std::mutex ticketMutex;
    int next = 0;
    auto worker = [&] {
        for (int i = 0; i < 200; ++i) {
            std::lock_guard lock(ticketMutex);
            int ticket = next++;
            // Tickets 0, 3, 6 and so on go in as functions and the others as events. Both kinds
            // write to one list, so handling them from separate queues would show up as a broken
            // order.
            if (ticket % 3 == 0) {
                h.GetEngine().Post([&seen, ticket] { seen.push_back(ticket); });
            } else {
                Events().Post(Ping{ticket});
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(worker);
    // All the workers must finish before the step, so that the 800 items are queued for a single
    // delivery.
    for (auto& t : threads) t.join();
    h.Step();
    ASSERT_EQ(seen.size(), 800u);
    for (int i = 0; i < 800; ++i) ASSERT_EQ(seen[i], i);
    // Of the tickets 0 to 799, 267 are multiples of 3 and went in as functions, which leaves 533
    // events for OnPing.
    EXPECT_EQ(deliveredOn.size(), 800u - 267u) << "the member handler saw every event too";
}

TEST_F(EventChannelTest, WhatIsPostedDuringDeliveryArrivesNextFrame) {
    Listener& l = Add("l");
    Events().Subscribe<Ping>(l, [this](const Ping& p) {
        // Pings 1 and 2 each post the next number, while 3 and 10 post nothing, so the chain stops
        // by itself.
        if (p.n < 3) Events().Post(Ping{p.n + 1});
    });
    // Queued before Ping 1, so it runs first and its Ping 10 is posted ahead of the handler's Ping
    // 2. The next frame delivers them in that order.
    h.GetEngine().Post([this] { Events().Post(Ping{10}); });
    Events().Post(Ping{1});
    h.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"l ping 1"}));
    h.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"l ping 1", "l ping 10", "l ping 2"}));
    h.Step();
    EXPECT_EQ(journal.back(), "l ping 3");
    h.Step();
    EXPECT_EQ(journal.size(), 4u) << "the chain ends";
}

TEST_F(EventChannelTest, HandlersMaySubscribeAndUnsubscribeWhileDelivering) {
    // The first subscriber removes the second and adds many more, so the list grows under the loop.
    Listener& first = Add("first");
    // Removes the handler from Awake, so `first` has only the lambda below and writes nothing to
    // the journal.
    Events().UnsubscribeAll(first);
    std::vector<Ref<Listener>> late;
    Listener* second = nullptr;
    // Captures by reference, because `second` and `late` are filled in after this call. Both must
    // be ready before the first event is delivered.
    Events().Subscribe<Ping>(first, [&](const Ping&) {
        Events().Unsubscribe(*second, &Listener::OnPing);
        for (auto& r : late) Events().Subscribe(*r, &Listener::OnPing);
    });
    second = &Add("second");
    Add("third");
    for (int i = 0; i < 50; ++i) late.push_back(Add("late" + std::to_string(i)));
    // Awake subscribed these 50 as well. They are taken off again so that the handler adds them in
    // the middle of a delivery.
    for (auto& r : late) Events().UnsubscribeAll(*r);

    Events().Post(Ping{1});
    h.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"third ping 1"}))
        << "the removed one gets nothing, the added ones wait for the next event";
    journal.clear();
    Events().Post(Ping{2});
    h.Step();
    // The third listener and the 50 late ones answer. The first handler runs again too, but
    // subscribing them a second time adds nothing.
    EXPECT_EQ(journal.size(), 51u);
    // The lambda of `first`, the third listener and the 50 late ones make 52.
    EXPECT_EQ(Events().SubscriptionCount<Ping>(), 52u);
}

TEST_F(EventChannelTest, EventsOfOtherTypesReachOnlyTheirSubscribers) {
    Listener& l = Add("l");
    int others = 0;
    Events().Subscribe<Other>(l, [&others](const Other&) { ++others; });
    Events().Post(Other{});
    Events().Post(Other{});
    h.Step();
    EXPECT_EQ(others, 2);
    // The listener is also subscribed to Ping, so an empty journal shows that Other events did not
    // reach that handler.
    EXPECT_TRUE(journal.empty());
}

TEST_F(EventChannelTest, EachEngineDeliversToItsOwnComponents) {
    Add("l");
    // Built after the harness's engine, so delivery through a static look-up would search here and
    // not find the listener.
    Engine newer;  // now the engine that static look-ups reach
    Events().Post(Ping{1});
    h.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"l ping 1"}));
}

}  // namespace
}  // namespace qb
