/*
 * Runs each web request on its own thread: Get starts a worker, the worker runs Fetch, and
 * CompleteOnMainThread takes the outcome from there. Fetch is a loop around FetchOnce, which makes
 * a single GET and hands back a redirect's target instead of following it, so SameHostRedirect can
 * judge every target before it is contacted. The workers share the configuration, the event
 * channel and the stop flag; the state of a transfer belongs to one GET. The destructor sets the
 * flag, which curl's progress callback reads, and then joins the workers.
 */
#include "platform/sdk/curl_web_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace qb {

namespace {

constexpr int MAX_REDIRECTS = 3;

// What curl's callbacks share with FetchOnce during one GET; `stopping` points at the client's own
// flag, so it must be set before the transfer begins.
struct Transfer {
    std::string body;
    size_t limit = 0;
    bool tooLarge = false;
    const std::atomic<bool>* stopping = nullptr;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // A body of exactly `limit` bytes still passes. With a limit of 65536 and 65000 bytes held, a
    // chunk of 1000 would make 66000: nothing is appended, and returning fewer bytes than were
    // offered makes curl abort the transfer.
    if (t->body.size() + n > t->limit) {
        t->tooLarge = true;
        return 0;
    }
    t->body.append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Any value but 0 makes curl abort the transfer, which ends curl_easy_perform early.
    return static_cast<Transfer*>(user)->stopping->load() ? 1 : 0;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

/// Scheme, host and port of an address, or nothing when it does not parse.
bool Origin(const std::string& url, std::string& scheme, std::string& host, std::string& port) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    auto part = [&](CURLUPart which, std::string& out, unsigned flags) {
        char* value = nullptr;
        if (curl_url_get(u.get(), which, &value, flags) != CURLUE_OK) return false;
        out = value;
        curl_free(value);
        return true;
    };
    // The default-port flag fills in a port the address leaves out: an https address without one
    // yields "443" and so equals one that spells out :443.
    return part(CURLUPART_SCHEME, scheme, 0) && part(CURLUPART_HOST, host, 0) &&
           part(CURLUPART_PORT, port, CURLU_DEFAULT_PORT);
}

// A redirect leaves FetchOnce with `ok` false and `error` empty; Fetch either follows it or
// supplies the error text.
struct Outcome {
    WebRequestDone result;
    std::string error;
};

/// One GET, without following anything; `location` gets a redirect's target.
Outcome FetchOnce(const std::string& url, const CurlWebClientConfig& config,
                  const std::atomic<bool>& stopping, std::string& location) {
    Outcome out;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return {{}, "the web client could not start"};
    Transfer transfer{.limit = config.maxBodyBytes, .stopping = &stopping};
    char errorText[CURL_ERROR_SIZE] = {};
    const long timeout = static_cast<long>(config.timeout.count());
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    // Curl must not follow redirects itself, or the next host would be contacted before Fetch
    // could compare it.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, config.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    // Worker threads must not get signals for the resolver's time-outs.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // Curl calls the progress function only when this is switched off; without it the stop flag
    // would go unread during a transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "quenbrook");

    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    // Read before the result code is checked, so a failure after the headers keeps its status: a
    // 200 whose body is too large ends with status 200, `ok` false and no body.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    out.result.status = static_cast<int>(status);
    if (code != CURLE_OK) {
        // Tested first, because curl itself would report only a failed write.
        out.error = transfer.tooLarge
                        ? "the answer is larger than " + std::to_string(config.maxBodyBytes) + " bytes"
                    : *errorText ? std::string(errorText)
                                 : curl_easy_strerror(code);
        return out;
    }
    out.result.body = std::move(transfer.body);
    if (status >= 300 && status < 400) {
        char* target = nullptr;
        // The target belongs to the curl handle, so it is copied into `location` before the handle
        // is released on return.
        if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) location = target;
        return out;
    }
    out.result.ok = status >= 200 && status < 300;
    if (!out.result.ok) out.error = "status " + std::to_string(status);
    return out;
}

Outcome Fetch(std::string url, const CurlWebClientConfig& config, const std::atomic<bool>& stopping) {
    for (int hop = 0;; ++hop) {
        std::string location;
        Outcome out = FetchOnce(url, config, stopping, location);
        // No target means this answer is final. A 304, for example, counts as a redirect in
        // FetchOnce but names no target, so it arrives without an error and gets "status 304"
        // here. An aborted transfer also ends the loop this way.
        if (location.empty()) {
            if (!out.result.ok && out.error.empty())
                out.error = "status " + std::to_string(out.result.status);
            return out;
        }
        // Hops 0 to 2 may each be followed; a redirect answered at hop 3 fails, so one request
        // makes at most four GETs.
        if (hop == MAX_REDIRECTS) return {{.status = out.result.status}, "too many redirects"};
        if (!SameHostRedirect(url, location))
            return {{.status = out.result.status}, "refused a redirect to another host: " + location};
        url = std::move(location);
    }
}

}  // namespace

// Both addresses must parse and both must be https, since the schemes are compared too. Case is
// ignored in scheme and host; paths play no part.
bool SameHostRedirect(const std::string& from, const std::string& to) {
    std::string scheme1, host1, port1, scheme2, host2, port2;
    if (!Origin(from, scheme1, host1, port1) || !Origin(to, scheme2, host2, port2)) return false;
    return Lower(scheme2) == "https" && Lower(scheme1) == Lower(scheme2) && Lower(host1) == Lower(host2) &&
           port1 == port2;
}

CurlWebClient::CurlWebClient(EventChannel& events, CurlWebClientConfig config)
    : events_(&events), config_(std::move(config)) {
    // Not thread-safe itself: done once, before any worker starts.
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlWebClient::~CurlWebClient() {
    // Set before joining, so that running transfers abort instead of holding up the destructor
    // until they finish or time out.
    stopping_ = true;
    std::lock_guard lock(threadsMutex_);
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

std::shared_ptr<const WebRequest> CurlWebClient::Get(const std::string& url) {
    auto request = std::make_shared<WebRequest>(url);
    std::lock_guard lock(threadsMutex_);
    // The lambda's copy of `request` keeps it alive even if the caller drops its own. `this` stays
    // valid because the destructor joins the thread.
    threads_.emplace_back([this, request] {
        Outcome out = Fetch(request->Url(), config_, stopping_);
        CompleteOnMainThread(*events_, request, std::move(out.result), std::move(out.error));
    });
    return request;
}

}  // namespace qb
