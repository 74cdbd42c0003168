#pragma once
// A TLS server on 127.0.0.1 for tests of the web client, never the internet: Debian's openssl s_server
// with a certificate authority and a server certificate made at test time.
#include <filesystem>
#include <string>

#include "support/harness.h"

namespace qb::test {

/// A certificate authority and a server certificate it signed for "localhost" (not for 127.0.0.1), in
/// a temporary directory.
class TestCertificates {
public:
    TestCertificates();
    /// Whether openssl ran and wrote them.
    bool Ok() const { return ok_; }
    std::filesystem::path AuthorityFile() const { return dir_.Path() / "ca.pem"; }
    std::filesystem::path CertificateFile() const { return dir_.Path() / "server.pem"; }
    std::filesystem::path KeyFile() const { return dir_.Path() / "server.key"; }

private:
    TempDir dir_;
    bool ok_ = false;
};

class TlsServer {
public:
    /// Answers every GET with its status page (200).
    static constexpr const char* STATUS_PAGE = "";
    /// Serves on a free port; an empty `answer` serves the status page, any other text is sent as it
    /// is to the first client once it has connected.
    TlsServer(const TestCertificates& certificates, const std::string& answer = STATUS_PAGE);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    /// Whether it accepts connections.
    bool Up() const { return up_; }
    int Port() const { return port_; }
    std::string Url(const std::string& path = "/check.html") const {
        return "https://localhost:" + std::to_string(port_) + path;
    }

private:
    int pid_ = -1;
    int port_ = 0;
    int input_ = -1;
    bool up_ = false;
};

/// A port on 127.0.0.1 that accepts connections and never says a word: for time-outs.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

/// A port on 127.0.0.1 nobody listens on.
int ClosedPort();

}  // namespace qb::test
