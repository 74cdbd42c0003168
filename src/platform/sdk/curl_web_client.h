#pragma once
// The desktop's web client, on libcurl. Only https: the peer's certificate and host name are always
// verified, every request has a time-out, and a redirect is followed only to the same host and port.
// Each request runs on a worker thread of its own; its result reaches the main thread at frame step 1.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/web_client.h"

namespace qb {

struct CurlWebClientConfig {
    /// For the whole request, connection included.
    std::chrono::milliseconds timeout{10000};
    /// Certificates to trust instead of the system's (a test's own authority); empty: the system's.
    std::filesystem::path caFile;
    /// A longer answer fails the request rather than fill memory.
    size_t maxBodyBytes = 64 * 1024;
};

class CurlWebClient : public WebClient {
public:
    explicit CurlWebClient(EventChannel& events, CurlWebClientConfig config = {});
    /// Stops the requests still running and waits for their threads.
    ~CurlWebClient() override;
    CurlWebClient(const CurlWebClient&) = delete;
    CurlWebClient& operator=(const CurlWebClient&) = delete;

    std::shared_ptr<const WebRequest> Get(const std::string& url) override;

private:
    EventChannel* events_;
    CurlWebClientConfig config_;
    std::atomic<bool> stopping_{false};
    std::mutex threadsMutex_;
    std::vector<std::thread> threads_;
};

/// Whether a redirect from `from` to `to` stays with the same https host and port.
bool SameHostRedirect(const std::string& from, const std::string& to);

}  // namespace qb
