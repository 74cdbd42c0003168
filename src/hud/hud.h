#pragma once
// The HUD of a level scene: every on-screen control of the level, found by name in its own subtree.
//
//   hud.h              fields, registries and every operation
//   hud.cpp            registries, wiring, tablet layout, start sequence
//   hud_start.cpp      tap to play, tutorial, build buttons, closing the pick screen
//   hud_counters.cpp   progress bar, coin counter, environment progress, brick counter, praise
//   hud_end.cpp        level finished, game over, repeat and skip
//   hud_settings.cpp   sound and vibration toggles, settings panel, pause
//   shop/pick_screen.cpp   the pick screen: tabs, choosing and buying items
//   shop/reward.cpp        the reward pop-up's opening and closing
//   services/rewarded_offers.cpp   the rewarded offers and their grant
//   services/consent.cpp   the consent window and the start screen's "Privacy" entry
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace qb {

/// The HUD's screens: the start screen, the run, the level finished, the run lost. Scene and scenario
/// files name them "Menu", "IG", "Finish" and "GameOver".
enum class HudState { Menu, IG, Finish, GameOver };
/// The name scene and scenario files give a state; "?" for a value outside the four.
const char* HudStateName(HudState state);
std::ostream& operator<<(std::ostream& out, HudState state);

class HUD : public Component {
public:
    /// The HUD of the level scene now loaded; null until the first HUD starts.
    static HUD* Instance() { return instance_.Get(); }

    std::map<std::string, Ref<Button>> buttonDict;
    std::map<std::string, Ref<Text>> textDict;
    Ref<GameObject> progress;
    Ref<GameObject> progressEnv;
    Ref<GameObject> policy;
    Ref<GameObject> paused;
    Ref<GameObject> settings;
    Ref<GameObject> build;
    Ref<GameObject> pick;
    Ref<GameObject> gameOver;
    Ref<GameObject> levelFinished;
    Ref<GameObject> rewards;
    std::string adRewardedState;
    bool tablet = false;
    HudState state = HudState::Menu;
    int showedPickedBricks = 0;
    bool pickIncrementRunning = false;
    // Sprites of the build buttons by resource path: index 0 released, index 1 pressed.
    std::vector<Sprite> floors;
    std::vector<Sprite> ladders;
    std::vector<Sprite> stairs;

    static void Reflect(TypeBuilder<HUD>& t);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Registry entry points for the scene.
    void SetText(const std::string& objectName, const std::string& text);
    void HideText(const std::string& objectName);

    // Level start, tutorial and build buttons.
    void OnTapToPlayPressed();
    void StartTutorial();
    void FloorPressed();
    void LadderPressed();
    void StairPressed();
    void ReInitBuildButtons();
    void HideBuild();
    void OnClosePressed();

    // Counters and effects.
    void UpdateProgress(float val);
    void HideProgress();
    void UpdateCoins();
    void SetEnvProgress();
    void UpdatePickedBricks(bool pick);
    void ShowMessage();

    // Level end.
    void LevelFinished();
    void GameOver();
    void OnRepeatPressed();
    void OnSkipPressed();

    // Rewarded offers.
    void OnGetBonusCoinsPressed();
    void OnNoBonusPressed();
    void OnGetDiamonds50Pressed();
    void OnSkipLevelPressed();
    /// The advertising service's reward, forwarded by the game manager: grants the pending offer.
    void OnRewardedAdSuccess();
    void RewardedAdSuccess();

    // Settings and pause.
    void OnSettingsPressed();
    void OnSoundsPressed(bool set);
    void OnVibrationsPressed(bool set);
    void PauseGame();
    void ContinueGame();

    // Pick screen.
    /// Opens the pick screen on the tab of a mode word ("Character", "Color", "Brick") and fills it.
    void OnPickPressed(const std::string& mode);
    /// Buys a random unowned item of the tab for `price` coins, when the coins reach it.
    void OnBuyButtonPressed(const std::string& mode, int price);
    /// Owns and chooses an item, saves, and fills the tab again.
    void OnPickButtonPressed(int index, const std::string& mode);

    // Reward pop-up.
    void ShowRewardPopUp();
    void HideReward();
    // Consent.
    void AskForConsent();
    void ConsentResponse(bool given);
    void OnPolicyButtonPressed();
    /// The start screen's "Privacy" entry: the consent window again, for a player in the EU list.
    void OnPrivacyPressed();

    /// The coin counter's text for a balance: "9999  ", "12K  ", "3M  ".
    static std::string CoinText(int coins);
    static constexpr const char* PRAISE_WORDS[10] = {"AWESOME!",  "IQ 200!",     "PERFECT!", "AMAZING!",
                                                     "STUNNING!", "INCREDIBLE!", "NICE!",    "COOL!",
                                                     "MATHSTER!", "SMART!"};

private:
    // The start sequence's parts, in order.
    void FillTextRegistry();
    bool TabletLayoutApplies() const;
    void ApplyTabletLayout();
    void WireButtons();
    void WireButton(Button& button);
    void SetInitialTexts();
    void RegisterPickButtons();
    void ShowStoredToggles();
    /// Shows the "Privacy" entry only to a player whose country is in the EU list.
    void ShowPrivacyEntry();

    Sequence TutorialTitle();
    Sequence CountBricks(int step);
    Sequence HideMessageLater();
    Sequence EndOfLevel(bool finished);
    Sequence RepeatLater();
    /// The 50-coins and skip-level offers: hides the offer's button and asks for a video.
    void RequestRewardedVideo(std::string_view button, const char* offer);

    // Look-ups of registered elements; null (and nothing done) when the scene lacks one.
    Button* FindButton(std::string_view name) const;
    Text* FindText(std::string_view name) const;
    GameObject* ButtonObject(std::string_view name) const;
    GameObject* TextObject(std::string_view name) const;
    void SetButtonSprite(std::string_view button, const std::vector<Sprite>& sprites, size_t index);
    static void SetActive(const Ref<GameObject>& object, bool active);
    static void SetParentActive(const Ref<GameObject>& object, bool active);
    static void PlayDefaultClip(GameObject* object);
    static void PlayClip(GameObject* object, std::string_view clip);

    static inline Ref<HUD> instance_;
};

}  // namespace qb
