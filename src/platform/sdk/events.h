#pragma once
// What the outside services report back. Each is a plain struct posted to the engine's event channel
// (Engine::Events()) from whichever thread the service reports on, and delivered at frame step 1 on the
// main thread to the components that subscribed to it.
//
// Rewarded videos are kept loaded by the service itself: AdLoaded / AdLoadFailed with AdKind::Rewarded
// say that one became available / unavailable. AdDisplayed and AdHidden stand for opened and closed.
#include <string>

#include "platform/sdk/analytics.h"

namespace qb {

enum class AdKind { Banner, Interstitial, Rewarded };

/// "banner", "interstitial" or "rewarded".
const char* AdKindName(AdKind kind);

/// A service's own error; the game only logs it.
struct AdError {
    int code = 0;
    std::string message;
    friend bool operator==(const AdError&, const AdError&) = default;
};

// The codes of the simulated service; a real one has its own.
inline constexpr int AD_ERROR_NOT_INITIALISED = 1;
inline constexpr int AD_ERROR_NOT_READY = 2;

struct AdLoaded {
    AdKind kind;
    friend bool operator==(const AdLoaded&, const AdLoaded&) = default;
};
struct AdLoadFailed {
    AdKind kind;
    AdError error;
    friend bool operator==(const AdLoadFailed&, const AdLoadFailed&) = default;
};
struct AdDisplayed {
    AdKind kind;
    friend bool operator==(const AdDisplayed&, const AdDisplayed&) = default;
};
struct AdDisplayFailed {
    AdKind kind;
    AdError error;
    friend bool operator==(const AdDisplayFailed&, const AdDisplayFailed&) = default;
};
struct AdHidden {
    AdKind kind;
    friend bool operator==(const AdHidden&, const AdHidden&) = default;
};
/// The player watched a rewarded video far enough to earn its reward.
struct AdRewardReceived {
    std::string placement;
    std::string label;  // the reward's name as configured in the service ("coins")
    int amount = 0;
    friend bool operator==(const AdRewardReceived&, const AdRewardReceived&) = default;
};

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
