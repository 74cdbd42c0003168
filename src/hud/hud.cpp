#include "hud/hud.h"

#include <ostream>

#include "audio/audio_effects.h"
#include "game/singleton.h"
#include "platform/anim/clip_player.h"
#include "platform/core/engine.h"
#include "platform/device/device.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"

namespace qb {

namespace {
// A listener that reaches the HUD only while it lives.
std::function<void()> Call(HUD* hud, void (HUD::*fn)()) {
    return [self = Ref<HUD>(hud), fn] {
        if (HUD* h = self.Get()) (h->*fn)();
    };
}
std::function<void()> Call(HUD* hud, void (HUD::*fn)(bool), bool arg) {
    return [self = Ref<HUD>(hud), fn, arg] {
        if (HUD* h = self.Get()) (h->*fn)(arg);
    };
}
// The text is taken by value and moved into the listener, which outlives the call that wires the
// button.
std::function<void()> Call(HUD* hud, void (HUD::*fn)(const std::string&), std::string arg) {
    return [self = Ref<HUD>(hud), fn, arg = std::move(arg)] {
        if (HUD* h = self.Get()) (h->*fn)(arg);
    };
}

void SetAnchoredPosition(GameObject* object, Vec2 position) {
    if (!object) return;
    if (auto* rect = object->GetComponent<RectTransform>()) rect->anchoredPosition = position;
}

void SetUniformScale(GameObject* object, float scale) {
    if (object) object->GetTransform().SetLocalScale({scale, scale, scale});
}
}  // namespace

const char* HudStateName(HudState state) {
    switch (state) {
        case HudState::Menu:
            return "Menu";
        case HudState::IG:
            return "IG";
        case HudState::Finish:
            return "Finish";
        case HudState::GameOver:
            return "GameOver";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, HudState state) {
    return out << HudStateName(state);
}

void HUD::Reflect(TypeBuilder<HUD>& t) {
    t.Field("state", &HUD::state,
            {{"Menu", HudState::Menu},
             {"IG", HudState::IG},
             {"Finish", HudState::Finish},
             {"GameOver", HudState::GameOver}})
        .Field("adRewardedState", &HUD::adRewardedState)
        .Field("showedPickedBricks", &HUD::showedPickedBricks)
        .Field("progress", &HUD::progress)
        .Field("progressEnv", &HUD::progressEnv)
        .Field("policy", &HUD::policy)
        .Field("paused", &HUD::paused)
        .Field("settings", &HUD::settings)
        .Field("build", &HUD::build)
        .Field("pick", &HUD::pick)
        .Field("gameOver", &HUD::gameOver)
        .Field("levelFinished", &HUD::levelFinished)
        .Field("rewards", &HUD::rewards)
        .Field("floors", &HUD::floors)
        .Field("ladders", &HUD::ladders)
        .Field("stairs", &HUD::stairs);
    // The operations nothing in the game calls: the scene's clip events and controls may.
    t.Method("UpdatePickedBricks", &HUD::UpdatePickedBricks)
        .Method("ShowMessage", &HUD::ShowMessage)
        .Method("OnRepeatPressed", &HUD::OnRepeatPressed)
        .Method("OnSkipPressed", &HUD::OnSkipPressed)
        .Method("RewardedAdSuccess", &HUD::RewardedAdSuccess)
        .StaticInstance([]() -> Component* { return HUD::Instance(); });
}

void HUD::Awake() {
    FillTextRegistry();
}

// Clears the slot only while it still points here, so a HUD that started before this one was
// destroyed stays reachable.
void HUD::OnDestroy() {
    if (instance_.Get() == this) instance_ = nullptr;
}

void HUD::FillTextRegistry() {
    // emplace never replaces an entry, so old ones must go first. Among labels of the same name,
    // the first found is kept.
    textDict.clear();
    // The registry sees only active labels: open the panels whose labels it must know.
    SetActive(gameOver, true);
    SetActive(progressEnv, true);
    // Unlike gameOver, this parent stays open after the search: SetInitialTexts still has to find
    // the labels under it, and Start closes it afterwards.
    SetParentActive(progress, true);
    for (Text* text : GetGameObject().GetComponentsInChildren<Text>())
        textDict.emplace(text->GetGameObject().Name(), Ref<Text>(text));
    SetActive(gameOver, false);
}

void HUD::Start() {
    if (Singleton* gm = Singleton::Instance()) gm->hud = this;
    // A level opens on its start screen, where the phone may dim as it likes.
    GetGameObject().GetEngine().GetDevice().SetKeepScreenOn(false);
    instance_ = this;
    buttonDict.clear();
    if (TabletLayoutApplies()) ApplyTabletLayout();
    SetActive(build, true);
    SetActive(levelFinished, true);
    SetActive(gameOver, true);
    WireButtons();
    SetActive(build, false);
    SetActive(gameOver, false);
    SetInitialTexts();
    ShowStoredToggles();
    SetEnvProgress();
    SetParentActive(progress, false);
    SetActive(levelFinished, false);
    UpdateCoins();
    if (GameObject* message = TextObject("Message")) message->SetActive(false);
    if (Singleton* gm = Singleton::Instance(); gm && !gm->asked && gm->IsFromEU()) AskForConsent();
    ShowPrivacyEntry();
    RegisterPickButtons();
    if (Singleton* gm = Singleton::Instance(); gm && gm->rewardPopUp) ShowRewardPopUp();
}

// Compares height with width: 2048 by 1536 gives 1.33 and gets the tablet layout, 1920 by 1080
// gives 1.78 and does not. A width of zero or less is refused before the division, and Windows is
// excluded whatever the shape.
bool HUD::TabletLayoutApplies() const {
    Resolution r = Screen::CurrentResolution();
    if (r.width <= 0) return false;
    float aspect = static_cast<float>(r.height) / static_cast<float>(r.width);
    return aspect <= 1.4f && SystemInfo::OperatingSystem().find("Windows") == std::string::npos;
}

void HUD::ApplyTabletLayout() {
    SetAnchoredPosition(GameObject::Find("ProgressEnv"), {0, -50});
    // The parent is moved, not the bar itself; it is also the object that is shown and hidden for
    // the bar.
    if (progress && progress->GetTransform().Parent())
        SetAnchoredPosition(&progress->GetTransform().Parent()->GetGameObject(), {0, -50});
    SetUniformScale(GameObject::Find("TapToPlayBg"), 0.8f);
    SetUniformScale(GameObject::Find("Money"), 0.9f);
    SetUniformScale(GameObject::Find("RepeatButton"), 0.9f);
    SetUniformScale(build.Get(), 0.9f);
    SetAnchoredPosition(build.Get(), {0, 50});
    if (Camera* camera = Camera::Main()) camera->fieldOfView = 60;
    tablet = true;
}

void HUD::WireButtons() {
    for (Button* button : GetGameObject().GetComponentsInChildren<Button>()) WireButton(*button);
}

// Every button passed in gets the tap sound first, then the handler chosen by its object name. A
// name not listed gets the sound alone, so renaming a button in the scene silently disconnects it.
void HUD::WireButton(Button& button) {
    const std::string& name = button.GetGameObject().Name();
    button.onClick.AddListener([] {
        if (AudioEffects* effects = AudioEffects::Instance()) effects->Tap();
    });
    if (name == "TapToPlayButton" || name == "TryAgainButton" || name == "NextLevelButton") {
        button.onClick.AddListener(Call(this, &HUD::OnTapToPlayPressed));
    } else if (name == "RepeatButton") {
        // Straight to the game manager: the HUD changes none of its fields first.
        button.onClick.AddListener([] {
            if (Singleton* gm = Singleton::Instance()) gm->OpenLevel();
        });
        // Hidden only after wiring; the registry entry made below still lets FindButton reach it
        // while it is inactive.
        button.GetGameObject().SetActive(false);
    } else if (name == "CloseButton") {
        buttonDict.emplace(name, Ref<Button>(&button));
        button.onClick.AddListener(Call(this, &HUD::OnClosePressed));
        button.GetGameObject().SetActive(false);
    } else if (name == "Vibrations") {
        button.onClick.AddListener(Call(this, &HUD::OnVibrationsPressed, true));
    } else if (name == "Sounds") {
        button.onClick.AddListener(Call(this, &HUD::OnSoundsPressed, true));
    } else if (name == "CharPick") {
        button.onClick.AddListener(Call(this, &HUD::OnPickPressed, "Character"));
    } else if (name == "ColorPick") {
        button.onClick.AddListener(Call(this, &HUD::OnPickPressed, "Color"));
    } else if (name == "BrickPick") {
        button.onClick.AddListener(Call(this, &HUD::OnPickPressed, "Brick"));
    } else if (name == "GetBonusCoinsButton") {
        button.onClick.AddListener(Call(this, &HUD::OnGetBonusCoinsPressed));
    } else if (name == "NoBonusButton") {
        button.onClick.AddListener(Call(this, &HUD::OnNoBonusPressed));
    } else if (name == "SkipLevelButton") {
        button.onClick.AddListener(Call(this, &HUD::OnSkipLevelPressed));
    } else if (name == "PrivacyButton") {
        button.onClick.AddListener(Call(this, &HUD::OnPrivacyPressed));
    }
    // When two buttons share a name, both are wired but only the first can be looked up.
    buttonDict.emplace(name, Ref<Button>(&button));
}

// Fills the labels that are active now. At currentLevel 7 they read "LEVEL 7", "7" and "8".
// Without a game manager the scene's own texts stay.
void HUD::SetInitialTexts() {
    Singleton* gm = Singleton::Instance();
    if (!gm) return;
    for (Text* text : GetGameObject().GetComponentsInChildren<Text>()) {
        const std::string& name = text->GetGameObject().Name();
        if (name == "LevelName") {
            text->text = "LEVEL " + std::to_string(gm->currentLevel);
        } else if (name == "CurrentLevelText") {
            text->text = std::to_string(gm->currentLevel);
        } else if (name == "NextLevelText") {
            text->text = std::to_string(gm->currentLevel + 1);
        } else if (name == "MoneyPickText") {
            text->text = std::to_string(gm->coins) + "   ";
            SetActive(pick, false);
        } else if (name == "Place" || name == "TutorialText") {
            // Hiding does not remove a label from the registry, so SetText can bring it back later
            // if Awake registered it.
            text->GetGameObject().SetActive(false);
        }
    }
}

void HUD::RegisterPickButtons() {
    // Opened for the two searches and closed at the end, so the pick screen is closed after this
    // whatever its state was before.
    SetActive(pick, true);
    // Neither gets the tap sound; the buy button's listener is set each time the pick screen opens.
    if (GameObject* o = GameObject::Find("Pick/PickBottom/PickButtons/Buttons/GetDiamonds50Button"))
        if (auto* b = o->GetComponent<Button>()) {
            b->onClick.AddListener(Call(this, &HUD::OnGetDiamonds50Pressed));
            buttonDict.emplace("GetDiamonds50Button", Ref<Button>(b));
        }
    if (GameObject* o = GameObject::Find("Pick/PickBottom/PickButtons/Buttons/BuyButton"))
        if (auto* b = o->GetComponent<Button>()) buttonDict.emplace("BuyButton", Ref<Button>(b));
    SetActive(pick, false);
}

// Also shows the label, which undoes an earlier HideText. A name that is not registered changes
// nothing.
void HUD::SetText(const std::string& objectName, const std::string& text) {
    if (Text* label = FindText(objectName)) {
        label->text = text;
        label->GetGameObject().SetActive(true);
    }
}

void HUD::HideText(const std::string& objectName) {
    if (GameObject* o = TextObject(objectName)) o->SetActive(false);
}

// --- Look-ups ---------------------------------------------------------------------------------

Button* HUD::FindButton(std::string_view name) const {
    // The map is keyed by std::string and its default ordering takes no string_view, so the name
    // is copied for the search.
    auto it = buttonDict.find(std::string(name));
    // Null covers both a name never registered and a button that has since been destroyed; callers
    // need just one check.
    return it == buttonDict.end() ? nullptr : it->second.Get();
}

Text* HUD::FindText(std::string_view name) const {
    auto it = textDict.find(std::string(name));
    return it == textDict.end() ? nullptr : it->second.Get();
}

GameObject* HUD::ButtonObject(std::string_view name) const {
    Button* b = FindButton(name);
    return b ? &b->GetGameObject() : nullptr;
}

GameObject* HUD::TextObject(std::string_view name) const {
    Text* t = FindText(name);
    return t ? &t->GetGameObject() : nullptr;
}

void HUD::SetActive(const Ref<GameObject>& object, bool active) {
    if (GameObject* o = object.Get()) o->SetActive(active);
}

// Switches the object one level up, along with everything else below it. An object at the root has
// no parent and is left alone.
void HUD::SetParentActive(const Ref<GameObject>& object, bool active) {
    if (GameObject* o = object.Get())
        if (Transform* p = o->GetTransform().Parent()) p->GetGameObject().SetActive(active);
}

// Looks for the player on the object itself, not on its children; without one nothing plays.
void HUD::PlayDefaultClip(GameObject* object) {
    if (!object) return;
    if (auto* player = object->GetComponent<ClipPlayer>()) player->Play();
}

void HUD::PlayClip(GameObject* object, std::string_view clip) {
    if (!object) return;
    if (auto* player = object->GetComponent<ClipPlayer>()) player->Play(clip);
}

}  // namespace qb
