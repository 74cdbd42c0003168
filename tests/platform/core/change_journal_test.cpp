#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/core/engine.h"
#include "support/harness.h"

namespace qb {
namespace {

class ChangeJournalTest : public ::testing::Test {
protected:
    Engine& E() { return h.GetEngine(); }
    ChangeJournal& J() { return E().Changes(); }
    /// The names of the objects whose transforms the reader sees changed, each once.
    std::set<std::string> Read(ChangeJournal::Reader r) {
        std::vector<Transform*> out;
        J().Read(r, out);
        std::set<std::string> names;
        // The set hides order and repeats. The transforms are followed at once, so the journal
        // must not hand out one whose object is gone.
        for (Transform* t : out) names.insert(t->GetGameObject().Name());
        return names;
    }

    /// An object whose transform some system follows, as every one here is but the last test's.
    GameObject& Make(const std::string& name, Transform* parent = nullptr) {
        GameObject& o = E().CreateObject(name, parent);
        o.GetTransform().Follow();
        return o;
    }

    test::Harness h;
};

using Names = std::set<std::string>;

TEST_F(ChangeJournalTest, AReaderSeesWhatMovedSinceItLastReadDescendantsIncluded) {
    GameObject& runner = Make("Runner");
    GameObject& brick = Make("Brick", &runner.GetTransform());
    Make("Top", &brick.GetTransform());
    GameObject& tile = Make("Tile");
    ChangeJournal::Reader r = J().Open();
    EXPECT_EQ(Read(r), Names{}) << "what happened before it opened is not its business";

    runner.GetTransform().SetPosition({0, 0, 1});
    EXPECT_EQ(Read(r), (Names{"Runner", "Brick", "Top"}));
    EXPECT_EQ(Read(r), Names{}) << "read once";

    brick.GetTransform().SetLocalScale({2, 2, 2});
    tile.GetTransform().SetLocalRotation(Quat::Euler({0, 90, 0}));
    EXPECT_EQ(Read(r), (Names{"Brick", "Top", "Tile"}));
    J().Close(r);
}

TEST_F(ChangeJournalTest, ATransformMovedManyTimesIsRecordedOncePerRead) {
    GameObject& o = Make("Mover");
    ChangeJournal::Reader r = J().Open();
    for (int i = 0; i < 1000; ++i) o.GetTransform().SetPosition({0, 0, float(i)});
    EXPECT_EQ(J().Size(), 1u);
    std::vector<Transform*> out;
    J().Read(r, out);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(J().Size(), 0u) << "nothing kept that every reader has read";
    J().Close(r);
}

TEST_F(ChangeJournalTest, ReadersKeepTheirOwnCursors) {
    GameObject& a = Make("A");
    GameObject& b = Make("B");
    ChangeJournal::Reader fast = J().Open();
    ChangeJournal::Reader slow = J().Open();
    a.GetTransform().SetPosition({1, 0, 0});
    EXPECT_EQ(Read(fast), Names{"A"});
    // A is moved again after the fast reader read it: both must hear of it.
    a.GetTransform().SetPosition({2, 0, 0});
    b.GetTransform().SetPosition({2, 0, 0});
    EXPECT_EQ(Read(fast), (Names{"A", "B"}));
    EXPECT_EQ(Read(slow), (Names{"A", "B"}));
    EXPECT_EQ(Read(slow), Names{});
    EXPECT_EQ(J().Size(), 0u);

    // A reader opened later starts from then.
    ChangeJournal::Reader late = J().Open();
    b.GetTransform().SetPosition({3, 0, 0});
    EXPECT_EQ(Read(late), Names{"B"});
    J().Close(slow);
    J().Close(fast);
    a.GetTransform().SetPosition({4, 0, 0});
    EXPECT_EQ(Read(late), Names{"A"});
    J().Close(late);
}

TEST_F(ChangeJournalTest, NothingIsKeptWithoutReadersOrForObjectsThatAreGone) {
    GameObject& a = Make("A");
    a.GetTransform().SetPosition({1, 0, 0});
    EXPECT_EQ(J().Size(), 0u);

    ChangeJournal::Reader r = J().Open();
    GameObject& gone = Make("Gone");
    gone.GetTransform().SetPosition({1, 0, 0});
    a.GetTransform().SetPosition({2, 0, 0});
    E().DestroyImmediate(gone);
    EXPECT_EQ(Read(r), Names{"A"});
    J().Close(r);
    a.GetTransform().SetPosition({3, 0, 0});
    EXPECT_EQ(J().Size(), 0u);
}

TEST_F(ChangeJournalTest, AnIdleReaderHoldsWhatItHasNotReadUntilItReads) {
    std::vector<GameObject*> objects;
    for (int i = 0; i < 8; ++i) objects.push_back(&Make("O" + std::to_string(i)));
    ChangeJournal::Reader busy = J().Open();
    ChangeJournal::Reader idle = J().Open();
    for (int frame = 0; frame < 100; ++frame) {
        for (GameObject* o : objects) o->GetTransform().SetPosition({float(frame), 0, 0});
        Read(busy);
    }
    // Each frame's moves are recorded again for the busy reader; the idle one holds them all.
    EXPECT_EQ(J().Size(), 8u * 100);
    EXPECT_EQ(Read(idle).size(), 8u);
    EXPECT_EQ(J().Size(), 0u);
    J().Close(busy);
    J().Close(idle);
}

TEST(ChangeCount, GoesUpOnEveryPoseChangeHereOrAbove) {
    test::Harness h;
    Engine& e = h.GetEngine();
    GameObject& root = e.CreateObject("Root");
    GameObject& child = e.CreateObject("Child", &root.GetTransform());
    GameObject& other = e.CreateObject("Other");
    Transform& c = child.GetTransform();
    // Counts are only compared with an earlier value, so the test does not fix how far one change
    // raises them.
    uint64_t before = c.ChangeCount();
    root.GetTransform().SetPosition({1, 0, 0});
    EXPECT_GT(c.ChangeCount(), before) << "a parent move moves the child";
    before = c.ChangeCount();
    // A new parent counts as a pose change in itself, with no position set.
    c.SetParent(&other.GetTransform());
    EXPECT_GT(c.ChangeCount(), before);
    before = c.ChangeCount();
    root.GetTransform().SetPosition({5, 0, 0});
    EXPECT_EQ(c.ChangeCount(), before) << "its old parent is no longer above it";
    const uint64_t rootBefore = root.GetTransform().ChangeCount();
    c.SetLocalScale({2, 2, 2});
    EXPECT_EQ(root.GetTransform().ChangeCount(), rootBefore) << "nothing goes up the tree";
}

TEST_F(ChangeJournalTest, OnlyTransformsSomeSystemFollowsAreListed) {
    GameObject& shown = Make("Shown");
    GameObject& skin = E().CreateObject("HiddenSkin", &shown.GetTransform());
    ChangeJournal::Reader r = J().Open();
    shown.GetTransform().SetPosition({0, 0, 1});
    EXPECT_EQ(Read(r), Names{"Shown"}) << "its child follows nobody";
    // Followed from now on, its next move is listed; unfollowed, no longer.
    skin.GetTransform().Follow();
    shown.GetTransform().SetPosition({0, 0, 2});
    EXPECT_EQ(Read(r), (Names{"Shown", "HiddenSkin"}));
    skin.GetTransform().Unfollow();
    shown.GetTransform().Unfollow();
    shown.GetTransform().SetPosition({0, 0, 3});
    EXPECT_EQ(Read(r), Names{});
    J().Close(r);
}

TEST_F(ChangeJournalTest, ALocalFollowerHearsOfItsOwnChangesAndOfReparentingNotOfMovesAbove) {
    GameObject& runner = Make("Runner");
    GameObject& stack = E().CreateObject("Stack", &runner.GetTransform());
    GameObject& brick = E().CreateObject("Brick", &stack.GetTransform());
    brick.GetTransform().FollowLocal();
    Transform& b = brick.GetTransform();
    ChangeJournal::Reader r = J().Open();
    uint64_t local = b.LocalChangeCount();
    runner.GetTransform().SetPosition({0, 0, 1});
    EXPECT_EQ(Read(r), Names{"Runner"});
    EXPECT_EQ(b.LocalChangeCount(), local) << "a move above is not its own";
    b.SetLocalPosition({0, 1, 0});
    EXPECT_EQ(Read(r), Names{"Brick"});
    EXPECT_GT(b.LocalChangeCount(), local);
    // A parent changed here or above changes where it hangs.
    local = b.LocalChangeCount();
    stack.GetTransform().SetParent(nullptr);
    EXPECT_EQ(Read(r), Names{"Brick"});
    EXPECT_GT(b.LocalChangeCount(), local);
    b.SetParent(&runner.GetTransform());
    EXPECT_EQ(Read(r), (Names{"Brick"}));
    b.UnfollowLocal();
    b.SetLocalPosition({0, 2, 0});
    EXPECT_EQ(Read(r), Names{});
    J().Close(r);
}

}  // namespace
}  // namespace qb
