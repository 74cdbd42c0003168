/*
 * Stands in for an advertising service by turning requests into timed loads and reporting through
 * posted events. StartLoad queues a load with its due time; Update takes out the due ones, and
 * FinishLoad asks Fills for the outcome, sets the state flags and posts the result. A show call
 * checks those flags, opens the panel and posts the opening events. Update then runs a rewarded
 * video's countdown until CloseAdvertisement removes the panel. Without calls to Update, no queued
 * load finishes and no reward is earned.
 */
#include "platform/sdk/advertising.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/resources.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace qb {

namespace {

const char* OnOff(bool b) {
    return b ? "true" : "false";
}

// Above anything a scene draws.
constexpr int TEST_AD_SORTING_ORDER = 1000;

}  // namespace

// --- Settings -------------------------------------------------------------------------------

AdSimulation AdSimulation::Parse(std::string_view settingsJson, std::vector<std::string>& problems) {
    AdSimulation s;
    nlohmann::json doc = nlohmann::json::parse(settingsJson, nullptr, false);
    // With exceptions switched off in the parse call, broken JSON comes back as a discarded value.
    // It gives plain defaults and adds no problem, as does a document that is not an object.
    if (doc.is_discarded() || !doc.is_object()) return s;
    auto section = doc.find("simulatedAds");
    if (section == doc.end()) return s;
    if (!section->is_object()) {
        problems.push_back("settings.json: simulatedAds must be an object");
        return s;
    }
    // Reads one optional entry into a field of whatever type the caller passes. A missing entry
    // leaves the field alone without a problem.
    auto number = [&](const char* key, double low, double high, auto& out) {
        auto it = section->find(key);
        if (it == section->end()) return;
        // The type test must come first, because get<double> throws on a value that is not a
        // number. Both bounds are allowed values: fillRate 1 passes, while 1.5 adds a problem and
        // leaves the default of 1.
        if (!it->is_number() || it->get<double>() < low || it->get<double>() > high) {
            problems.push_back(std::string("settings.json: simulatedAds.") + key + " must be a number from " +
                               std::to_string(low) + " to " + std::to_string(high));
            return;
        }
        // decltype(out) is a reference type, so the reference is stripped to convert to the
        // field's own type. For the int field the fraction is cut off: 2.7 becomes 2.
        out = static_cast<std::remove_reference_t<decltype(out)>>(it->get<double>());
    };
    number("fillRate", 0, 1, s.fillRate);
    number("failFirstLoads", 0, 1000000, s.failFirstLoads);
    number("loadSeconds", 0, 3600, s.loadSeconds);
    number("rewardSeconds", 0, 3600, s.rewardSeconds);
    // The lower bound is above zero because an unfilled load queues its own retry; with no delay,
    // a fill rate of 0 would retry on every Update.
    number("rewardedRetrySeconds", 0.1, 3600, s.rewardedRetrySeconds);
    // Unknown keys are reported so that a misspelled entry does not quietly leave its default in
    // force. A new setting has to be added to this list as well as to the reads above.
    for (const auto& [key, value] : section->items())
        if (key != "fillRate" && key != "failFirstLoads" && key != "loadSeconds" && key != "rewardSeconds" &&
            key != "rewardedRetrySeconds")
            problems.push_back("settings.json: simulatedAds has no entry '" + key + "'");
    return s;
}

// A settings file that cannot be loaded gives the defaults without a message.
AdSimulation AdSimulation::Load() {
    std::vector<std::string> problems;
    AdSimulation s;
    if (auto text = Resources::LoadText("settings", {".json"})) s = Parse(*text, problems);
    for (const std::string& p : problems) Log::Error(p);
    return s;
}

// --- The simulated service ------------------------------------------------------------------

SimulatedAds::SimulatedAds(Engine& engine) : engine_(&engine), events_(&engine.Events()) {}

// The token goes first, so a close button that outlives the service finds its weak pointer expired
// and does not touch this object. ClosePanel still uses the engine, which must therefore be alive
// here.
SimulatedAds::~SimulatedAds() {
    alive_.reset();
    ClosePanel();
}

