#pragma once
// The social service: it only needs starting, and to hear when the app becomes active.
#include <functional>
#include <memory>

#include "platform/sdk/call_log.h"
#include "platform/sdk/event_file.h"

namespace qb {

class SocialService {
public:
    virtual ~SocialService() = default;
    /// Starts the service; `done` runs on the main thread once it has started or failed to.
    virtual void Init(std::function<void()> done) = 0;
    virtual bool IsInitialized() const = 0;
    /// Records that the app became active.
    virtual void ActivateApp() = 0;
};

/// For desktop and headless runs: starts at once; app activations go to the event file when given.
class SimulatedSocial : public SocialService {
public:
    explicit SimulatedSocial(std::shared_ptr<EventFile> file = {}) : file_(std::move(file)) {}
    void Init(std::function<void()> done) override;
    bool IsInitialized() const override { return initialized_; }
    void ActivateApp() override;

private:
    std::shared_ptr<EventFile> file_;
    bool initialized_ = false;
};

/// For tests: writes every call to its log ("social.Init"); the test finishes the start-up.
class RecordingSocial : public SocialService {
public:
    explicit RecordingSocial(std::shared_ptr<CallLog> log = NewCallLog()) : log_(std::move(log)) {}

    void Init(std::function<void()> done) override;
    bool IsInitialized() const override;
    void ActivateApp() override { log_->Add("social.ActivateApp"); }

    bool InitPending() const { return static_cast<bool>(pending_); }
    /// Ends the start-up begun last, started or not, and runs its callback here and now.
    void CompleteInit(bool started);
    CallLog& Log() { return *log_; }

private:
    std::shared_ptr<CallLog> log_;
    std::function<void()> pending_;
    bool initialized_ = false;
};

}  // namespace qb
