#pragma once
// The game manager: created with the first scene and kept for the whole run. It holds the game state
// every other component reads and writes, opens the level scenes and owns the save file.
//
// One component, its operations in one file per concern:
//   game/singleton.cpp          set-up, level opening, save and load, bounds, vibration, brick unlocks
//   services/ads.cpp            the advertising service's start, loads, placements and its events
//   services/consent.cpp        the region test (IsFromEU)
//   services/connectivity.cpp   the connectivity check
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/save_writer.h"
#include "game/settings.h"
#include "platform/core/object.h"
#include "platform/core/sequence.h"
#include "platform/sdk/events.h"

namespace qb {

class HUD;
struct Save;
struct SingletonAccess;

class Singleton : public Component {
public:
    /// The one game manager; null until the first is created.
    static Singleton* Instance() { return _instance.Get(); }

    static constexpr int LEVELS_COUNT = 30;
    static constexpr int ENV_COUNT = 6;
    static constexpr int RATE_LEVEL = 8;
    static constexpr int CHARACTERS_COUNT = 9;
    static constexpr int COLORS_COUNT = 9;
    static constexpr int BRICKS_COUNT = 9;
    static constexpr std::array<int, 9> BRICK_UNLOCK_LEVELS = {0, 5, 10, 20, 30, 40, 60, 80, 100};
    /// How long the phone buzzes on a knock-back and at a game over, in milliseconds.
    static constexpr int HIT_VIBRATION_MS = 40;
    static constexpr int GAME_OVER_VIBRATION_MS = 400;
    // A setting of the build, read from the settings file when the game manager is created.
    static inline std::string AD_APP_KEY;

    bool gamePaused = false;
    bool showInterstitial = false;
    bool ratePopUp = false;
    bool rewardPopUp = false;
    bool disableVib = false;
    bool disableSounds = false;
    int currentLevel = 1;
    int currentLevelReal = 0;
    int coins = 0;
    int pickedBricks = 0;
    int currentCharacter = 0;
    int currentColor = 0;
    int currentBrick = 0;
    bool asked = false;
    bool agreed = false;
    bool rated = false;
    std::vector<bool> charsOwned;
    std::vector<bool> colorsOwned;
    std::vector<bool> bricksOwned;
    int adBannerRetryAttempt = 0;
    int adInterRetryAttempt = 0;
    int adRewardedRetryAttempt = 0;
    int width = 0;
    int height = 0;
    Ref<HUD> hud;
    int take = 0;
    bool connected = false;

    /// Asks for the ad step (or the store-review step while one is due), pauses the game and loads the
    /// scene of currentLevel. Neither saves nor changes currentLevel.
    void OpenLevel();
    /// Writes the persisted fields to the save file, replacing it whole. A failure is logged once for
    /// each stretch of failures; the state stays in memory and is saved again once a second until the
    /// storage takes it.
    void SaveGame();
    /// Raise the level by one and the coins by `n`, stopping at the save file's bounds: a value past
    /// them would be brought back at the next launch, and progress must never move backwards.
    void NextLevel();
    void AddCoins(int n);
    /// The saves written since the game manager was made (scenarios count them).
    int SavesWritten() const { return savesWritten_; }
    /// Owns brick skin i exactly when currentLevel has reached BRICK_UNLOCK_LEVELS[i]; does not save.
    void TryUnlockBrick();
    /// Buzzes the device for `time` ms unless the player switched vibration off; `type` names the
    /// occasion ("Hit", "GameOver"). A device without vibration does nothing.
    void Vibrate(const std::string& type, int time);
    void PlayBackgroundMusic() {}
    void PauseBackgroundMusic() {}
    void InitAds();
    void ShowBanner();
    void LoadInterstitial();
    void InitAnalytics();
    /// The delayed step after a report that no rewarded video is available. The advertising service keeps
    /// its rewarded videos loaded by itself, so there is nothing to ask it for.
    void LoadRewarded() {}
    /// The wait before retrying after the counter has been raised to `attempt`: 2^min(6, attempt) seconds.
    static double RetryDelay(int attempt);

