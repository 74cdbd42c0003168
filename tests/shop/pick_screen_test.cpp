// The pick screen as a player uses it: opened from the start screen's three buttons, items chosen and
// bought by tapping them, on the built level scenes.
#include <gtest/gtest.h>

#include <algorithm>

#include "runner/main_character.h"
#include "shop/pick_fixture.h"

namespace qb {
namespace {

using test::PickGame;
using test::PlayerState;

// Joins the gtest fixture and the game driver, so tests call Open, Tap and Gm directly. gtest
// builds a new object for each test, hence a new game. Fields a test leaves out of Open keep the
// PlayerState defaults, such as owning and wearing only character 0 and colour 0.
class PickScreen : public testing::Test, public PickGame {};

const std::string BUY = "Pick/PickBottom/PickButtons/Buttons/BuyButton";
const std::string FIFTY = "Pick/PickBottom/PickButtons/Buttons/GetDiamonds50Button";

TEST_F(PickScreen, BuyingWith399CoinsFailsAndChangesNothing) {
    Open({.level = 3, .coins = 399, .chars = {0, 2}});
    Tap("CharPick");
    // Counted, not compared: a save of the unchanged state would write the same bytes.
    const int saves = Gm().SavesWritten();
    const std::string before = SaveBytes();
    Tap(BUY);
    EXPECT_EQ(PurchaseEvents(),
              (std::vector<std::string>{"soft_currency_purchase, state=attempt, type=Character",
                                        "soft_currency_purchase, state=failure, type=Character"}));
    EXPECT_EQ(Gm().coins, 399);
    EXPECT_EQ(Owned(Gm().charsOwned), (std::vector<int>{0, 2}));
    EXPECT_EQ(Gm().currentCharacter, 0);
    EXPECT_EQ(Gm().SavesWritten(), saves) << "nothing is saved";
    EXPECT_EQ(SaveBytes(), before);
}

TEST_F(PickScreen, BuyingWithExactly400CoinsGivesOneUnownedCharacterChosenAndSaved) {
    // Only characters 3 and 7 are left to buy, so the random draw has two valid results and the
    // checks below accept either. The balance equals the price, which covers the boundary: 400 -
    // 400 = 0.
    Open({.level = 3, .coins = 400, .chars = {0, 1, 2, 4, 5, 6, 8}});
    Tap("CharPick");
    Tap(BUY);
    EXPECT_EQ(Gm().coins, 0);
    const std::vector<int> owned = Owned(Gm().charsOwned);
    ASSERT_EQ(owned.size(), 8u) << "one character more";
    const int bought = Gm().currentCharacter;
    EXPECT_TRUE(bought == 3 || bought == 7) << bought;
    EXPECT_TRUE(Gm().charsOwned[static_cast<size_t>(bought)]);
    const std::string id = std::to_string(bought);
    // A purchase also chooses the item, so the purchase pair is followed by a use pair carrying
    // the id of the character drawn.
    EXPECT_EQ(PurchaseEvents(),
              (std::vector<std::string>{"soft_currency_purchase, state=attempt, type=Character",
                                        "soft_currency_purchase, state=success, type=Character",
                                        "soft_currency_use, state=attempt, customization_id=" + id,
                                        "soft_currency_use, state=success, customization_id=" + id}));
    // Read back from the file, so this checks what was written and not only the state in memory.
    const Save stored = Stored();
    EXPECT_EQ(stored.coins, 0);
    EXPECT_EQ(stored.currentCharacter, bought);
    EXPECT_TRUE((*stored.charsOwned)[static_cast<size_t>(bought)]);
    EXPECT_EQ(Label("HUD/Money/MoneyText").text, "0  ") << "the coin counter is refreshed";

    // The tab is filled again: the mark on the new character, its lock gone, the runner wearing it.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ItemImage(i, "Picked").color.a, i == bought ? 1.0f : 0.0f);
        // Exactly one lock remains, on the character that was not drawn: 7 if 3 was bought,
        // otherwise 3. The icons are shown and hidden through their alpha, so the colour is
        // checked and not the active state.
        EXPECT_EQ(ItemImage(i, "Locked").color.a, i == (bought == 3 ? 7 : 3) ? 1.0f : 0.0f);
    }
    ASSERT_NE(MainCharacter::Instance(), nullptr);
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ(MainCharacter::Instance()->characters[static_cast<size_t>(i)]->ActiveSelf(), i == bought)
            << i;
}

TEST_F(PickScreen, EveryPurchaseGivesANewItemUntilTheTabIsOwnedAndThenFails) {
    // Pays for the eight unowned colours at 300 each, 2400 in all, and leaves 1000. The ninth
    // attempt can therefore afford the price and must fail only because nothing is left to sell.
    Open({.level = 3, .coins = 8 * 300 + 1000});
    Tap("ColorPick");
    std::vector<int> order;
    for (int k = 0; k < 8; ++k) {
        Tap(BUY);
        // A bought colour becomes the current one, so reading the choice after each tap records
        // the order in which the colours were drawn.
        order.push_back(Gm().currentColor);
    }
    EXPECT_EQ(Owned(Gm().colorsOwned), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Sorted in a copy, because the check on the draw order below still needs the original
    // sequence.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8})) << "each purchase gave a new colour";
    EXPECT_FALSE(std::is_sorted(order.begin(), order.end())) << "drawn at random, not the first unowned";
    EXPECT_EQ(Gm().coins, 1000);

    // Everything owned, 1000 coins: an attempt and a failure, nothing spent.
    const size_t events = PurchaseEvents().size();
    Tap(BUY);
    const std::vector<std::string> all = PurchaseEvents();
    // Skips the events counted before this tap, so the sixteen purchase events or more from the
    // successful buys don't enter the comparison.
    const std::vector<std::string> last(all.begin() + static_cast<long>(events), all.end());
    EXPECT_EQ(last, (std::vector<std::string>{"soft_currency_purchase, state=attempt, type=Color",
                                              "soft_currency_purchase, state=failure, type=Color"}));
    EXPECT_EQ(Gm().coins, 1000);
}

TEST_F(PickScreen, TheBricksTabShowsUnlockLevelsAndSellsNothing) {
    Open({.level = 25, .coins = 5000, .brick = 2});  // brick skins 0 to 3 are owned at level 25
    Tap("BrickPick");
    EXPECT_EQ(Label("Pick/PickTitle/PickTitleText").text, "BRICKS");
    EXPECT_FALSE(On(BUY));
    EXPECT_FALSE(On(FIFTY));
    // The first four entries are blank because those skins are owned at level 25; the loop
    // compares label text only for locked skins, from index 4 on.
    const char* LEVELS[] = {"", "", "", "", "LVL 30", "LVL 40", "LVL 60", "LVL 80", "LVL 100"};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const bool locked = i >= 4;
        EXPECT_EQ(ItemImage(i, "Locked").color.a, 0.0f) << "brick skins never show the bought lock";
        EXPECT_EQ(ItemImage(i, "ProgressLocked").color.a, locked ? 1.0f : 0.0f);
        EXPECT_EQ(LockLabel(i).color.a, locked ? 1.0f : 0.0f);
        if (locked) {
            EXPECT_EQ(LockLabel(i).text, LEVELS[i]);
        }
        EXPECT_EQ(ItemImage(i, "Picked").color.a, i == 2 ? 1.0f : 0.0f);
        EXPECT_EQ(ItemImage(i, "Icon").GetSprite().Path(), "UI/Brick" + std::to_string(i));
        EXPECT_EQ(h.Find(Item(i)).GetComponent<Image>()->GetSprite().Path(), "UI/BrickBg");
    }

    // A locked skin's button does nothing; an owned one is chosen and shown in the preview.
    Tap(Item(6));
    EXPECT_EQ(Gm().currentBrick, 2);
    Tap(Item(3));
    EXPECT_EQ(Gm().currentBrick, 3);
    EXPECT_EQ(ItemImage(3, "Picked").color.a, 1.0f);
    EXPECT_EQ(ItemImage(2, "Picked").color.a, 0.0f);
    MainCharacter& runner = *MainCharacter::Instance();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(runner.bricksPreview[static_cast<size_t>(i)]->ActiveSelf(), i == 3) << i;
    // The choice reaches the runner too, not only the preview: its first brick must be the very
    // object held as skin 3.
    EXPECT_EQ(runner.bricks[0].Get(), runner.brickSkins[3].Get());
    EXPECT_TRUE(PurchaseEvents().empty());
}

TEST_F(PickScreen, TheCharacterAndColorTabsShowTheBoughtLockOnly) {
    // The chosen character and colour have different indices, 5 and 8, so a tab that marked the
    // other tab's choice would fail.
    Open({.level = 100, .coins = 0, .chars = {0, 5}, .colors = {0, 1, 8}, .character = 5, .color = 8});
    const struct {
        const char* button;
        const char* title;
        const char* mode;
        const char* price;
        std::vector<int> owned;
        int chosen;
    } TABS[] = {{"CharPick", "CHARACTERS", "Character", "400", {0, 5}, 5},
                {"ColorPick", "COLORS", "Color", "300", {0, 1, 8}, 8}};
    for (const auto& tab : TABS) {
        SCOPED_TRACE(tab.mode);
        Tap(tab.button);
        EXPECT_EQ(Label("Pick/PickTitle/PickTitleText").text, tab.title);
        EXPECT_TRUE(On(BUY));
        EXPECT_TRUE(On(FIFTY));
        EXPECT_EQ(h.Find(BUY).GetComponentInChildren<Text>()->text, tab.price);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            const bool owned = std::count(tab.owned.begin(), tab.owned.end(), i) > 0;
            EXPECT_EQ(ItemImage(i, "Locked").color.a, owned ? 0.0f : 1.0f);
            EXPECT_EQ(ItemImage(i, "ProgressLocked").color.a, 0.0f);
            EXPECT_EQ(LockLabel(i).color.a, 0.0f);
            EXPECT_EQ(ItemImage(i, "Picked").color.a, i == tab.chosen ? 1.0f : 0.0f);
            EXPECT_EQ(ItemImage(i, "Icon").GetSprite().Path(),
                      std::string("UI/") + tab.mode + std::to_string(i));
        }
        // Item 3 is locked in both tabs, so neither choice may move, whichever tab is open.
        Tap(Item(3));  // not owned in either tab
        EXPECT_EQ(Gm().currentCharacter, 5);
        EXPECT_EQ(Gm().currentColor, 8);
        // The start screen's buttons are hidden while the pick screen is open, so it must be
        // closed before the next tab's button can be tapped.
        Tap("CloseButton");
    }
    EXPECT_TRUE(PurchaseEvents().empty());
}

