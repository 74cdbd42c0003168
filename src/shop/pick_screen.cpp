// The pick screen, one of the HUD's screens: three tabs of nine items (characters, colours, brick
// skins), the chosen mark, the lock overlays, choosing an owned item and buying a random unowned one.
//
// Every fill starts from scratch: the listeners of the buy button and of the item buttons are removed
// and added again, so opening a tab again never stacks them. Overlays stay active and are shown and
// hidden by their colour's alpha.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/core/random.h"
#include "platform/sdk/services.h"
#include "runner/main_character.h"
#include "services/analytics_events.h"
#include "shop/camera_parent.h"

namespace qb {
namespace {

constexpr int ITEMS = 9;

/// One tab of the catalogue: its mode word (also part of its sprites' paths), title, price and the
/// game manager's fields that say what is owned and chosen.
struct Tab {
    std::string_view mode;
    const char* title;
    int price;  // 0: not sold
    std::vector<bool> Singleton::*owned;
    int Singleton::*chosen;
};

const std::array<Tab, 3> TABS = {{
    {"Character", "CHARACTERS", 400, &Singleton::charsOwned, &Singleton::currentCharacter},
    {"Color", "COLORS", 300, &Singleton::colorsOwned, &Singleton::currentColor},
    {"Brick", "BRICKS", 0, &Singleton::bricksOwned, &Singleton::currentBrick},
}};

const Tab* TabOf(std::string_view mode) {
    for (const Tab& tab : TABS)
        if (tab.mode == mode) return &tab;
    return nullptr;
}

bool Owned(const Singleton& gm, const Tab& tab, int i) {
    const std::vector<bool>& list = gm.*tab.owned;
    return i >= 0 && static_cast<size_t>(i) < list.size() && list[static_cast<size_t>(i)];
}

/// The item button's object: "Pick/PickBottom/PickButtons/Row1/PickButton4" for item 4.
GameObject* ItemButton(int i) {
    return GameObject::Find("Pick/PickBottom/PickButtons/Row" + std::to_string(i / 3) + "/PickButton" +
                            std::to_string(i));
}

void SetAlpha(Graphic* graphic, float alpha) {
    if (graphic) graphic->color = Color{1, 1, 1, alpha};
}

void SetObjectActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

/// Shows an item's picture, chosen mark and lock overlays for what the player owns and has chosen.
void ShowItem(GameObject& item, const Tab& tab, int i, bool owned, bool chosen, const Sprite& background) {
    const bool bricks = tab.mode == "Brick";
    for (Image* image : item.GetComponentsInChildren<Image>()) {
        const std::string& name = image->GetGameObject().Name();
        if (name.find("PickButton") != std::string::npos) {
            image->SetSprite(background);
        } else if (name == "Icon") {
            image->SetSprite(Sprite::Load("UI/" + std::string(tab.mode) + std::to_string(i)));
        } else if (name == "Picked") {
            SetAlpha(image, chosen ? 1.0f : 0.0f);
        } else if (name == "Locked") {
            SetAlpha(image, !owned && !bricks ? 1.0f : 0.0f);
        } else if (name == "ProgressLocked") {
            // Brick skins are earned by level: the overlay says which.
            const bool shown = !owned && bricks;
            Text* label = image->GetGameObject().GetComponentInChildren<Text>();
            SetAlpha(image, shown ? 1.0f : 0.0f);
            SetAlpha(label, shown ? 1.0f : 0.0f);
            if (shown && label)
                label->text = "LVL " + std::to_string(Singleton::BRICK_UNLOCK_LEVELS[static_cast<size_t>(i)]);
        }
    }
}

}  // namespace

void HUD::OnPickPressed(const std::string& mode) {
    Singleton* gm = Singleton::Instance();
    const Tab* tab = TabOf(mode);
    if (!gm || !tab) return;
    const bool bricks = tab->mode == "Brick";
    MainCharacter* runner = MainCharacter::Instance();

    SetActive(pick, true);
    if (CameraParent* rig = CameraParent::Instance()) rig->ShowPickScene();
    SetObjectActive(ButtonObject("GetDiamonds50Button"), !bricks);
    SetObjectActive(ButtonObject("BuyButton"), !bricks);
    SetObjectActive(ButtonObject("CloseButton"), true);
    SetObjectActive(ButtonObject("TapToPlayButton"), false);
    SetActive(progressEnv, false);
    if (Button* charPick = FindButton("CharPick"))
        if (Transform* p = charPick->GetTransform().Parent()) p->GetGameObject().SetActive(false);

    if (GameObject* title = GameObject::Find("Pick/PickTitle/PickTitleText"))
        if (Text* label = title->GetComponent<Text>()) label->text = tab->title;
    const int chosen = gm->*tab->chosen;
    if (runner) {
        if (bricks)
            runner->ChangeBrick(false);
        else
            runner->ChangeCharacter();
    }

    if (!bricks)
        if (Button* buy = FindButton("BuyButton")) {
            if (Text* price = buy->GetGameObject().GetComponentInChildren<Text>())
                price->text = std::to_string(tab->price);
            buy->onClick.RemoveAllListeners();
            buy->onClick.AddListener([self = Ref<HUD>(this), mode, price = tab->price] {
                if (HUD* hud = self.Get()) hud->OnBuyButtonPressed(mode, price);
            });
        }

    const Sprite background = Sprite::Load("UI/" + mode + "Bg");
    for (int i = 0; i < ITEMS; ++i) {
        GameObject* item = ItemButton(i);
        if (!item) continue;
        const bool owned = Owned(*gm, *tab, i);
        if (Button* button = item->GetComponent<Button>()) {
            button->onClick.RemoveAllListeners();
            // A locked item's button does nothing.
            if (owned)
                button->onClick.AddListener([self = Ref<HUD>(this), i, mode] {
                    if (HUD* hud = self.Get()) hud->OnPickButtonPressed(i, mode);
                });
        }
        ShowItem(*item, *tab, i, owned, i == chosen, background);
    }

    // The preview shows the chosen brick skin on every tab.
    if (runner) runner->ChangeBrick(false);
}

void HUD::OnBuyButtonPressed(const std::string& mode, int price) {
    Singleton* gm = Singleton::Instance();
    const Tab* tab = TabOf(mode);
    if (!gm || !tab) return;
    LogPurchase(EventState::Attempt, std::string(mode));
    std::vector<int> unowned;
    if (gm->coins >= price)
        for (int i = 0; i < ITEMS; ++i)
            if (!Owned(*gm, *tab, i)) unowned.push_back(i);
    if (unowned.empty()) {
        LogPurchase(EventState::Failure, std::string(mode));
        return;
    }
    gm->coins -= price;
    UpdateCoins();
    LogPurchase(EventState::Success, std::string(mode));
    const int index = unowned[static_cast<size_t>(Random::Range(0, static_cast<int>(unowned.size())))];
    OnPickButtonPressed(index, mode);
    LogCustomizationUse(index);
}

void HUD::OnPickButtonPressed(int index, const std::string& mode) {
    Singleton* gm = Singleton::Instance();
    const Tab* tab = TabOf(mode);
    // Only the catalogue's nine items exist; anything else would write past the ownership list.
    if (!gm || !tab || index < 0 || index >= ITEMS) return;
    std::vector<bool>& owned = gm->*tab->owned;
    if (owned.size() <= static_cast<size_t>(index)) owned.resize(static_cast<size_t>(index) + 1, false);
    gm->*tab->chosen = index;
    owned[static_cast<size_t>(index)] = true;
    if (MainCharacter* runner = MainCharacter::Instance()) {
        if (tab->mode == "Character")
            runner->ChangeCharacter();
        else if (tab->mode == "Color")
            runner->ChangeColor();
        else
            runner->ChangeBrick(false);
    }
    gm->SaveGame();
    OnPickPressed(mode);
}

}  // namespace qb