    // The advertising service's events, subscribed by InitAds (services/ads.cpp).
    void BannerAdLoadedEvent(const BannerLoaded& e);
    void BannerAdLoadFailedEvent(const BannerLoadFailed& e);
    void BannerAdClickedEvent(const BannerClicked& e);
    void BannerAdScreenPresentedEvent(const BannerScreenPresented& e);
    void BannerAdScreenDismissedEvent(const BannerScreenDismissed& e);
    void BannerAdLeftApplicationEvent(const BannerLeftApplication& e);
    void InterstitialAdReadyEvent(const InterstitialReady& e);
    void InterstitialAdLoadFailedEvent(const InterstitialLoadFailed& e);
    void InterstitialAdShowSucceededEvent(const InterstitialShowSucceeded& e);
    void InterstitialAdShowFailedEvent(const InterstitialShowFailed& e);
    void InterstitialAdClickedEvent(const InterstitialClicked& e);
    void InterstitialAdOpenedEvent(const InterstitialOpened& e);
    void InterstitialAdClosedEvent(const InterstitialClosed& e);
    void RewardedVideoAdOpenedEvent(const RewardedVideoOpened& e);
    void RewardedVideoAdClosedEvent(const RewardedVideoClosed& e);
    void RewardedVideoAvailabilityChangedEvent(const RewardedVideoAvailabilityChanged& e);
    void RewardedVideoAdStartedEvent(const RewardedVideoStarted& e);
    void RewardedVideoAdEndedEvent(const RewardedVideoEnded& e);
    void RewardedVideoAdRewardedEvent(const RewardedVideoRewarded& e);
    void RewardedVideoAdShowFailedEvent(const RewardedVideoShowFailed& e);
    /// Whether the device's country is in the EU country list; a country that cannot be found counts
    /// as in it, so the player is asked. The device is asked once, at the first call.
    bool IsFromEU() const;
    /// Starts the connectivity check; its result goes to `connected` and the log only.
    void CallCheckInternetConnection();
    /// The settings of the build, read when the game manager was created.
    const BuildSettings& Settings() const { return settings_; }

    static void Reflect(TypeBuilder<Singleton>& t);
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    /// The save file in the data directory.
    static std::filesystem::path SavePath();

private:
    friend struct SingletonAccess;  // benchmarks reach LoadGame

    static inline Ref<Singleton> _instance;
    /// The device's country as first asked (services/consent.cpp); none asked yet when empty.
    mutable std::optional<std::optional<std::string>> deviceCountry_;

    /// Reads the save file into the fields; true when it, or the previous record kept beside it, held a
    /// record. A file that cannot be read is moved aside and the game starts as at a first launch.
    bool LoadGame();
    enum class SaveRead { Loaded, Recovered, Fresh };
    /// The record of the save file, or of the previous one when the save file does not read; logs one line
    /// for a file that does not read and one for values out of bounds.
    SaveRead ReadSaveFile(Save& record);
    void RequestStoreReview();
    /// Subscribes the twenty advertising handlers; again adds nothing.
    void SubscribeAdEvents();
    Sequence CheckInternetConnection();
    void LowerResolution();
    /// Forces the save file to disk if a save happened since the last time.
    void FlushSave();
    /// Saves again while the last save failed, at most once a second.
    void RetryFailedSave();

    BuildSettings settings_;
    // The lists exist only once LoadGame has made them; a save before that stores them as absent.
    bool listsCreated_ = false;
    bool unflushed_ = false;
    int savesWritten_ = 0;
    SaveWriter saveWriter_;
    double nextSaveRetry_ = 0;
    // Set while the save file holds something unreadable that could not be moved aside yet: the next save
    // moves it to a free name of this base first, and saves nothing if it cannot.
    std::filesystem::path pendingAside_;
};

}  // namespace qb
