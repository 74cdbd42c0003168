/*
 * Gives network tests real local endpoints: a TLS server run by the openssl program with
 * certificates made for the test, a server that accepts but never answers, and a port with no
 * listener. The certificates must be created first, since the server is started with their files.
 * Every socket is bound to loopback on a port the kernel picks, so tests need no fixed port.
 */
#include "support/tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

extern char** environ;

namespace qb::test {

namespace {

/// Runs a program with its arguments, never through a shell; its output is dropped.
int Spawn(const std::vector<std::string>& args, int stdinFd = -1) {
    std::vector<char*> argv;
    // The array points into the strings of `args`, which therefore must stay alive until the spawn
    // call returns; the null entry marks its end.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard input does not inherit close-on-exec, so the child keeps it
    // although the pipe itself was opened with that flag.
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for the program to end; a failed start, a non-zero exit code and death by a signal all
// count as false.
bool Run(const std::vector<std::string>& args) {
    const int pid = Spawn(args);
    if (pid < 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

/// A socket bound to a free loopback port; the port through `port`.
int BindFree(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 asks the kernel for a free one; the number it chose is read back after the bind.
    sockaddr_in a = Loopback(0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    return fd;
}

/// Whether something listens on the loopback port, read from the kernel's table without connecting:
/// a connection would take the answer meant for the client under test.
bool Listening(int port) {
    std::FILE* table = std::fopen("/proc/net/tcp", "r");
    if (!table) return false;
    char line[512];
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    bool found = false;
    while (!found && std::fgets(line, sizeof line, table)) {
        char local[64] = {}, remote[64] = {}, state[8] = {};
        // The heading line does not start with a number, so it yields no fields and is skipped.
        // State 0A is a listening socket.
        if (std::sscanf(line, " %*d: %63s %63s %7s", local, remote, state) == 3)
            found = std::string(local) == wanted && std::string(state) == "0A";
    }
    std::fclose(table);
    return found;
}

}  // namespace

TestCertificates::TestCertificates() {
    const std::string dir = dir_.Path().string() + "/";
    std::FILE* ext = std::fopen((dir + "ext.cnf").c_str(), "w");
    if (!ext) return;
    // Clients check the host name against this entry, so the certificate is valid for localhost.
    std::fputs("subjectAltName=DNS:localhost\n", ext);
    std::fclose(ext);
    // `-nodes` leaves the keys unencrypted; otherwise openssl would ask for a pass phrase.
    const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                         "-nodes"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The order is fixed: the authority signs itself, the server key and request are made, then
    // the authority signs the request. The first failure stops the chain and leaves `ok_` false.
    ok_ = Run(with(with({"openssl", "req", "-x509"}, ec),
                   {"-keyout", dir + "ca.key", "-out", dir + "ca.pem", "-days", "1", "-subj",
                    "/CN=Quenbrook Test Authority"})) &&
          Run(with(with({"openssl", "req"}, ec),
                   {"-keyout", dir + "server.key", "-out", dir + "server.csr", "-subj", "/CN=localhost"})) &&
          Run({"openssl", "x509", "-req", "-in", dir + "server.csr", "-CA", dir + "ca.pem", "-CAkey",
               dir + "ca.key", "-CAcreateserial", "-out", dir + "server.pem", "-days", "1", "-extfile",
               dir + "ext.cnf"});
}

TlsServer::TlsServer(const TestCertificates& certificates, const std::string& answer) {
    // The probe only finds a port number; it is closed so that openssl can bind the same one.
    const int probe = BindFree(port_);
    if (probe < 0) return;
    ::close(probe);
    std::vector<std::string> args = {"openssl",  "s_server",
                                     "-accept",  "127.0.0.1:" + std::to_string(port_),
                                     "-cert",    certificates.CertificateFile().string(),
                                     "-key",     certificates.KeyFile().string(),
                                     "-naccept", "8"};
    int pipeFds[2] = {-1, -1};
    // An empty answer selects openssl's own status page; any other text is fed to the server
    // through a pipe.
    if (answer.empty()) {
        args.push_back("-www");
    } else {
        // Without -www the server sends what it reads on its input to the client.
        args.push_back("-quiet");
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    }
    pid_ = Spawn(args, pipeFds[0]);
    if (pipeFds[0] >= 0) {
        ::close(pipeFds[0]);
        // The write end stays open until the destructor, since closing it would give the server an
        // end of input.
        input_ = pipeFds[1];
        // Read once a client is connected; the pipe holds it until then.
        if (::write(input_, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) return;
    }
    if (pid_ < 0) return;
    // Polls up to 250 times with 20 ms between, about five seconds in all; `up_` stays false if
    // the port never opens.
    for (int i = 0; i < 250 && !up_; ++i) {
        if (Listening(port_)) {
            up_ = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

TlsServer::~TlsServer() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // Waiting after the signal reaps the child, so no zombie process is left behind.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

SilentServer::SilentServer() {
    fd_ = BindFree(port_);
    // Connections complete in the kernel's backlog; nobody ever reads or writes them.
    if (fd_ >= 0) ::listen(fd_, 4);
}

SilentServer::~SilentServer() {
    if (fd_ >= 0) ::close(fd_);
}

// Releasing the port right after binding leaves a number nobody listens on, for tests of refused
// connections. The result is 0 if no socket could be bound.
int ClosedPort() {
    int port = 0;
    const int fd = BindFree(port);
    if (fd >= 0) ::close(fd);
    return port;
}

}  // namespace qb::test
