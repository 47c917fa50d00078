/*
 * Opens, waits on and closes the IPv4 stream sockets under the message layer, and finds the queue
 * server's host and port. Results are descriptors or byte counts when things go well and negative
 * codes otherwise; a failed send or receive also leaves its errno in last_error. Bounded waits for
 * readiness go through wait_until, which measures time with the replaceable clock. The server
 * address is worked out on first use and kept until the state is reset, so a later change of the
 * environment has no effect before that.
 */
#include "batch/batchsock.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/batchint.h"
#include "batch/batchmsg.h"
#include "foundation/clock.h"
#include "foundation/environ.h"
#include "foundation/modstate.h"
#include "foundation/tvkerr.h"

namespace {

constexpr int kDefaultPort = 3602;
constexpr std::size_t kServerHostMax = 31;
constexpr std::size_t kHostNameMax = 127;
constexpr int kLingerSeconds = 2;
// The listen queue holds a burst of clients (64 at once and more): past a full queue the kernel
// drops their connection attempts, which then wait for TCP's retry a second later.
constexpr int kBacklog = 256;
constexpr int kRetryMs = 1000;
// The longest sleep between two polls of a bounded wait on a clock other than the system's (a test's
// fake clock, whose time passes only through its sleeps).
constexpr int kPollStepMaxMs = 16;

bool started = false;
int last_error = 0;
std::string host_cache;
std::string server_host;
int server_port = -1;

// The system's error printer: the text, then the description of the last error.
void report_system_error(const char* text) {
    std::string line = std::string(text) + std::strerror(errno);
    tvk::report_error(line.c_str());
}

// Options every socket of this layer carries.
bool set_socket_options(int s) {
    // SO_REUSEADDR lets a restarted server bind while connections of the previous run are still in
    // TIME_WAIT. With linger on, closing waits up to two seconds for unsent data to be delivered.
    int on = 1;
    linger lg{};
    lg.l_onoff = 1;
    lg.l_linger = kLingerSeconds;
    return setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
           setsockopt(s, SOL_SOCKET, SO_LINGER, &lg, sizeof lg) == 0;
}

// Bounds a blocking connect; 0 ms lifts the bound.
void set_send_timeout(int s, std::int64_t ms) {
    // Linux applies SO_SNDTIMEO to connect as well as to sends. The time is split into seconds and
    // microseconds: 2500 ms gives 2 and 500000.
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

const char* error_name(int code) {
    switch (code) {
        case EINTR: return "WSAEINTR";
        case EACCES: return "WSAEACCES";
        case EFAULT: return "WSAEFAULT";
        case EINVAL: return "WSAEINVAL";
        case EWOULDBLOCK: return "WSAEWOULDBLOCK";
        case EINPROGRESS: return "WSAEINPROGRESS";
        case ENOTSOCK: return "WSAENOTSOCK";
        case EMSGSIZE: return "WSAEMSGSIZE";
        case EOPNOTSUPP: return "WSAEOPNOTSUPP";
        case ENETDOWN: return "WSAENETDOWN";
        case ENETRESET: return "WSAENETRES";
        case ECONNABORTED: return "WSAECONNABORTED";
        case ECONNRESET: case EPIPE: return "WSAECONNRESET";
        case ENOBUFS: return "WSAENOBUFS";
        case ENOTCONN: return "WSAENOTCONN";
        case ESHUTDOWN: return "WSAESHUTDOWN";
        default: return nullptr;
    }
}

// 0 and the port number, or -1 for a number outside the port range; text that is no number or 0 gives
// the default port.
int parse_port(const char* text, int& port) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // Tested before the range, so "abc", "" and "0" give 3602, while "70000" and "-5" are refused.
    // Text after the digits is ignored: "3700x" gives 3700.
    if (end == text || v == 0) {
        port = kDefaultPort;
        return 0;
    }
    if (errno == ERANGE || v < 1 || v > 65535) return -1;
    port = static_cast<int>(v);
    return 0;
}

std::string local_name_or(const char* fallback) {
    char name[128];
    return sock_host_name(name, sizeof name) ? std::string(name) : std::string(fallback);
}

}  // namespace

