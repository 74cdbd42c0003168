#pragma once
// The platform's in-app store-review prompt. The game learns nothing back: not whether it was shown,
// nor whether the player rated.
#include <memory>
#include <string>

#include "platform/sdk/call_log.h"

namespace qb {

class StoreReviewService {
public:
    virtual ~StoreReviewService() = default;

    virtual bool IsSupported() = 0;
    /// The id the game is listed under for a platform ("Android", "iOS", "macOS") in a store.
    virtual void SetAppId(const std::string& platform, const std::string& appId,
                          const std::string& store) = 0;
    /// Picks the id registered for the running platform; empty when none is.
    virtual std::string RetrieveAppId() = 0;
    /// Asks for the review dialog; returns at once.
    virtual void RequestReview() = 0;
};

/// For desktop and headless runs: a desktop has no in-app review, so it reports no support.
class SimulatedStoreReview : public StoreReviewService {
public:
    bool IsSupported() override { return false; }
    void SetAppId(const std::string&, const std::string&, const std::string&) override {}
    std::string RetrieveAppId() override { return {}; }
    void RequestReview() override;
};

/// For tests: writes every call to its log ("review.RequestReview"); support is set by the test.
class RecordingStoreReview : public StoreReviewService {
public:
    explicit RecordingStoreReview(std::shared_ptr<CallLog> log = NewCallLog()) : log_(std::move(log)) {}

    bool supported = true;

    bool IsSupported() override;
    void SetAppId(const std::string& platform, const std::string& appId, const std::string& store) override;
    std::string RetrieveAppId() override;
    void RequestReview() override { log_->Add("review.RequestReview"); }

    CallLog& Log() { return *log_; }

private:
    std::shared_ptr<CallLog> log_;
};

}  // namespace qb
