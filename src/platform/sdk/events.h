#pragma once
// What the outside services report back. Each is a plain struct posted to the engine's event channel
// (Engine::Events()) from whichever thread the service reports on, and delivered at frame step 1 on the
// main thread to the components that subscribed to it.
//
// The advertising service reports twenty events, six for the banner, seven for the interstitial and
// seven for rewarded videos. Rewarded videos are kept loaded by the service itself: it says whether one
// is available with RewardedVideoAvailabilityChanged, whenever that changes.
#include <string>

#include "platform/sdk/analytics.h"

namespace qb {

/// A service's own error; the game never reads it.
struct AdError {
    int code = 0;
    std::string message;
    friend bool operator==(const AdError&, const AdError&) = default;
};

// The codes of the simulated service; a real one has its own.
inline constexpr int AD_ERROR_NOT_INITIALISED = 1;
inline constexpr int AD_ERROR_NOT_READY = 2;
inline constexpr int AD_ERROR_NO_FILL = 3;

/// Where a rewarded video was configured to be shown, and what the service calls its reward.
struct AdPlacement {
    std::string name;
    std::string rewardName;  // "coins"
    int rewardAmount = 0;
    friend bool operator==(const AdPlacement&, const AdPlacement&) = default;
};

// --- Banner ---------------------------------------------------------------------------------
struct BannerLoaded {
    friend bool operator==(const BannerLoaded&, const BannerLoaded&) = default;
};
struct BannerLoadFailed {
    AdError error;
    friend bool operator==(const BannerLoadFailed&, const BannerLoadFailed&) = default;
};
struct BannerClicked {
    friend bool operator==(const BannerClicked&, const BannerClicked&) = default;
};
/// The banner opened a full-screen view over the game (its landing page).
struct BannerScreenPresented {
    friend bool operator==(const BannerScreenPresented&, const BannerScreenPresented&) = default;
};
struct BannerScreenDismissed {
    friend bool operator==(const BannerScreenDismissed&, const BannerScreenDismissed&) = default;
};
/// A click on the banner took the player out of the app.
struct BannerLeftApplication {
    friend bool operator==(const BannerLeftApplication&, const BannerLeftApplication&) = default;
};

// --- Interstitial ---------------------------------------------------------------------------
struct InterstitialReady {
    friend bool operator==(const InterstitialReady&, const InterstitialReady&) = default;
};
struct InterstitialLoadFailed {
    AdError error;
    friend bool operator==(const InterstitialLoadFailed&, const InterstitialLoadFailed&) = default;
};
struct InterstitialShowSucceeded {
    friend bool operator==(const InterstitialShowSucceeded&, const InterstitialShowSucceeded&) = default;
};
struct InterstitialShowFailed {
    AdError error;
    friend bool operator==(const InterstitialShowFailed&, const InterstitialShowFailed&) = default;
};
struct InterstitialClicked {
    friend bool operator==(const InterstitialClicked&, const InterstitialClicked&) = default;
};
struct InterstitialOpened {
    friend bool operator==(const InterstitialOpened&, const InterstitialOpened&) = default;
};
struct InterstitialClosed {
    friend bool operator==(const InterstitialClosed&, const InterstitialClosed&) = default;
};

// --- Rewarded video -------------------------------------------------------------------------
struct RewardedVideoOpened {
    friend bool operator==(const RewardedVideoOpened&, const RewardedVideoOpened&) = default;
};
struct RewardedVideoClosed {
    friend bool operator==(const RewardedVideoClosed&, const RewardedVideoClosed&) = default;
};
struct RewardedVideoAvailabilityChanged {
    bool available = false;
    friend bool operator==(const RewardedVideoAvailabilityChanged&,
                           const RewardedVideoAvailabilityChanged&) = default;
};
struct RewardedVideoStarted {
    friend bool operator==(const RewardedVideoStarted&, const RewardedVideoStarted&) = default;
};
struct RewardedVideoEnded {
    friend bool operator==(const RewardedVideoEnded&, const RewardedVideoEnded&) = default;
};
/// The player watched the video far enough to earn its reward.
struct RewardedVideoRewarded {
    AdPlacement placement;
    friend bool operator==(const RewardedVideoRewarded&, const RewardedVideoRewarded&) = default;
};
struct RewardedVideoShowFailed {
    AdError error;
    friend bool operator==(const RewardedVideoShowFailed&, const RewardedVideoShowFailed&) = default;
};

// --- Other services -------------------------------------------------------------------------

/// The analytics service's dependency check has finished.
struct AnalyticsDependencyChecked {
    DependencyStatus status;
    friend bool operator==(const AnalyticsDependencyChecked&, const AnalyticsDependencyChecked&) = default;
};

/// A web request has completed; ok is false when it ended with an error (no connection, refused, an
/// error status).
struct WebRequestDone {
    std::string url;
    bool ok = false;
    int status = 0;  // the HTTP status, 0 when no response came
    std::string body;
    friend bool operator==(const WebRequestDone&, const WebRequestDone&) = default;
};

}  // namespace qb
