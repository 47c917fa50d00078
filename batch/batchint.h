// Helpers shared by the batch modules: trace lines and bounded socket waits.
#pragma once

#include <cstdint>

namespace batchint {

// Once a message has begun to arrive (or to go out), the rest must follow within this time, so that
// a peer that stalls cannot hold the caller for ever.
constexpr int kMessageMs = 8000;

// How a message type is named in trace lines: by the side that receives it (S server, C client,
// D daemon, ? either) under the receive bits, and by the client or daemon that sends it under the send
// bits (no sender: a type that clients and daemons do not send).
struct TypeTrace {
    int type;
    const char* name;
    const char* recv_side;
    int recv_bits;
    const char* send_side;
    int send_bits;
};
const TypeTrace* type_trace(int type);

// Writes a trace line to standard output when any of the bits is set in the trace mask.
void trace(int bits, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes a line to standard output whatever the mask (transport error names).
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Milliseconds of the clock in use.
std::int64_t now_ms();

// Waits until the socket is ready for the poll events, up to a deadline of the clock in milliseconds
// (negative: without limit). 1 ready, 0 time-out, -1 error.
int wait_until(int socket, short events, std::int64_t deadline_ms);

// Reads one message that has begun to arrive into the received-message record; all of it must have come
// by the deadline of the clock in milliseconds. The results of Lecture_Message, and -42 when a text fills
// its field with no terminator (the message has been read all the same).
int read_message(int socket, std::int64_t deadline_ms);

// Send and receive loops ending at a deadline; each returns the number of bytes transferred.
int send_all_until(int socket, const void* buffer, int length, int peer_id, std::int64_t deadline_ms);
int recv_all_until(int socket, void* buffer, int length, std::int64_t deadline_ms);

}  // namespace batchint
