#pragma once
// The web client: one GET at a time per request, answered between frames. A request's result is
// written on the main thread at frame step 1, so a timed sequence can wait for IsDone() without locks;
// the same moment posts WebRequestDone (platform/sdk/events.h).
//
// Headless runs and tests never reach a network: the headless platform's client answers every request
// with an error, and tests script theirs. Only the desktop's client (platform/sdk/curl_web_client.h)
// connects, over TLS only.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdk/call_log.h"
#include "platform/sdk/events.h"

namespace qb {

class WebRequest {
public:
    explicit WebRequest(std::string url) : url_(std::move(url)) {}

    const std::string& Url() const { return url_; }
    bool IsDone() const { return done_; }
    /// Done and failed: no connection, a refused certificate, a time-out, an error status.
    bool IsError() const { return done_ && !result_.ok; }
    int Status() const { return result_.status; }
    const std::string& Body() const { return result_.body; }
    /// Why it failed, for the log; empty when it did not.
    const std::string& Error() const { return error_; }

    /// For clients: the request has completed. Main thread only.
    void Finish(WebRequestDone result, std::string error);

private:
    std::string url_;
    bool done_ = false;
    WebRequestDone result_;
    std::string error_;
};

class WebClient {
public:
    virtual ~WebClient() = default;
    /// Sends a GET for `url`; returns at once, the request completes on a later frame.
    virtual std::shared_ptr<const WebRequest> Get(const std::string& url) = 0;
};

/// For headless runs: no network. Every request is done at once, with an error.
class OfflineWebClient : public WebClient {
public:
    std::shared_ptr<const WebRequest> Get(const std::string& url) override;
};

/// For tests: writes every call to its log ("web.Get(https://...)"); the test completes requests.
class RecordingWebClient : public WebClient {
public:
    explicit RecordingWebClient(EventChannel& events, std::shared_ptr<CallLog> log = NewCallLog())
        : events_(&events), log_(std::move(log)) {}

    std::shared_ptr<const WebRequest> Get(const std::string& url) override;

    /// The requests not completed yet, oldest first.
    size_t Pending() const { return pending_.size(); }
    /// Completes the oldest pending request at the next frame step 1, as a real client would.
    void Complete(bool ok, int status = 200, std::string error = {});
    CallLog& Log() { return *log_; }

private:
    EventChannel* events_;
    std::shared_ptr<CallLog> log_;
    std::vector<std::shared_ptr<WebRequest>> pending_;
};

/// Completes `request` at the next frame step 1 on the main thread; safe from any thread.
void CompleteOnMainThread(EventChannel& events, std::shared_ptr<WebRequest> request, WebRequestDone result,
                          std::string error);

}  // namespace qb