TEST_F(PickScreen, ChoosingTheChosenItemAgainSavesAndChangesNothing) {
    Open({.level = 3, .coins = 50, .chars = {0, 4}, .character = 4});
    Tap("CharPick");
    // With the file gone, its existence after the tap proves that choosing the same item wrote a
    // new save.
    std::filesystem::remove(SaveFile());
    Tap(Item(4));
    ASSERT_TRUE(std::filesystem::exists(SaveFile())) << "saved again";
    EXPECT_EQ(Stored().currentCharacter, 4);
    EXPECT_EQ(Gm().currentCharacter, 4);
    EXPECT_EQ(Owned(Gm().charsOwned), (std::vector<int>{0, 4}));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ItemImage(i, "Picked").color.a, i == 4 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(Gm().coins, 50);
}

TEST_F(PickScreen, OpeningATabAgainNeverStacksListeners) {
    // Enough for two characters, so a doubled listener could really buy twice and would leave 0
    // coins instead of 400.
    Open({.level = 3, .coins = 800});
    Tap("CharPick");
    Tap("CloseButton");
    Tap("CharPick");
    // The tab has been opened twice by now; a listener left over from the first time would make
    // this count 2.
    EXPECT_EQ(Hud().buttonDict.at("BuyButton")->onClick.ListenerCount(), 1u);
    EXPECT_EQ(h.Find(Item(0)).GetComponent<Button>()->onClick.ListenerCount(), 1u);
    EXPECT_EQ(h.Find(Item(1)).GetComponent<Button>()->onClick.ListenerCount(), 0u)
        << "a locked item has none";
    Tap(BUY);
    EXPECT_EQ(Gm().coins, 400) << "the price is taken once";
    EXPECT_EQ(Owned(Gm().charsOwned).size(), 2u);
}

