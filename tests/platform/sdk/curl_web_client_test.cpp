// The desktop's web client against servers the test starts on 127.0.0.1; nothing here reaches the
// internet.
#include "platform/sdk/curl_web_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/harness.h"
#include "support/sdk_events.h"
#include "support/tls_server.h"

namespace qb {
namespace {

using namespace std::chrono_literals;

class CurlWebClientTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, so the tests share one set of
    // certificates, which TearDownTestSuite deletes after the last.
    static void SetUpTestSuite() { certificates_ = new test::TestCertificates(); }
    static void TearDownTestSuite() { delete certificates_; }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so missing certificates show
        // up as this message and not as puzzling connection errors.
        ASSERT_TRUE(certificates_->Ok()) << "openssl could not make the test certificates";
    }

    static const test::TestCertificates& Certificates() { return *certificates_; }
    // Adds the test's own authority, without which the certificate of the local server is refused.
    // Tests that want another time-out or no authority build their own config.
    CurlWebClientConfig Trusting() const {
        return {.timeout = 3000ms, .caFile = Certificates().AuthorityFile()};
    }

    /// Sends one GET and runs frames until it is done, as a timed sequence would wait.
    std::shared_ptr<const WebRequest> Get(const CurlWebClientConfig& config, const std::string& url) {
        // The client lives only for this call, while the shared request outlives it and can still
        // be read by the test.
        CurlWebClient client(h.GetEngine().Events(), config);
        auto request = client.Get(url);
        h.StepUntil(
            [&] {
                // Frames can run far faster than a network exchange, so each look sleeps for a
                // millisecond to give the transfer real time.
                std::this_thread::sleep_for(1ms);
                return request->IsDone();
            },
            10000);
        return request;
    }

    test::Harness h;

private:
    // Null until SetUpTestSuite has run, so Certificates() may be used only from within the
    // suite's tests.
    static inline test::TestCertificates* certificates_ = nullptr;
};

TEST_F(CurlWebClientTest, ATrustedServerAnswersAndTheResultArrivesOnTheMainThread) {
    test::TlsServer server(Certificates());
    ASSERT_TRUE(server.Up());
    // The log component must exist before the request is sent, because the event is delivered
    // during the frames that Get runs.
    auto& seen = h.GetEngine().CreateObject("Seen").AddComponent<test::SdkEventLog>();
    auto request = Get(Trusting(), server.Url());
    ASSERT_TRUE(request->IsDone());
    EXPECT_FALSE(request->IsError()) << request->Error();
    EXPECT_EQ(request->Status(), 200);
    ASSERT_EQ(seen.lines.size(), 1u);
    // The event must be seen on the thread that steps the engine, so that components handling it
    // need no locking.
    EXPECT_EQ(seen.threads[0], std::this_thread::get_id());
}

TEST_F(CurlWebClientTest, ACertificateNotSignedByATrustedAuthorityIsRefused) {
    test::TlsServer server(Certificates());
    ASSERT_TRUE(server.Up());
    // The system's authorities only: they never signed the test's certificate.
    auto request = Get({.timeout = 3000ms}, server.Url());
    ASSERT_TRUE(request->IsError());
    // The connection fails during the TLS handshake, before any HTTP status line can arrive, so
    // the status keeps its zero.
    EXPECT_EQ(request->Status(), 0) << "no answer is read from an untrusted server";
    EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();
}

TEST_F(CurlWebClientTest, AHostNameTheCertificateDoesNotNameIsRefused) {
    // The authority is trusted here, so the signature passes and the address is the only thing
    // left to refuse.
    test::TlsServer server(Certificates());
    ASSERT_TRUE(server.Up());
    // The same server, signed by the trusted authority, but its certificate names localhost only.
    auto request = Get(Trusting(), "https://127.0.0.1:" + std::to_string(server.Port()) + "/check.html");
    ASSERT_TRUE(request->IsError());
    EXPECT_NE(request->Error().find("name"), std::string::npos) << request->Error();
}

