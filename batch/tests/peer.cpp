/*
 * Builds batch messages field by field and plays the other end of a TCP connection on 127.0.0.1.
 * Wire appends fields in call order. ScriptedPeer takes one connection per script step in a
 * background thread: it reads a 52-byte header, works out the payload length from the type and
 * count in it, reads that much, sends the scripted reply and stores the request. The stored
 * requests belong to that thread until it is joined, which requests() does before handing them
 * out.
 */
#include "peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "batch/batchsock.h"
#include "testkit/bytes.h"

namespace batchtest {

Wire& Wire::i32(std::int32_t v) {
    const std::string b = testkit::Bytes(order_ == Order::big).i32(v).str();
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
}

Wire& Wire::text(std::string_view s, std::size_t size) {
    // A longer text throws instead of being cut, since a cut would hide a mistake in the test. A
    // text of exactly size bytes passes and gets no zero.
    if (s.size() > size) throw std::logic_error("text longer than its field");
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.insert(bytes_.end(), size - s.size(), 0);
    return *this;
}

Wire& Wire::zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
}

Wire& Wire::raw(std::string_view s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
}

// The fields add up to 4 + 4 + 4 + 4 + 32 + 4 = 52 bytes, which puts type at offset 4 and count at
// offset 8, where ScriptedPeer::run reads them.
Wire& Wire::header(int type, int count, std::string_view host, int time, std::string_view version) {
    i32(0x5452564B);
    i32(type);
    i32(count);
    text(version, 4);
    text(host, 32);
    i32(time);
    return *this;
}

// A negative count is taken as 0, and a type not listed carries no payload. Type 4 with count 2
// gives 2 * 1172 = 2344.
std::size_t request_payload_size(int type, int count) {
    std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    switch (type) {
        case 1: return n * 1256;
        case 4: case 5: case 205: case 206: case 209: case 210: return n * 1172;
        case 7: case 8: case 9: case 10: case 11: case 16: return n * 1076;
        default: return 0;
    }
}

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    return a;
}

bool wait_for(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, ms) > 0;
}

// Reads exactly n bytes within a bounded real wait; false when the peer closed or stalled.
bool read_exact(int fd, std::uint8_t* out, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        // The 5 seconds start anew for each piece received, so they limit a pause and not the
        // whole read.
        if (!wait_for(fd, POLLIN, 5000)) return false;
        ssize_t r = ::recv(fd, out + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

void write_all(int fd, const Bytes& b) {
    std::size_t sent = 0;
    while (sent < b.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE could end the test process.
        ssize_t r = ::send(fd, b.data() + sent, b.size() - sent, MSG_NOSIGNAL);
        if (r <= 0) return;
        sent += static_cast<std::size_t>(r);
    }
}

}  // namespace

Listener::Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    sockaddr_in a = loopback(0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
}

Listener::~Listener() {
    if (fd >= 0) ::close(fd);
}

int Listener::accept_one(int wait_ms) const {
    if (!wait_for(fd, POLLIN, wait_ms)) return -1;
    return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
}

LoopbackPair::LoopbackPair() {
    Listener l;
    mine = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(l.port);
    // The connect completes before accept is called, because the listening socket queues the
    // connection; one thread can therefore do both ends.
    if (mine < 0 || ::connect(mine, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("cannot connect on loopback");
    peer = l.accept_one();
    if (peer < 0) throw std::runtime_error("cannot accept on loopback");
}

LoopbackPair::~LoopbackPair() {
    if (mine >= 0) ::close(mine);
    close_peer();
}

void LoopbackPair::write(const Bytes& b) const { write_all(peer, b); }

void LoopbackPair::close_peer() {
    if (peer >= 0) ::close(peer);
    // With -1 stored, the destructor does not close the descriptor again after an explicit
    // close_peer().
    peer = -1;
}

ScriptedPeer::ScriptedPeer(std::vector<Exchange> script) : script_(std::move(script)) {
    // Started in the body, when the listener and the vectors that run() uses are already
    // constructed.
    thread_ = std::thread([this] { run(); });
}

ScriptedPeer::~ScriptedPeer() {
    // Joined before the loop below, because run() may still be adding to kept_.
    if (thread_.joinable()) thread_.join();
    for (int fd : kept_) ::close(fd);
}

const std::vector<Bytes>& ScriptedPeer::requests() {
    if (thread_.joinable()) thread_.join();
    return requests_;
}

void ScriptedPeer::use_as_server() const {
    std::string value = "127.0.0.1:" + std::to_string(port());
    ::setenv("TVK_BATCH_SERVER", value.c_str(), 1);
    sock_state_reset();
}

void ScriptedPeer::run() {
    for (const Exchange& step : script_) {
        int fd = listener_.accept_one();
        // Without a connection in time the remaining steps are dropped, so requests_ can end up
        // shorter than the script.
        if (fd < 0) return;
        Bytes request(52);
        if (read_exact(fd, request.data(), request.size())) {
            // le32 expects a little-endian header here. Type 4 with count 2 makes 52 + 2344 = 2396
            // bytes.
            request.resize(52 + request_payload_size(le32(request, 4), le32(request, 8)));
            // An incomplete payload is cut back to the header, and the reply is still sent.
            if (!read_exact(fd, request.data() + 52, request.size() - 52)) request.resize(52);
            write_all(fd, step.reply);
        }
        requests_.push_back(std::move(request));
        if (step.close)
            ::close(fd);
        else
            kept_.push_back(fd);
    }
}

int open_fd_count() {
    int n = 0;
    // The count includes the descriptor the iterator itself holds, which cancels out when two
    // counts are compared.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

std::int32_t le32(const Bytes& b, std::size_t offset) {
    std::uint32_t v = 0;
    // Goes from the highest byte down: 01 02 00 00 becomes 0x0201 = 513. Reading past the end
    // throws through at().
    for (int i = 3; i >= 0; --i) v = (v << 8) | b.at(offset + static_cast<std::size_t>(i));
    return static_cast<std::int32_t>(v);
}

std::string text_at(const Bytes& b, std::size_t offset, std::size_t size) {
    // The caller must keep offset + size within the buffer, as nothing is checked here.
    std::string s(reinterpret_cast<const char*>(b.data() + offset), size);
    return s.substr(0, s.find('\0'));
}

}  // namespace batchtest