namespace batchint {

std::int64_t now_ms() { return tvk::clock_now_ms(); }

int wait_until(int socket, short events, std::int64_t deadline_ms) {
    // poll ignores a negative descriptor, so without this test the call would just wait out its
    // time.
    if (socket < 0) return -1;
    // On the system's clock the system waits; another clock's time passes only through its sleeps.
    const bool blocking = tvk::clock().real_time();
    int step = 1;
    for (;;) {
        // With a deadline on another clock the timeout stays 0: poll only looks, and the loop
        // sleeps 1, 2, 4, 8 and then 16 ms between looks. A deadline already past still gets one
        // look, so a ready socket gives 1.
        int timeout = 0;
        if (deadline_ms < 0) timeout = -1;
        else if (blocking) timeout = static_cast<int>(std::clamp<std::int64_t>(deadline_ms - now_ms(), 0, 1 << 30));
        pollfd p{socket, events, 0};
        int r = ::poll(&p, 1, timeout);
        if (r < 0) {
            // The timeout is worked out again from the deadline, so signals do not lengthen the
            // wait.
            if (errno == EINTR) continue;
            last_error = errno;
            return -1;
        }
        // An error or hang-up counts as ready: the next call on the socket reports it.
        if (r > 0) return (p.revents & POLLNVAL) ? -1 : 1;
        std::int64_t left = deadline_ms - now_ms();
        if (left <= 0) return 0;
        if (blocking) continue;
        // The sleep is cut to the time left: with 20 ms to go the sleeps are 1, 2, 4, 8 and 5.
        tvk::clock_sleep_ms(static_cast<int>(std::min<std::int64_t>(step, left)));
        step = std::min(step * 2, kPollStepMaxMs);
    }
}

}  // namespace batchint

int sock_startup() {
    started = true;
    return 0;
}

int sock_cleanup(int socket) {
    if (!started) return -12;
    if (socket != -1) sock_close(socket);
    started = false;
    return 0;
}

const char* sock_host_name(char* buffer, std::size_t size) {
    if (host_cache.empty()) {
        char name[256] = {};
        // A failure leaves the cache empty, so the next call asks the system again; the null
        // result tells it from a host really named "none".
        if (sock_startup() != 0 || gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
            if (buffer && size > 0) batch_strcpy(buffer, size, "none");
            return nullptr;
        }
        std::string cut(name, strcspn(name, "."));
        host_cache = cut.substr(0, kHostNameMax);
    }
    if (buffer && size > 0) {
        std::size_t n = std::min({host_cache.size(), size - 1, kHostNameMax});
        std::memcpy(buffer, host_cache.data(), n);
        buffer[n] = '\0';
    }
    return host_cache.c_str();
}

int sock_host_name_set(const char* name) {
    // The limit matches the 32-byte host fields of the message records. A server address already
    // worked out keeps the earlier name.
    if (!name || !*name || std::strlen(name) > 31) return -42;
    host_cache = name;
    return 0;
}

int sock_send(int socket, const void* data, int length, int flags) {
    for (;;) {
        // No signal when the peer has gone: the error comes back as a result.
        ssize_t n = ::send(socket, data, static_cast<std::size_t>(std::max(length, 0)), flags | MSG_NOSIGNAL);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        last_error = errno;
        wsa_error_text(errno, "send");
        return -26;
    }
}

int sock_recv(int socket, void* buffer, int size, int flags) {
    for (;;) {
        ssize_t n = ::recv(socket, buffer, static_cast<std::size_t>(std::max(size, 0)), flags);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        // Nothing waiting gives 0, as does a peer that has closed its end, so a caller cannot tell
        // the two apart by this result.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        last_error = errno;
        wsa_error_text(errno, "recv");
        return -25;
    }
}

void wsa_error_text(int code, const char* /*direction*/) {
    if (const char* name = error_name(code))
        batchint::print("%s\n", name);
    else
        batchint::print("Unknown WSA error %d\n", code);
}

int sock_close(int socket) {
    if (socket < 0) return -1;
    int r = ::close(socket);
    if (r != 0) last_error = errno;
    return r;
}

int sock_last_error() { return last_error; }

int sock_wait_readable(int socket, int seconds) {
    std::int64_t deadline = seconds < 0 ? -1 : batchint::now_ms() + std::int64_t{seconds} * 1000;
    return batchint::wait_until(socket, POLLIN, deadline);
}

