#pragma once
// A component that writes down every service event it is delivered, one line each, with the thread it
// ran on, for tests that check what a service reported and when:
//
//   auto& seen = h.GetEngine().CreateObject("Seen").AddComponent<test::SdkEventLog>();
//   h.Services().Ads().Emit(InterstitialReady{});
//   h.Step();
//   EXPECT_EQ(seen.lines, (std::vector<std::string>{"interstitial ready"}));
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

    /// "banner loaded", "interstitial load failed (3 no fill)", "rewarded available", ...: one line per
    /// advertising event, the name of the event in words.
    template <class E>
    void OnAd(const E& e);
    void OnDependencyChecked(const AnalyticsDependencyChecked& e);
    void OnWebRequestDone(const WebRequestDone& e);

private:
    void Add(std::string line);
};

}  // namespace qb::test
