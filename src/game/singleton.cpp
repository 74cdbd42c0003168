#include "game/singleton.h"

#include "game/save.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/file_store.h"
#include "platform/device/screen_capture.h"
#include "platform/sdk/services.h"
#include "services/analytics_events.h"

namespace qb {

namespace {

Services& Sdk() {
    return Services::Current();
}

// ClampSave bounds the chosen items by SaveLimits and knows nothing of these counts. If they
// drifted apart, a loaded index could point past its catalogue.
static_assert(Singleton::CHARACTERS_COUNT == SaveLimits::ITEMS_PER_CATALOGUE &&
              Singleton::COLORS_COUNT == SaveLimits::ITEMS_PER_CATALOGUE &&
              Singleton::BRICKS_COUNT == SaveLimits::ITEMS_PER_CATALOGUE);

// Lists are padded to this length; only entries 0 to 8 are ever used.
constexpr size_t OWNED_LIST_LENGTH = 11;

// A list of 3 entries grows to 11, the new ones false; a longer list keeps its length. Resizing
// comes first so that entry 0, which counts as owned whatever the record says, exists even for an
// empty list.
void PadOwnedList(std::vector<bool>& list) {
    if (list.size() < OWNED_LIST_LENGTH) list.resize(OWNED_LIST_LENGTH, false);
    list[0] = true;
}

}  // namespace

// --- Creation and the first frame -----------------------------------------------------------

void Singleton::Reflect(TypeBuilder<Singleton>& t) {
    // The game's state, for scenarios and state dumps to read; the Boot scene sets none of it.
    t.Field("gamePaused", &Singleton::gamePaused)
        .Field("showInterstitial", &Singleton::showInterstitial)
        .Field("ratePopUp", &Singleton::ratePopUp)
        .Field("rewardPopUp", &Singleton::rewardPopUp)
        .Field("asked", &Singleton::asked)
        .Field("agreed", &Singleton::agreed)
        .Field("connected", &Singleton::connected)
        .Field("rated", &Singleton::rated)
        .Field("adBannerRetryAttempt", &Singleton::adBannerRetryAttempt)
        .Field("adInterRetryAttempt", &Singleton::adInterRetryAttempt)
        .Field("adRewardedRetryAttempt", &Singleton::adRewardedRetryAttempt)
        .Field("currentLevel", &Singleton::currentLevel)
        .Field("currentLevelReal", &Singleton::currentLevelReal)
        .Field("coins", &Singleton::coins)
        .Field("pickedBricks", &Singleton::pickedBricks)
        .Field("currentCharacter", &Singleton::currentCharacter)
        .Field("currentColor", &Singleton::currentColor)
        .Field("currentBrick", &Singleton::currentBrick)
        .Field("disableVib", &Singleton::disableVib)
        .Field("disableSounds", &Singleton::disableSounds);
}

void Singleton::Awake() {
    // A second manager, as from a scene loaded again, removes itself before it touches the save or
    // the state.
    if (Singleton* first = Instance(); first && first != this) {
        Destroy(GetGameObject());
        return;
    }
    _instance = this;
    DontDestroyOnLoad(GetGameObject());
    settings_ = BuildSettings::Load();
    AD_APP_KEY = settings_.adAppKey;
    gamePaused = true;
    // Must come before OpenLevel, which picks the scene from currentLevel, and before Start, whose
    // TryUnlockBrick indexes the padded brick list.
    LoadGame();
    OpenLevel();
}

void Singleton::Start() {
    showInterstitial = false;
    Application::SetTargetFrameRate(60);
    // The size is taken before LowerResolution changes it, since both scale factors apply to the
    // original.
    width = Screen::Width();
    height = Screen::Height();
    LowerResolution();
    InitAds();
    Sdk().GameAnalytics().Initialize();
    InitAnalytics();
    TryUnlockBrick();
    CallCheckInternetConnection();
}

void Singleton::LowerResolution() {
    // Single-precision products truncated toward zero: 2532 x 0.55 gives 1392.
    auto scaled = [](int pixels, float factor) {
        return static_cast<int>(static_cast<float>(pixels) * factor);
    };
    // A 32-bit process drops to 0.55 on any system. A 64-bit one goes to 0.9, where 2532 gives
    // 2278, except on Windows, which keeps its full size.
    if (!SystemInfo::Is64BitProcess()) {
        Screen::SetResolution(scaled(width, 0.55f), scaled(height, 0.55f), true);
    } else if (SystemInfo::OperatingSystem().find("Windows") == std::string::npos) {
        Screen::SetResolution(scaled(width, 0.9f), scaled(height, 0.9f), true);
    }
}

void Singleton::Update() {
    // Stands before the key test, which leaves the method on nearly every frame.
    RetryFailedSave();
    if (!Input::GetKeyDown("space")) return;
    // Level 7 with take 2 gives "scr7-2.png"; the counter keeps later shots of the same level from
    // sharing a name.
    ScreenCapture::CaptureScreenshot(
        "scr" + std::to_string(currentLevel) + "-" + std::to_string(take) + ".png", 1);
    ++take;
}

void Singleton::OnApplicationPause(bool paused) {
    if (Instance() != this) return;
    Sdk().Ads().SetPaused(paused);
    // A paused mobile app may be ended by the system without another call, so the save is synced
    // now.
    if (paused) FlushSave();
}

void Singleton::OnDestroy() {
    // A duplicate that Awake turned away also ends here; it must neither flush nor clear the
    // pointer to the real manager.
    if (Instance() != this) return;
    // The game manager dies only when the app quits.
    FlushSave();
    _instance = nullptr;
}

// --- Levels ---------------------------------------------------------------------------------

void Singleton::OpenLevel() {
    if (ratePopUp) {
        RequestStoreReview();
    } else {
        if (showInterstitial && Sdk().Ads().IsInterstitialReady()) {
            Sdk().Ads().ShowInterstitial();
            adInterRetryAttempt = 0;
            LogAdShow(AdShow::Interstitial, EventState::Attempt);
        }
        ShowBanner();
    }
    gamePaused = true;
    pickedBricks = 0;
    // The closed form of "subtract LEVELS_COUNT while above it", without its loop over huge numbers.
    currentLevelReal = currentLevel > LEVELS_COUNT ? (currentLevel - 1) % LEVELS_COUNT + 1 : currentLevel;
    SceneManager::LoadScene("Level" + std::to_string(currentLevelReal));
}

void Singleton::RequestStoreReview() {
    StoreReviewService& review = Sdk().StoreReview();
    if (!review.IsSupported()) return;
    // The identifiers are set before RetrieveAppId and the request that follows it.
    review.SetAppId("Android", settings_.androidAppId, "googleplay");
    review.SetAppId("iOS", settings_.appleAppId, "default");
    review.SetAppId("macOS", settings_.appleAppId, "default");
    review.RetrieveAppId();
    review.RequestReview();
}

void Singleton::NextLevel() {
    if (currentLevel < SaveLimits::MAX_LEVEL) ++currentLevel;
}

void Singleton::AddCoins(int n) {
    coins = n >= SaveLimits::MAX_COINS - coins ? SaveLimits::MAX_COINS : coins + n;
}

void Singleton::Vibrate(const std::string& /*type*/, int time) {
    if (disableVib) return;
    GetGameObject().GetEngine().GetDevice().Vibrate(time);
}

void Singleton::TryUnlockBrick() {
    // Each entry is worked out from the level again, so it can turn false as well as true; what
    // the save held for these bricks is overwritten.
    for (size_t i = 0; i < BRICK_UNLOCK_LEVELS.size(); ++i)
        bricksOwned[i] = currentLevel >= BRICK_UNLOCK_LEVELS[i];
}

// --- Services -------------------------------------------------------------------------------

void Singleton::InitAds() {
    // Outside the list a player counts as asked and agreeing; the next save stores it.
    if (!asked && !IsFromEU()) {
        asked = true;
        agreed = true;
    }
    // Consent is handed over before Init, and the events are subscribed before the first
    // interstitial is loaded.
    Sdk().Ads().SetConsent(agreed);
    Sdk().Ads().Init(AD_APP_KEY);
    SubscribeAdEvents();
    LoadInterstitial();
    ShowBanner();
}

void Singleton::ShowBanner() {
    Sdk().Ads().LoadBanner();
    LogAdShow(AdShow::Banner, EventState::Attempt);
}

void Singleton::LoadInterstitial() {
    Sdk().Ads().LoadInterstitial();
}

void Singleton::InitAnalytics() {
    // The check may complete on a worker thread: the callback touches only the service and the log.
    AnalyticsService* analytics = &Sdk().Analytics();
    // The lambda holds a copy of the service pointer rather than `this`, so it does not depend on
    // the manager still being alive.
    analytics->CheckAndFixDependencies([analytics](const DependencyStatus& status) {
        if (status.available) {
            analytics->CreateDefaultApp();
        } else {
            Log::Error("could not resolve all analytics dependencies: " + status.reason);
        }
    });
}

// --- The save file --------------------------------------------------------------------------

std::filesystem::path Singleton::SavePath() {
    return Application::PersistentDataPath() / SaveFormat::FILE_NAME;
}

namespace {

std::filesystem::path WithSuffix(std::filesystem::path path, const char* suffix) {
    path += suffix;
    return path;
}

/// The record in a file, its values brought within bounds with one line when they were not.
bool ReadRecord(const std::filesystem::path& file, Save& record, std::string& why, ReadFault& fault) {
    // `fault` tells about opening and reading the file. A record that was read but does not decode
    // is described by `why` alone.
    auto bytes = FileStore::Read(file, SaveFormat::MAX_BYTES, why, &fault);
    if (!bytes) return false;
    if (!DecodeSave(*bytes, record, why)) return false;
    // Only the record in memory is changed; the file keeps its old values until the next save.
    if (std::string changed = ClampSave(record); !changed.empty())
        Log::Warning("save file " + file.string() + " holds values the game cannot reach; changed " +
                     changed);
    return true;
}

}  // namespace

Singleton::SaveRead Singleton::ReadSaveFile(Save& record) {
    const std::filesystem::path path = SavePath();
    std::string why;
    // Separate from the fault of the second read below, so that the message and the choice of
    // suffix speak of the main file.
    ReadFault fault = ReadFault::Missing;
    if (ReadRecord(path, record, why, fault)) return SaveRead::Loaded;
    // A file that is really absent is a normal first launch and gets no log line. Existence is
    // asked as well because a damaged record may leave the fault at Missing.
    if (fault == ReadFault::Missing && !FileStore::Exists(path)) return SaveRead::Fresh;

    // Not being allowed to open a file is no damage: it is kept under a name of its own.
    const bool unopenable = fault == ReadFault::Unopenable;
    std::string line = "save file " + path.string() +
                       (unopenable ? " cannot be opened (" : " cannot be read (") + why + "); ";
    const std::filesystem::path base =
        WithSuffix(path, unopenable ? SaveFormat::UNREADABLE_SUFFIX : SaveFormat::CORRUPT_SUFFIX);
    std::string moveError;
    if (auto aside = FileStore::MoveAside(path, base, moveError)) {
        line += "moved it to " + aside->string();
    } else {
        // Remembered for SaveGame, which tries the move again before it writes, so the file left
        // in place is not overwritten.
        pendingAside_ = base;
        line += "could not move it aside (" + moveError + ")";
    }

    // The last save kept the record before it as the temporary file.
    const std::filesystem::path previous = FileStore::TempPath(path);
    std::string previousWhy;
    ReadFault previousFault = ReadFault::Missing;
    SaveRead outcome = SaveRead::Fresh;
    if (ReadRecord(previous, record, previousWhy, previousFault)) {
        outcome = SaveRead::Recovered;
        std::string renameError;
        // The unreadable file still occupies the path, and a rename would destroy it, so the
        // previous record is used from memory alone.
        if (!pendingAside_.empty()) {
            line += " and loaded the previous record from " + previous.string() +
                    "; nothing is saved until the file can be moved";
        } else if (FileStore::Rename(previous, path, renameError)) {
            line += " and restored the previous record from " + previous.string();
        } else {
            // A failed rename costs nothing yet: the record is already in memory and still counts
            // as recovered.
            line += " and loaded the previous record from " + previous.string() + " (" + renameError + ")";
        }
    } else {
        record = Save{};
        line += pendingAside_.empty()
                    ? " and started a new game"
                    : " and started a new game; nothing is saved until the file can be moved";
    }
    Log::Error(line);
    return outcome;
}

bool Singleton::LoadGame() {
    Save record;
    const SaveRead read = ReadSaveFile(record);
    const bool loaded = read != SaveRead::Fresh;
    // A recovered record is taken over just like one loaded normally; only Fresh goes to the
    // defaults.
    if (loaded) {
        currentLevel = record.currentLevel;
        disableVib = record.disableVib;
        disableSounds = record.disableSounds;
        // A list stored as absent becomes empty here and gets its length from PadOwnedList below.
        charsOwned = record.charsOwned.value_or(std::vector<bool>{});
        colorsOwned = record.colorsOwned.value_or(std::vector<bool>{});
        bricksOwned = record.bricksOwned.value_or(std::vector<bool>{});
        currentCharacter = record.currentCharacter;
        currentColor = record.currentColor;
        currentBrick = record.currentBrick;
        rated = record.rated;
        coins = record.coins;
        agreed = record.agreed;
        asked = record.asked;
    } else {
        coins = 0;
        currentLevel = 1;
        disableVib = false;
        // Before the lists exist, so the first record stores them as absent. A file that could not be moved
        // aside would only be replaced by it, or the save would fail with a second line about the same file.
        if (pendingAside_.empty()) SaveGame();
        charsOwned.clear();
        colorsOwned.clear();
        bricksOwned.clear();
    }
    // From here on SaveGame stores the lists. Set any earlier, the first record would hold empty
    // lists instead of absent ones.
    listsCreated_ = true;
    PadOwnedList(charsOwned);
    PadOwnedList(colorsOwned);
    PadOwnedList(bricksOwned);
    return loaded;
}

void Singleton::SaveGame() {
    Save record;
    record.coins = coins;
    record.rated = rated;
    record.asked = asked;
    record.agreed = agreed;
    if (listsCreated_) {
        record.charsOwned = charsOwned;
        record.colorsOwned = colorsOwned;
        record.bricksOwned = bricksOwned;
    } else {
        record.charsOwned.reset();
        record.colorsOwned.reset();
        record.bricksOwned.reset();
    }
    record.currentCharacter = currentCharacter;
    record.currentColor = currentColor;
    record.currentBrick = currentBrick;
    record.currentLevel = currentLevel;
    record.disableVib = disableVib;
    record.disableSounds = disableSounds;
    std::string error;
    if (!pendingAside_.empty()) {
        if (FileStore::Exists(SavePath()) && !FileStore::MoveAside(SavePath(), pendingAside_, error)) {
            saveWriter_.Fail(error);
            return;
        }
        pendingAside_.clear();
    }
    if (!saveWriter_.Write(SavePath(), record)) return;
    ++savesWritten_;
    unflushed_ = true;
}

void Singleton::RetryFailedSave() {
    // Once a second: the storage is asked again without a save, and a log line, for every frame.
    constexpr double RETRY_SECONDS = 1.0;
    if (!saveWriter_.Failing()) return;
    const double now = Time::UnscaledNow();
    if (now < nextSaveRetry_) return;
    // Moved on before the attempt, so a failed one waits as well: after a try at 12.3 seconds the
    // next comes no earlier than 13.3.
    nextSaveRetry_ = now + RETRY_SECONDS;
    SaveGame();
}

void Singleton::FlushSave() {
    // Spares a pause or quit the sync when nothing was written since the last one. After a failed
    // sync the flag stays set, so the next pause or quit tries again.
    if (!unflushed_) return;
    std::string error;
    if (!FileStore::Sync(SavePath(), error)) {
        Log::Error("could not flush the save file: " + error);
        return;
    }
    unflushed_ = false;
}

}  // namespace qb
