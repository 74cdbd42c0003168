#pragma once
// The advertising service: banner, interstitial, rewarded videos and the consent flag it is started
// with. What the service reports back comes as the twenty events of platform/sdk/events.h.
//
//   AdService        what the game asks of any advertising service
//   AdSimulation     how the simulated one behaves: fill rate, failed loads, load time, countdown
//   SimulatedAds     desktop and headless runs: loads on its own clock, shows the test advertisement
//   RecordingAds     tests: writes every call down, posts only the events the test asks for
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event_channel.h"
#include "platform/core/object.h"
#include "platform/sdk/call_log.h"
#include "platform/sdk/events.h"

namespace qb {

class Engine;
class Text;

class AdService {
public:
    virtual ~AdService() = default;

    /// The player's consent to personalised advertising; set before Init.
    virtual void SetConsent(bool consent) = 0;
    virtual void Init(const std::string& appKey) = 0;
    /// Loads a banner of the standard size at the bottom of the screen, shown once loaded. Accepted before
    /// Init without harm.
    virtual void LoadBanner() = 0;
    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() = 0;
    /// Shows the ready interstitial; returns at once, the advertisement runs on its own.
    virtual void ShowInterstitial() = 0;
    /// Whether a rewarded video is loaded; the service keeps one loaded by itself.
    virtual bool IsRewardedVideoAvailable() = 0;
    /// Shows the available rewarded video; returns at once. An earned reward comes as RewardedVideoRewarded.
    virtual void ShowRewardedVideo() = 0;
    virtual void SetPaused(bool paused) = 0;
    /// Frame step 6, before the pointer events: a service with a clock of its own advances it.
    virtual void Update() {}
};

/// How the simulated service behaves. Times are unscaled seconds: the service runs beside the game, so
/// a paused game (time scale 0) does not hold it.
struct AdSimulation {
    /// The chance that a load fills, 0 to 1. Below 1 each load draws from the engine's random generator,
    /// so a run with the same seed fills the same loads; at 1 nothing is drawn.
    double fillRate = 1;
    /// Loads of each format that fail before any may fill.
    int failFirstLoads = 0;
    /// From a load request to its report.
    float loadSeconds = 0;
    /// A rewarded video's countdown before it earns its reward.
    float rewardSeconds = 3;
    /// After a rewarded load that did not fill, the service tries again by itself this much later.
    float rewardedRetrySeconds = 5;

    /// The object "simulatedAds" of a settings file's text, over the defaults; each entry that is not a
    /// number in range is one problem and keeps its default. A text without the object gives the defaults.
    static AdSimulation Parse(std::string_view settingsJson, std::vector<std::string>& problems);
    /// The resources' settings file; problems are logged, one line each.
    static AdSimulation Load();
};

/// For desktop and headless runs: what a real service would do, on its own clock. Loads report after
/// loadSeconds and fill by the fill rate; a shown advertisement is the test advertisement, a full-screen
/// panel made of user-interface objects ("TestAd"), closed by its button "TestAdCloseButton". A rewarded
/// video counts down on the panel and earns its reward at zero; closed before, it earns nothing.
class SimulatedAds : public AdService {
public:
    explicit SimulatedAds(Engine& engine);
    ~SimulatedAds() override;

    void SetConsent(bool consent) override;
    void Init(const std::string& appKey) override;
    void LoadBanner() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() override { return interstitialLoaded_; }
    void ShowInterstitial() override;
    bool IsRewardedVideoAvailable() override { return rewardedAvailable_; }
    void ShowRewardedVideo() override;
    void SetPaused(bool paused) override;
    void Update() override;

    /// How it behaves; read from the settings file at first need unless set before.
    const AdSimulation& Simulation();
    void SetSimulation(const AdSimulation& simulation);
    /// Closes the test advertisement, as its close button does; nothing when none shows.
    void CloseAdvertisement();
    /// The test advertisement's panel while one shows.
    GameObject* Panel() const;

private:
    enum class Format { Banner, Interstitial, Rewarded };
    enum class Showing { None, Interstitial, Rewarded };
    struct PendingLoad {
        Format format;
        double due;
    };

    double Now() const;
    void StartLoad(Format format, double delay);
    void FinishLoad(Format format);
    bool Fills(Format format);
    void ReportRewardedAvailability(bool available);
    void OpenPanel(Showing showing);
    void ClosePanel();

    Engine* engine_;
    EventChannel* events_;
    std::optional<AdSimulation> simulation_;
    bool initialised_ = false;
    std::vector<PendingLoad> loads_;
    int loadsTried_[3] = {};
    bool interstitialLoading_ = false;
    bool interstitialLoaded_ = false;
    bool rewardedLoading_ = false;
    bool rewardedAvailable_ = false;
    std::optional<bool> rewardedReported_;
    Showing showing_ = Showing::None;
    double rewardDue_ = 0;
    bool rewardEarned_ = false;
    Ref<GameObject> panel_;
    Ref<Text> countdown_;
    // The close button's listener holds this weakly: the panel may outlive a service made in a test.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

/// For tests: writes every call to its log ("ads.LoadBanner"); readiness and availability are set by the
/// test, and so is every event, which the fake posts only when told to.
class RecordingAds : public AdService {
public:
    explicit RecordingAds(EventChannel& events, std::shared_ptr<CallLog> log = NewCallLog())
        : events_(&events), log_(std::move(log)) {}

    bool interstitialReady = false;
    bool rewardedAvailable = false;

    void SetConsent(bool consent) override;
    void Init(const std::string& appKey) override;
    void LoadBanner() override { log_->Add("ads.LoadBanner"); }
    void LoadInterstitial() override { log_->Add("ads.LoadInterstitial"); }
    bool IsInterstitialReady() override;
    void ShowInterstitial() override { log_->Add("ads.ShowInterstitial"); }
    bool IsRewardedVideoAvailable() override;
    void ShowRewardedVideo() override { log_->Add("ads.ShowRewardedVideo"); }
    void SetPaused(bool paused) override;

    CallLog& Log() { return *log_; }

    /// Posts an event as the service would; safe from any thread.
    template <class E>
    void Emit(E event) {
        events_->Post(std::move(event));
    }

private:
    EventChannel* events_;
    std::shared_ptr<CallLog> log_;
};

}  // namespace qb