const AdSimulation& SimulatedAds::Simulation() {
    if (!simulation_) simulation_ = AdSimulation::Load();
    return *simulation_;
}

// Takes effect from the next use: loads already queued keep their due times but are filled by the
// new rules, and a running countdown keeps its end.
void SimulatedAds::SetSimulation(const AdSimulation& simulation) {
    simulation_ = simulation;
}

double SimulatedAds::Now() const {
    return engine_->GetTime().unscaledTime;
}

// Consent is logged and changes nothing in how loads are filled.
void SimulatedAds::SetConsent(bool consent) {
    Log::Info(std::string("ads: consent ") + OnOff(consent));
}

void SimulatedAds::Init(const std::string& /*appKey*/) {
    // The key is a credential of the build: it is never written to the log.
    if (initialised_) {
        Log::Info("ads: initialised again");
        return;
    }
    initialised_ = true;
    Log::Info("ads: initialised");
    // The first rewarded load starts here without a request from the game; banners and
    // interstitials wait for theirs.
    rewardedLoading_ = true;
    StartLoad(Format::Rewarded, Simulation().loadSeconds);
}

void SimulatedAds::LoadBanner() {
    // A banner asked for before start-up is accepted and forgotten: no event.
    if (!initialised_) {
        Log::Info("ads: banner requested before start-up");
        return;
    }
    // Banner requests are not merged: two calls queue two loads, and each posts its own result.
    StartLoad(Format::Banner, Simulation().loadSeconds);
}

void SimulatedAds::LoadInterstitial() {
    if (!initialised_) {
        Log::Info("ads: interstitial requested before start-up");
        events_->Post(InterstitialLoadFailed{{AD_ERROR_NOT_INITIALISED, "not initialised"}});
        return;
    }
    // An interstitial already loaded is announced again at once, so a caller waiting for the event
    // gets its answer without a new load.
    if (interstitialLoaded_) {
        events_->Post(InterstitialReady{});
        return;
    }
    // The load under way reports for this request too.
    if (interstitialLoading_) return;
    interstitialLoading_ = true;
    StartLoad(Format::Interstitial, Simulation().loadSeconds);
}

void SimulatedAds::ShowInterstitial() {
    // An open panel refuses the call too, which keeps one advertisement on screen at a time. A
    // loaded interstitial stays loaded after such a refusal.
    if (!interstitialLoaded_ || showing_ != Showing::None) {
        events_->Post(InterstitialShowFailed{{AD_ERROR_NOT_READY, "no interstitial loaded"}});
        return;
    }
    // The interstitial is used up by being shown. Nothing reloads it, so the game has to call
    // LoadInterstitial again.
    interstitialLoaded_ = false;
    Log::Info("ads: interstitial shown");
    OpenPanel(Showing::Interstitial);
    events_->Post(InterstitialOpened{});
    events_->Post(InterstitialShowSucceeded{});
}

void SimulatedAds::ShowRewardedVideo() {
    if (!rewardedAvailable_ || showing_ != Showing::None) {
        events_->Post(RewardedVideoShowFailed{{AD_ERROR_NOT_READY, "no rewarded video available"}});
        return;
    }
    Log::Info("ads: rewarded video shown");
    OpenPanel(Showing::Rewarded);
    // Both reward fields are set anew for each video; a rewardEarned_ left true from the last one
    // would keep Update from ever paying this one.
    rewardDue_ = Now() + Simulation().rewardSeconds;
    rewardEarned_ = false;
    events_->Post(RewardedVideoOpened{});
    events_->Post(RewardedVideoStarted{});
    // The video shown is used up; the next one loads once it closes.
    ReportRewardedAvailability(false);
}

void SimulatedAds::SetPaused(bool paused) {
    Log::Info(std::string("ads: paused ") + OnOff(paused));
}

