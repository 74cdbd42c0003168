#pragma once
// A component that writes down every service event it is delivered, one line each, with the thread it
// ran on, for tests that check what a service reported and when:
//
//   auto& seen = h.GetEngine().CreateObject("Seen").AddComponent<test::SdkEventLog>();
//   h.Services().Ads().EmitLoaded(AdKind::Interstitial);
//   h.Step();
//   EXPECT_EQ(seen.lines, (std::vector<std::string>{"loaded interstitial"}));
#include <string>
#include <thread>
#include <vector>

#include "platform/core/object.h"
#include "platform/sdk/events.h"

namespace qb::test {

struct SdkEventLog : Component {
    std::vector<std::string> lines;
    std::vector<std::thread::id> threads;

    void Awake() override;

    void OnAdLoaded(const AdLoaded& e);
    void OnAdLoadFailed(const AdLoadFailed& e);
    void OnAdDisplayed(const AdDisplayed& e);
    void OnAdDisplayFailed(const AdDisplayFailed& e);
    void OnAdHidden(const AdHidden& e);
    void OnAdRewardReceived(const AdRewardReceived& e);
    void OnDependencyChecked(const AnalyticsDependencyChecked& e);
    void OnWebRequestDone(const WebRequestDone& e);

private:
    void Add(std::string line);
};

}  // namespace qb::test
