// What the parts of the information-file engine share: the record layout's constants and the
// record-file slot. Included by infofile*.cpp only; the record layout is described in infofile.cpp.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/recfile.h"
#include "zonefiles/infofile.h"

namespace tvk {

class InfoEngine;

namespace info_engine {

constexpr int kMissing = 1;           // a read of a file that does not exist (no error of its own)
constexpr int kNoCode = -1000;        // image code of the text slot as it stands
constexpr int kStatusOffset = 20;     // status byte from the start of a record
constexpr int kDescriptorLength = 15;
constexpr std::size_t kMaxText = 239;

inline const char* descriptor_of(InfoShape shape) {
    switch (shape) {
    case InfoShape::kText: return "001C 002C 001S ";
    case InfoShape::kInt: return "001C 002C 001I ";
    case InfoShape::kReal: return "001C 002C 001R ";
    case InfoShape::kPair: return "001C 002C 002I ";
    case InfoShape::kPP: return "003C 001I 004R ";
    default: return "";
    }
}

inline std::size_t text_room(std::size_t n) { return 80 * (n / 80 + 1); }

// Payload bytes a value of the shape needs in a record.
inline int needed_capacity(InfoShape shape, std::size_t text_length) {
    return shape == InfoShape::kText ? static_cast<int>(text_room(text_length)) + 1 : info_value_size(shape);
}

inline float float_at(const std::string& v, std::size_t i) {
    float f;
    std::memcpy(&f, v.data() + 4 * i, 4);
    return f;
}
inline std::int32_t int_at(const std::string& v, std::size_t i) {
    std::int32_t x;
    std::memcpy(&x, v.data() + 4 * i, 4);
    return x;
}

bool exists_exactly(const std::string& path);

// Modification time in nanoseconds: what tells that a file changed under an image.
inline std::int64_t modified_ns(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Registers the at-exit close of every engine, once per process.
void register_at_exit();

// The status byte of a record.
enum class RecordStatus : char {
    kLive = ' ',     // live
    kDeleted = 'X',  // deleted: its room may be reused
    kClaimed = 'x',  // deleted and claimed by a set about to rewrite it: never offered again
};

constexpr unsigned char status_byte(RecordStatus s) { return static_cast<unsigned char>(s); }

// Deleted, claimed or not.
constexpr bool is_deleted(unsigned char status) {
    return status == status_byte(RecordStatus::kDeleted) || status == status_byte(RecordStatus::kClaimed);
}

// Overwrites the status byte of the record that starts at offset, and nothing else.
inline int write_status(int handle, std::int64_t offset, RecordStatus s) {
    return fb_write_byte_at(handle, offset + kStatusOffset, status_byte(s));
}

}  // namespace info_engine

using namespace info_engine;

}  // namespace tvk