void SimulatedAds::Update() {
    const double now = Now();
    // Finishing a load may start another (a rewarded retry): take the due ones out first.
    std::vector<Format> due;
    // The due loads are copied out while they are erased, so loads_ is not changed under the
    // iteration when FinishLoad queues a retry. That retry waits for a later Update.
    std::erase_if(loads_, [&](const PendingLoad& load) {
        if (load.due > now) return false;
        due.push_back(load.format);
        return true;
    });
    for (Format format : due) FinishLoad(format);

    if (showing_ != Showing::Rewarded || rewardEarned_) return;
    if (now >= rewardDue_) {
        // Set before posting and checked above, so one video pays once however long its panel
        // stays open.
        rewardEarned_ = true;
        events_->Post(RewardedVideoEnded{});
        events_->Post(RewardedVideoRewarded{{"DefaultRewardedVideo", "coins", 1}});
        if (Text* t = countdown_.Get()) t->text = "Reward earned";
    } else if (Text* t = countdown_.Get()) {
        // Rounded up so the text does not reach 0 before the reward: with 2.5 seconds left it
        // reads 3, with 0.2 left it reads 1.
        t->text = "Reward in " + std::to_string(static_cast<int>(std::ceil(rewardDue_ - now)));
    }
}

void SimulatedAds::StartLoad(Format format, double delay) {
    // The due time is absolute. Even a delay of 0 reports from Update, not from inside the
    // request.
    loads_.push_back({format, Now() + delay});
}

// Decides one load and counts it, so it must be called once per load. With failFirstLoads 2, the
// first and second loads of a format fail and the third goes on to the fill rate; each format has
// its own count.
bool SimulatedAds::Fills(Format format) {
    const AdSimulation& s = Simulation();
    int& tried = loadsTried_[static_cast<int>(format)];
    if (++tried <= s.failFirstLoads) return false;
    if (s.fillRate >= 1) return true;
    if (s.fillRate <= 0) return false;
    return engine_->GetRandom().Value() < s.fillRate;
}

void SimulatedAds::FinishLoad(Format format) {
    const bool filled = Fills(format);
    switch (format) {
        case Format::Banner:
            if (filled) {
                Log::Info("ads: banner shown");
                events_->Post(BannerLoaded{});
            } else {
                events_->Post(BannerLoadFailed{{AD_ERROR_NO_FILL, "no fill"}});
            }
            break;
        case Format::Interstitial:
            // Cleared on failure as well, since LoadInterstitial ignores requests while this is
            // set and the game could otherwise not try again.
            interstitialLoading_ = false;
            interstitialLoaded_ = filled;
            if (filled) {
                events_->Post(InterstitialReady{});
            } else {
                events_->Post(InterstitialLoadFailed{{AD_ERROR_NO_FILL, "no fill"}});
            }
            break;
        case Format::Rewarded:
            rewardedAvailable_ = filled;
            // Stays true after an unfilled load because the retry queued below is already the next
            // load.
            rewardedLoading_ = !filled;
            ReportRewardedAvailability(filled);
            // The service keeps a rewarded video loaded by itself: it tries again without being asked.
            if (!filled) StartLoad(Format::Rewarded, Simulation().rewardedRetrySeconds);
            break;
    }
}

void SimulatedAds::ReportRewardedAvailability(bool available) {
    rewardedAvailable_ = available;
    // Posts changes only. The stored value starts empty and equals neither true nor false, so the
    // first report is posted even when it is false. Loads that fail, fail and then fill give two
    // events: false, then true.
    if (rewardedReported_ == available) return;
    rewardedReported_ = available;
    events_->Post(RewardedVideoAvailabilityChanged{available});
}

void SimulatedAds::CloseAdvertisement() {
    // Kept in a local because ClosePanel resets showing_, and the events below depend on what was
    // open.
    const Showing closed = showing_;
    if (closed == Showing::None) return;
    ClosePanel();
    if (closed == Showing::Interstitial) {
        events_->Post(InterstitialClosed{});
        return;
    }
    // Closing before the countdown ends posts no reward, and Update stops counting because nothing
    // is showing any more.
    events_->Post(RewardedVideoClosed{});
    if (!rewardedLoading_ && !rewardedAvailable_) {
        rewardedLoading_ = true;
        StartLoad(Format::Rewarded, Simulation().loadSeconds);
    }
}

