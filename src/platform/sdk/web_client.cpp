/*
 * Carries a request's result to the main thread through the event channel. CompleteOnMainThread
 * queues a call to Finish, then posts the same result as an event. The offline client skips the
 * channel and finishes its request before returning it, so no event follows.
 */
#include "platform/sdk/web_client.h"

#include <utility>

#include "platform/core/event_channel.h"

namespace qb {

void WebRequest::Finish(WebRequestDone result, std::string error) {
    result_ = std::move(result);
    error_ = std::move(error);
    done_ = true;
}

void CompleteOnMainThread(EventChannel& events, std::shared_ptr<WebRequest> request, WebRequestDone result,
                          std::string error) {
    // Must come before the capture below moves the pointer away; it overwrites any url the caller
    // set.
    result.url = request->Url();
    // Finished first, so whoever hears the event finds the request done.
    events.Call([request = std::move(request), result, error = std::move(error)]() mutable {
        request->Finish(std::move(result), std::move(error));
    });
    // The lambda captured its own copy of result, so moving it here leaves the request's data
    // intact.
    events.Post(std::move(result));
}

std::shared_ptr<const WebRequest> OfflineWebClient::Get(const std::string& url) {
    auto request = std::make_shared<WebRequest>(url);
    request->Finish({.url = url}, "no network in this run");
    return request;
}

std::shared_ptr<const WebRequest> RecordingWebClient::Get(const std::string& url) {
    log_->Add("web.Get(" + url + ")");
    auto request = std::make_shared<WebRequest>(url);
    pending_.push_back(request);
    return request;
}

void RecordingWebClient::Complete(bool ok, int status, std::string error) {
    if (pending_.empty()) return;
    std::shared_ptr<WebRequest> request = pending_.front();
    pending_.erase(pending_.begin());
    CompleteOnMainThread(*events_, std::move(request), {.ok = ok, .status = status}, std::move(error));
}

}  // namespace qb