int sock_listen(int port) {
    if (sock_startup() != 0) return -13;
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        last_error = errno;
        report_system_error("(server) socket ");
        return -12;
    }
    // errno is stored and reported before the close, which may change it.
    auto fail = [s](const char* text, int code) {
        last_error = errno;
        report_system_error(text);
        ::close(s);
        return code;
    };
    if (!set_socket_options(s)) return fail("(server) setsockopt ", -1);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail("(server) bind ", -14);
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len) != 0)
        return fail("(server) getsockname ", -21);
    // A port that did not come through unchanged is refused: port 0 is replaced by one the kernel
    // picks, and 70000 is cut to 4464 by the 16-bit cast.
    if (ntohs(bound.sin_port) != port) {
        ::close(s);
        return -11;
    }
    if (::listen(s, kBacklog) != 0) return fail("(server) listen ", -1);
    return s;
}

int sock_connect(const char* host, int port, int /*role*/, int seconds) {
    if (!host || !*host || port < 1 || port > 65535) return -31;
    if (sock_startup() != 0) return -13;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the first IPv4 address found is tried, and a name that does not resolve fails at once
    // without retries.
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return -21;
    sockaddr_in addr{};
    std::memcpy(&addr, found->ai_addr, sizeof addr);
    freeaddrinfo(found);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));

    const std::int64_t start = batchint::now_ms();
    const std::int64_t limit = std::int64_t{seconds} * 1000;
    // Each attempt uses a new socket, because one whose connect failed cannot portably be used
    // again. With seconds 0 there is one attempt; a negative value retries without limit. An
    // attempt gets at least one second, so with seconds 3 and 2500 ms gone the last may run to
    // 3500 ms.
    for (;;) {
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0) {
            last_error = errno;
            return -12;
        }
        if (!set_socket_options(s)) {
            last_error = errno;
            report_system_error("(client) setsockopt ");
            ::close(s);
            return -33;
        }
        // A blocking connect to a host that never answers would wait far past the caller's seconds.
        if (seconds >= 0)
            set_send_timeout(s, std::max<std::int64_t>(limit - (batchint::now_ms() - start), kRetryMs));
        if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            // The bound is for the connect alone; left in place it would also cut off later
            // blocking sends.
            set_send_timeout(s, 0);
            return s;
        }
        last_error = errno;
        ::close(s);
        if (seconds >= 0 && batchint::now_ms() - start >= limit) return -14;
        tvk::clock_sleep_ms(kRetryMs);
    }
}

int batch_server_address() {
    if (server_port != -1) return 0;
    // The first call clears the received-message record, and so does each call after a failed one,
    // so take out what is needed from a message before asking for the address.
    batch_header_init();
    const char* value = Wgetenv("TVK_BATCH_SERVER");
    std::string host;
    int port = kDefaultPort;
    if (value) {
        // Leading blanks are dropped and an empty host means this machine: " node7:3700" gives
        // node7 and 3700, ":3700" gives the local host name and 3700.
        std::string text(value);
        std::size_t colon = text.find(':');
        if (colon != std::string::npos) {
            if (parse_port(text.c_str() + colon + 1, port) != 0) {
                std::string msg = "TVK_BATCH_SERVER: invalid port in \"" + text + "\"";
                tvk::report_error(msg.c_str());
                return -31;
            }
            text.resize(colon);
        }
        host = text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
        if (host.size() > kServerHostMax) {
            std::string msg = "TVK_BATCH_SERVER: host name longer than 31 characters: \"" + host + "\"";
            tvk::report_error(msg.c_str());
            return -42;
        }
        if (host.empty()) host = "localhost";
        if (host == "localhost") host = local_name_or("localhost");
    } else {
        host = local_name_or("localhost");
    }
    // The local host name may have up to 127 characters; the server name is cut to 31.
    server_host = host.substr(0, kServerHostMax);
    server_port = port;
    batchint::trace(2048, "\nServer Name : %s\nServer Port : %d\n\n", server_host.c_str(), server_port);
    return 0;
}

const char* batch_server_host() {
    // The result is not looked at: after a failure the host is empty and the port is -1, and the
    // next call parses and reports again.
    batch_server_address();
    return server_host.c_str();
}

int batch_server_port() {
    batch_server_address();
    return server_port;
}

void sock_state_reset() {
    // Forgets the server address, so the next request reads TVK_BATCH_SERVER again. Open sockets
    // are not closed.
    started = false;
    last_error = 0;
    host_cache.clear();
    server_host.clear();
    server_port = -1;
}

const bool state_registered =
    tvk::register_module_state("batch/batchsock", sock_state_reset, tvk::ResetOrder::program);
