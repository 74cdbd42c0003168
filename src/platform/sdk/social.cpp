/*
 * Runs the service's start-up in two ways: one reports success and calls back inside Init, the
 * other holds the callback until CompleteInit runs it.
 */
#include "platform/sdk/social.h"

#include <utility>

#include "platform/core/log.h"

namespace qb {

void SimulatedSocial::Init(std::function<void()> done) {
    initialized_ = true;
    Log::Info("social: initialised");
    if (done) done();
}

void SimulatedSocial::ActivateApp() {
    if (file_) file_->Write("social", "activate_app", {});
}

void RecordingSocial::Init(std::function<void()> done) {
    log_->Add("social.Init");
    pending_ = std::move(done);
}

bool RecordingSocial::IsInitialized() const {
    log_->Add("social.IsInitialized");
    return initialized_;
}

void RecordingSocial::CompleteInit(bool started) {
    initialized_ = started;
    // Emptied before the call, so a callback that calls Init again keeps its new pending callback.
    if (auto done = std::exchange(pending_, {})) done();
}

}  // namespace qb
