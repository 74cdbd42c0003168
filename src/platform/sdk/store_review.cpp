/*
 * Answers review calls without a dialog: one implementation logs that none is available, the other
 * records each call and gives a preset answer.
 */
#include "platform/sdk/store_review.h"

#include "platform/core/log.h"

namespace qb {

void SimulatedStoreReview::RequestReview() {
    Log::Info("store review: not available on this platform");
}

bool RecordingStoreReview::IsSupported() {
    log_->Add("review.IsSupported");
    return supported;
}

void RecordingStoreReview::SetAppId(const std::string& platform, const std::string& appId,
                                    const std::string& store) {
    log_->Add("review.SetAppId(" + platform + ", " + appId + ", " + store + ")");
}

// Stays empty even after SetAppId, which leaves nothing behind but its log entry.
std::string RecordingStoreReview::RetrieveAppId() {
    log_->Add("review.RetrieveAppId");
    return {};
}

}  // namespace qb
