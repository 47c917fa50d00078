// Encoding and decoding of batch messages, shared by the senders and the receiver of every batch peer.
// The byte tables are in batchwire.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "batch/batchmsg.h"

namespace batchwire {

constexpr std::size_t kHeaderSize = 52;
constexpr std::size_t kRequestSize = 1256;
constexpr std::size_t kRefSize = 1172;
constexpr std::size_t kHostZoneSize = 1076;
constexpr std::size_t kStatusSize = 156;
constexpr std::size_t kLineSize = 1192;

// A message larger than this is refused before anything is allocated.
constexpr std::int64_t kMaxPayloadBytes = 16 * 1024 * 1024;

// The record kind a message type carries.
enum class Record {
    unknown,    // not a message type of the protocol
    none,       // no payload
    request,    // count x batch_task_request
    ref,        // count x batch_task_ref
    host_zone,  // count x batch_host_zone
    status,     // one batch_host_zone, then count x batch_task_status
    line,       // count x batch_task_line
};

Record payload_of(int type);

// Payload bytes of a message; -1 for a negative count of a type that carries records.
std::int64_t payload_bytes(int type, int count);

// Writes the 52 header bytes in this machine's byte order.
void encode_header(const batch_header& header, std::uint8_t* out);

// Reads the 52 header bytes into the header fields; swapped tells whether the sender's byte order differs.
// -31 when the magic is neither the local one nor its byte swap; -42 when the host fills its field with
// no terminator (the fields are read all the same).
int decode_header(const std::uint8_t* in, batch_header& header, bool& swapped);

// Appends the payload the header's type carries (count records of its arrays). -31 when an array holds
// fewer records than the count asks for, or the count is negative.
int encode_payload(const batch_header& header, std::vector<std::uint8_t>& out);

// Decodes payload_bytes(type, count) bytes into the header's arrays, which are resized to fit. 0; -42
// when a text fills its field with no terminator.
int decode_payload(const std::uint8_t* in, bool swapped, batch_header& header);

}  // namespace batchwire