TEST_F(PickScreen, OpeningAndClosingSwitchTheStartScreenAndThePreview) {
    Open({.level = 3, .coins = 10, .colors = {0, 3}});
    CameraParent& rig = *CameraParent::Instance();
    const Vec3 start = rig.GetTransform().Position();
    Tap("ColorPick");
    EXPECT_TRUE(On("Pick"));
    EXPECT_TRUE(On("CloseButton"));
    for (const char* off : {"TapToPlayButton", "ProgressEnv", "CharPick"}) EXPECT_FALSE(On(off)) << off;
    EXPECT_TRUE(rig.pickScene->ActiveSelf());
    EXPECT_EQ(rig.GetTransform().Position(), (start - Vec3{100, 100, 100}));

    // Choosing a colour paints the runner and the preview at once.
    Tap(Item(3));
    EXPECT_EQ(Gm().currentColor, 3);
    ASSERT_TRUE(MainCharacter::Instance()->characterMaterial);
    EXPECT_EQ(MainCharacter::Instance()->characterMaterial->Path(), "Material/0.2/Character3");

    Tap("CloseButton");
    EXPECT_FALSE(On("Pick"));
    EXPECT_FALSE(On("CloseButton"));
    for (const char* on : {"TapToPlayButton", "ProgressEnv", "CharPick"}) EXPECT_TRUE(On(on)) << on;
    EXPECT_FALSE(rig.pickScene->ActiveSelf());
    EXPECT_EQ(rig.GetTransform().Position(), start);
    Tap("TapToPlayButton");
    EXPECT_EQ(Hud().state, HudState::IG) << "the start screen works again";
}

}  // namespace
}  // namespace qb