TEST_F(CurlWebClientTest, ErrorsOfTheServerAndTheConnectionAreErrors) {
    // The `error` text is a part the message must contain. It is empty for "nobody listening", and
    // since an empty string is found in any text, that case checks only that there is an error.
    struct Case {
        const char* name;
        std::string answer;  // empty: no server at all
        const char* error;
    } cases[] = {
        {"an error status", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         "404"},
        {"a redirect to another host",
         "HTTP/1.1 302 Found\r\nLocation: https://elsewhere.test/check.html\r\nContent-Length: 0\r\n\r\n",
         "another host"},
        {"a body past the limit", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(5000, 'x'),
         "larger"},
        {"nobody listening", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<test::TlsServer> server;
        // Starts out as a port where nothing listens; cases that have an answer replace it with
        // the address of their own server.
        std::string url = "https://localhost:" + std::to_string(test::ClosedPort()) + "/check.html";
        if (!c.answer.empty()) {
            server = std::make_unique<test::TlsServer>(Certificates(), c.answer);
            ASSERT_TRUE(server->Up());
            url = server->Url();
        }
        CurlWebClientConfig config = Trusting();
        // Below the 5,000 bytes that the oversized case sends. That answer carries no
        // Content-Length, so the client can learn the size only by counting what arrives.
        config.maxBodyBytes = 4096;
        auto request = Get(config, url);
        ASSERT_TRUE(request->IsError());
        EXPECT_NE(request->Error().find(c.error), std::string::npos) << request->Error();
    }
}

TEST_F(CurlWebClientTest, ASilentServerTimesOut) {
    // No answer ever comes from this server, so the configured time-out is what has to end the
    // request.
    test::SilentServer silent;
    const auto start = std::chrono::steady_clock::now();
    auto request = Get({.timeout = 300ms, .caFile = Certificates().AuthorityFile()},
                       "https://localhost:" + std::to_string(silent.Port()) + "/check.html");
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(request->IsError());
    // curl says "Operation timed out", or "SSL connection timeout" when the handshake was under way.
    const std::string& error = request->Error();
    EXPECT_TRUE(error.find("timed out") != std::string::npos || error.find("timeout") != std::string::npos)
        << error;
    // Ten times the configured 300 ms, which allows for a slow machine but still catches a
    // time-out that is not applied.
    EXPECT_LT(took, 3s);
}

TEST_F(CurlWebClientTest, OnlyHttpsIsSpoken) {
    test::TlsServer server(Certificates());
    ASSERT_TRUE(server.Up());
    // Host, port and authority match a request that would be accepted; only the scheme differs.
    auto request = Get(Trusting(), "http://localhost:" + std::to_string(server.Port()) + "/check.html");
    EXPECT_TRUE(request->IsError());
}

TEST_F(CurlWebClientTest, ClosingTheClientStopsARequestStillRunning) {
    test::SilentServer silent;
    const auto start = std::chrono::steady_clock::now();
    {
        // The block ends the client's life while its request is still waiting, and the destructor
        // is what is being timed. With a time-out of 20 s, finishing within 5 s means the request
        // was cut short.
        CurlWebClient client(h.GetEngine().Events(), {.timeout = 20000ms});
        client.Get("https://localhost:" + std::to_string(silent.Port()) + "/check.html");
        // Gives the request time to get under way before the client is destroyed.
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the client waited for the whole time-out";
}

TEST(CurlWebClientRedirects, OnlyTheSameHttpsHostAndPortMayBeFollowed) {
    // The accepted cases show that host names compare without regard to case and that a
    // written-out 443 equals the https default. The refused ones include the right host name used
    // as the start of a longer name or placed in the query, so the parsed host must match as a
    // whole.
    struct Case {
        const char* to;
        bool allowed;
    } cases[] = {
        {"https://tavrin.example/other.html", true},
        {"https://TAVRIN.example:443/check.html", true},
        {"https://tavrin.example:8443/check.html", false},
        {"http://tavrin.example/check.html", false},
        {"https://tavrin.example.evil.test/check.html", false},
        {"https://evil.test/?tavrin.example", false},
        {"not an address", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameHostRedirect("https://tavrin.example/check.html", c.to), c.allowed) << c.to;
}

}  // namespace
}  // namespace qb