GameObject* SimulatedAds::Panel() const {
    return panel_.Get();
}

// --- The test advertisement -----------------------------------------------------------------

namespace {

GameObject& Element(Engine& engine, const char* name, GameObject& parent, Vec2 anchor, Vec2 position,
                    Vec2 size) {
    GameObject& o = engine.CreateObject(name, &parent.GetTransform());
    auto& rect = o.AddComponent<RectTransform>();
    // Both anchors sit at one point, so sizeDelta can carry the element's size directly.
    rect.anchorMin = rect.anchorMax = anchor;
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return o;
}

Text& Label(GameObject& o, std::string text, int fontSize, Color color) {
    auto& label = o.AddComponent<Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = color;
    // Labels let touches through; otherwise the X, which is as large as the close button, would
    // lie over it and take its touches.
    label.raycastTarget = false;
    return label;
}

}  // namespace

void SimulatedAds::OpenPanel(Showing showing) {
    showing_ = showing;
    const bool rewarded = showing == Showing::Rewarded;
    Engine& e = *engine_;
    GameObject& root = e.CreateObject("TestAd");
    root.AddComponent<Canvas>().sortingOrder = TEST_AD_SORTING_ORDER;
    // The advertisement belongs to the service, not to the scene it was shown over.
    e.KeepAlive(root);

    // Full screen and a raycast target: touches meant for the game below stop here.
    GameObject& background = e.CreateObject("TestAdBackground", &root.GetTransform());
    background.AddComponent<Image>().color = {0.07f, 0.08f, 0.12f, 1};

    Label(Element(e, "TestAdTitle", background, {0.5f, 0.5f}, {0, 320}, {960, 160}), "TEST ADVERTISEMENT", 76,
          Color::White());
    Label(Element(e, "TestAdKind", background, {0.5f, 0.5f}, {0, 170}, {960, 100}),
          rewarded ? "Rewarded video" : "Interstitial", 52, {0.7f, 0.74f, 0.82f, 1});
    // An interstitial has no countdown text. The label starts empty and Update fills it.
    if (rewarded)
        countdown_ = &Label(Element(e, "TestAdCountdown", background, {0.5f, 0.5f}, {0, -120}, {960, 140}),
                            "", 68, {1, 0.84f, 0.3f, 1});

    GameObject& close = Element(e, "TestAdCloseButton", background, {1, 1}, {-120, -120}, {150, 150});
    close.AddComponent<Image>().color = {0.93f, 0.94f, 0.96f, 1};
    close.AddComponent<Button>().onClick.AddListener([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock()) CloseAdvertisement();
    });
    Label(Element(e, "TestAdCloseText", close, {0.5f, 0.5f}, {0, 0}, {150, 150}), "X", 84,
          {0.1f, 0.1f, 0.14f, 1});
    panel_ = &root;
}

// Posts no event, so the destructor can use it quietly, and it does no harm when no panel is open.
void SimulatedAds::ClosePanel() {
    showing_ = Showing::None;
    countdown_ = nullptr;
    if (GameObject* panel = panel_.Get()) engine_->Destroy(*panel);
    panel_ = nullptr;
}

// --- The recording fake ---------------------------------------------------------------------

void RecordingAds::SetConsent(bool consent) {
    log_->Add(std::string("ads.SetConsent(") + OnOff(consent) + ")");
}
void RecordingAds::Init(const std::string& appKey) {
    log_->Add("ads.Init(" + appKey + ")");
}
void RecordingAds::SetPaused(bool paused) {
    log_->Add(std::string("ads.SetPaused(") + OnOff(paused) + ")");
}

bool RecordingAds::IsInterstitialReady() {
    log_->Add("ads.IsInterstitialReady");
    // The answer is whatever the test has set; showing or loading an interstitial on the fake does
    // not change it.
    return interstitialReady;
}

bool RecordingAds::IsRewardedVideoAvailable() {
    log_->Add("ads.IsRewardedVideoAvailable");
    return rewardedAvailable;
}

}  // namespace qb
