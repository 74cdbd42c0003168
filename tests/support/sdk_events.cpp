#include "support/sdk_events.h"

#include "platform/core/engine.h"

namespace qb::test {

namespace {
std::string WithError(std::string line, const AdError& error) {
    return line + " (" + std::to_string(error.code) + " " + error.message + ")";
}
}  // namespace

void SdkEventLog::Awake() {
    EventChannel& events = GetGameObject().GetEngine().Events();
    events.Subscribe(*this, &SdkEventLog::OnAdLoaded);
    events.Subscribe(*this, &SdkEventLog::OnAdLoadFailed);
    events.Subscribe(*this, &SdkEventLog::OnAdDisplayed);
    events.Subscribe(*this, &SdkEventLog::OnAdDisplayFailed);
    events.Subscribe(*this, &SdkEventLog::OnAdHidden);
    events.Subscribe(*this, &SdkEventLog::OnAdRewardReceived);
    events.Subscribe(*this, &SdkEventLog::OnDependencyChecked);
    events.Subscribe(*this, &SdkEventLog::OnWebRequestDone);
}

void SdkEventLog::Add(std::string line) {
    lines.push_back(std::move(line));
    threads.push_back(std::this_thread::get_id());
}

void SdkEventLog::OnAdLoaded(const AdLoaded& e) {
    Add(std::string("loaded ") + AdKindName(e.kind));
}
void SdkEventLog::OnAdLoadFailed(const AdLoadFailed& e) {
    Add(WithError(std::string("load failed ") + AdKindName(e.kind), e.error));
}
void SdkEventLog::OnAdDisplayed(const AdDisplayed& e) {
    Add(std::string("displayed ") + AdKindName(e.kind));
}
void SdkEventLog::OnAdDisplayFailed(const AdDisplayFailed& e) {
    Add(WithError(std::string("display failed ") + AdKindName(e.kind), e.error));
}
void SdkEventLog::OnAdHidden(const AdHidden& e) {
    Add(std::string("hidden ") + AdKindName(e.kind));
}
void SdkEventLog::OnAdRewardReceived(const AdRewardReceived& e) {
    Add("reward " + e.placement + " " + std::to_string(e.amount) + " " + e.label);
}
void SdkEventLog::OnDependencyChecked(const AnalyticsDependencyChecked& e) {
    Add(e.status.available ? "dependencies available" : "dependencies missing: " + e.status.reason);
}
void SdkEventLog::OnWebRequestDone(const WebRequestDone& e) {
    Add("web " + e.url + (e.ok ? " ok " : " error ") + std::to_string(e.status) + " " + e.body);
}

}  // namespace qb::test
