/*
 * Turns each delivered service event into one line of text and keeps it with the thread that
 * delivered it. `Awake` subscribes the component to the engine's event channel; from then on a
 * delivered advertising event passes through `OnAd`, which picks the matching `Line` overload,
 * while the dependency check and web requests build their text in their own handlers. All of them
 * end in `Add`.
 */
#include "support/sdk_events.h"

#include "platform/core/engine.h"

namespace qb::test {

namespace {
// Appends code and message in brackets: code 3 with the message "no fill" gives "banner load
// failed (3 no fill)".
std::string WithError(std::string line, const AdError& error) {
    return line + " (" + std::to_string(error.code) + " " + error.message + ")";
}

// One overload per advertising event; the parameter is unnamed where its type alone decides the
// text. Tests compare these strings exactly, so rewording one breaks the tests that expect it.
std::string Line(const BannerLoaded&) {
    return "banner loaded";
}
std::string Line(const BannerLoadFailed& e) {
    return WithError("banner load failed", e.error);
}
std::string Line(const BannerClicked&) {
    return "banner clicked";
}
std::string Line(const BannerScreenPresented&) {
    return "banner screen presented";
}
std::string Line(const BannerScreenDismissed&) {
    return "banner screen dismissed";
}
std::string Line(const BannerLeftApplication&) {
    return "banner left application";
}
std::string Line(const InterstitialReady&) {
    return "interstitial ready";
}
std::string Line(const InterstitialLoadFailed& e) {
    return WithError("interstitial load failed", e.error);
}
std::string Line(const InterstitialShowSucceeded&) {
    return "interstitial shown";
}
std::string Line(const InterstitialShowFailed& e) {
    return WithError("interstitial show failed", e.error);
}
std::string Line(const InterstitialClicked&) {
    return "interstitial clicked";
}
std::string Line(const InterstitialOpened&) {
    return "interstitial opened";
}
std::string Line(const InterstitialClosed&) {
    return "interstitial closed";
}
std::string Line(const RewardedVideoOpened&) {
    return "rewarded opened";
}
std::string Line(const RewardedVideoClosed&) {
    return "rewarded closed";
}
// One event type reports both directions, so the flag chooses the wording.
std::string Line(const RewardedVideoAvailabilityChanged& e) {
    return e.available ? "rewarded available" : "rewarded unavailable";
}
std::string Line(const RewardedVideoStarted&) {
    return "rewarded started";
}
std::string Line(const RewardedVideoEnded&) {
    return "rewarded ended";
}
// Placement, amount and reward name follow in that order: placement "shop", amount 5 and name
// "coins" give "rewarded reward shop 5 coins".
std::string Line(const RewardedVideoRewarded& e) {
    return "rewarded reward " + e.placement.name + " " + std::to_string(e.placement.rewardAmount) + " " +
           e.placement.rewardName;
}
std::string Line(const RewardedVideoShowFailed& e) {
    return WithError("rewarded show failed", e.error);
}
}  // namespace

// The template can live in this source file because `Awake` below takes the address of each
// instance it needs. An event type without a `Line` overload fails to compile there.
template <class E>
void SdkEventLog::OnAd(const E& e) {
    Add(Line(e));
}

void SdkEventLog::Awake() {
    // Events delivered before this runs are not recorded, so the component must be added before
    // the event under test arrives.
    EventChannel& events = GetGameObject().GetEngine().Events();
    // A new event type needs its own subscription here as well as a `Line` overload; without the
    // subscription it would simply never appear in the log.
    events.Subscribe(*this, &SdkEventLog::OnAd<BannerLoaded>);
    events.Subscribe(*this, &SdkEventLog::OnAd<BannerLoadFailed>);
    events.Subscribe(*this, &SdkEventLog::OnAd<BannerClicked>);
    events.Subscribe(*this, &SdkEventLog::OnAd<BannerScreenPresented>);
    events.Subscribe(*this, &SdkEventLog::OnAd<BannerScreenDismissed>);
    events.Subscribe(*this, &SdkEventLog::OnAd<BannerLeftApplication>);
    events.Subscribe(*this, &SdkEventLog::OnAd<InterstitialReady>);
    events.Subscribe(*this, &SdkEventLog::OnAd<InterstitialLoadFailed>);
    events.Subscribe(*this, &SdkEventLog::OnAd<InterstitialShowSucceeded>);
    events.Subscribe(*this, &SdkEventLog::OnAd<InterstitialShowFailed>);
    events.Subscribe(*this, &SdkEventLog::OnAd<InterstitialClicked>);
    events.Subscribe(*this, &SdkEventLog::OnAd<InterstitialOpened>);
    events.Subscribe(*this, &SdkEventLog::OnAd<InterstitialClosed>);
    events.Subscribe(*this, &SdkEventLog::OnAd<RewardedVideoOpened>);
    events.Subscribe(*this, &SdkEventLog::OnAd<RewardedVideoClosed>);
    events.Subscribe(*this, &SdkEventLog::OnAd<RewardedVideoAvailabilityChanged>);
    events.Subscribe(*this, &SdkEventLog::OnAd<RewardedVideoStarted>);
    events.Subscribe(*this, &SdkEventLog::OnAd<RewardedVideoEnded>);
    events.Subscribe(*this, &SdkEventLog::OnAd<RewardedVideoRewarded>);
    events.Subscribe(*this, &SdkEventLog::OnAd<RewardedVideoShowFailed>);
    events.Subscribe(*this, &SdkEventLog::OnDependencyChecked);
    events.Subscribe(*this, &SdkEventLog::OnWebRequestDone);
}

// The two lists grow together, so `threads[i]` is the thread on which `lines[i]` was written. The
// id is taken here because the handlers call this directly.
void SdkEventLog::Add(std::string line) {
    lines.push_back(std::move(line));
    threads.push_back(std::this_thread::get_id());
}

void SdkEventLog::OnDependencyChecked(const AnalyticsDependencyChecked& e) {
    Add(e.status.available ? "dependencies available" : "dependencies missing: " + e.status.reason);
}
void SdkEventLog::OnWebRequestDone(const WebRequestDone& e) {
    // Success and status are separate fields, so both are written: a good reply from "u" with
    // status 200 and body "hi" reads "web u ok 200 hi".
    Add("web " + e.url + (e.ok ? " ok " : " error ") + std::to_string(e.status) + " " + e.body);
}

}  // namespace qb::test
