// Test helpers: hand-built message bytes, loopback socket pairs and a scripted peer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace batchtest {

using Bytes = std::vector<std::uint8_t>;

enum class Order { little, big };

// Builds message bytes field by field, in the byte order of the sender it stands for.
class Wire {
public:
    explicit Wire(Order order = Order::little) : order_(order) {}
    Wire& i32(std::int32_t v);
    // The text and zeros up to size; a text as long as size stays unterminated.
    Wire& text(std::string_view s, std::size_t size);
    Wire& zeros(std::size_t n);
    Wire& raw(std::string_view s);
    // A 52-byte header.
    Wire& header(int type, int count, std::string_view host = "tester", int time = 0,
                 std::string_view version = std::string_view("002\0", 4));
    const Bytes& bytes() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }

private:
    Order order_;
    Bytes bytes_;
};

// Payload bytes a client request of that type carries (the peer reads that much).
std::size_t request_payload_size(int type, int count);

// Two connected loopback TCP sockets; both closed on destruction.
struct LoopbackPair {
    LoopbackPair();
    ~LoopbackPair();
    LoopbackPair(const LoopbackPair&) = delete;
    LoopbackPair& operator=(const LoopbackPair&) = delete;
    void write(const Bytes& b) const;
    void close_peer();
    int mine = -1;  // the side under test
    int peer = -1;  // the side the test writes
};

// A loopback listening socket on a free port; closed on destruction.
struct Listener {
    Listener();
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    // Accepts one connection (bounded real wait); -1 when none came.
    int accept_one(int wait_ms = 5000) const;
    int fd = -1;
    int port = 0;
};

// What the peer does with one connection.
struct Exchange {
    Bytes reply;        // written after the request was read
    bool close = true;  // close the connection after the reply
};

// Serves one scripted exchange per connection on loopback, in its own thread.
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::vector<Exchange> script);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;
    int port() const { return listener_.port; }
    // Waits for the script to end and returns the requests as received.
    const std::vector<Bytes>& requests();
    // Points TVK_BATCH_SERVER at the peer and forgets the worked-out server address.
    void use_as_server() const;

private:
    void run();
    Listener listener_;
    std::vector<Exchange> script_;
    std::vector<Bytes> requests_;
    std::vector<int> kept_;
    std::thread thread_;
};

// Number of open file descriptors of the process.
int open_fd_count();

// Little-endian 32-bit integer at an offset of a byte buffer.
std::int32_t le32(const Bytes& b, std::size_t offset);
// The text at an offset, up to its NUL or size bytes.
std::string text_at(const Bytes& b, std::size_t offset, std::size_t size);

}  // namespace batchtest
