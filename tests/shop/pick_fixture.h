#pragma once
// The game booted from the Boot scene and playing the built level scenes (their HUD, runner and camera
// rig), opened with a chosen balance, ownership and choice, for tests that tap the pick screen and
// watch the reward pop-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/save.h"
#include "game/save_files.h"
#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/core/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "shop/camera_parent.h"
#include "support/game_clock.h"
#include "support/harness.h"
#include "support/ui_driver.h"

namespace qb::test {

/// What the player has when a level scene opens.
struct PlayerState {
    int level = 1;
    int coins = 0;
    std::vector<int> chars{0}, colors{0};  // owned items; brick skins follow the level
    int character = 0, color = 0, brick = 0;
    bool rewardPopUp = false;
};

class PickGame {
public:
    explicit PickGame(HarnessOptions options = {}) : h(options) {}

    /// Boots if need be, gives the player `s` and opens the level scene of `s.level`; returns once its
    /// HUD has run its start sequence, in that same frame.
    HUD& Open(const PlayerState& s) {
        if (!Singleton::Instance()) {
            h.LoadScene("Boot");
            h.Step();  // the game manager's own start, which owns the brick skins by level
        }
        Singleton& gm = Gm();
        gm.currentLevel = s.level;
        gm.coins = s.coins;
        gm.TryUnlockBrick();
        Own(gm.charsOwned, s.chars);
        Own(gm.colorsOwned, s.colors);
        gm.currentCharacter = s.character;
        gm.currentColor = s.color;
        gm.currentBrick = s.brick;
        gm.rewardPopUp = s.rewardPopUp;
        return OpenLevel();
    }

    /// Opens the level scene of the game manager's level as it stands.
    HUD& OpenLevel() {
        HUD* before = HUD::Instance();
        Gm().OpenLevel();
        h.StepUntil([&] { return HUD::Instance() && HUD::Instance() != before; }, 10);
        if (!HUD::Instance() || HUD::Instance() == before)
            throw std::runtime_error("no new level scene started");
        return *HUD::Instance();
    }

    Singleton& Gm() { return *Singleton::Instance(); }
    HUD& Hud() { return *HUD::Instance(); }
    void Tap(const std::string& nameOrPath) { TapElement(h, nameOrPath); }
    void WaitSeconds(double seconds) { WaitGameSeconds(h, seconds); }
    bool On(const std::string& nameOrPath) { return h.GetEngine().Find(nameOrPath) != nullptr; }

    /// The path of item i's button on the pick screen.
    static std::string Item(int i) {
        return "Pick/PickBottom/PickButtons/Row" + std::to_string(i / 3) + "/PickButton" + std::to_string(i);
    }
    /// A named image on item i's button ("Icon", "Picked", "Locked", "ProgressLocked").
    Image& ItemImage(int i, const std::string& name) {
        return *h.Find(Item(i) + "/" + name).GetComponent<Image>();
    }
    Text& LockLabel(int i) { return *h.Find(Item(i) + "/ProgressLocked").GetComponentInChildren<Text>(); }
    Text& Label(const std::string& path) { return *h.Find(path).GetComponent<Text>(); }

    /// The analytics events about purchases, as "name, parameter=value, ..." lines.
    std::vector<std::string> PurchaseEvents() {
        std::vector<std::string> out;
        for (const AnalyticsEvent& e : h.Services().Analytics().Sent())
            if (e.name.rfind("soft_currency", 0) == 0) out.push_back(Describe(e.name, e.parameters));
        return out;
    }

    std::filesystem::path SaveFile() const { return h.DataDir() / SaveFormat::FILE_NAME; }
    std::string SaveBytes() const { return ReadBytes(SaveFile()); }
    Save Stored() const { return ReadRecord(SaveFile()); }

    /// Indices 0 to 8 whose entry is true.
    static std::vector<int> Owned(const std::vector<bool>& list) {
        std::vector<int> out;
        for (int i = 0; i < 9 && static_cast<size_t>(i) < list.size(); ++i)
            if (list[static_cast<size_t>(i)]) out.push_back(i);
        return out;
    }

    Harness h;

private:
    static void Own(std::vector<bool>& list, const std::vector<int>& owned) {
        list.assign(11, false);
        for (int i : owned) list[static_cast<size_t>(i)] = true;
    }
};

}  // namespace qb::test
