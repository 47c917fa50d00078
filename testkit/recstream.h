// Binary record streams written and read byte by byte, independently of the run time, for fixtures of
// the roughing chain (piece, section, ordering and plunge-point files) and for checking what a program
// wrote. Layout: a byte 0x4B; each record as blocks [L][data][L], L = 0x81 for a full 128-byte block
// that the next one continues, else 0..128 closing the record; a final byte 0x82. Values little-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

// One record's bytes, built item by item.
class StreamRecord {
public:
    StreamRecord& i32(std::int32_t v);
    StreamRecord& f32(float v);
    const std::string& bytes() const { return data_; }

private:
    std::string data_;
};

// The bytes of a whole stream of records.
std::string record_stream_bytes(const std::vector<StreamRecord>& records);
// A stream of (x, y, z) float32 records.
struct XYZ {
    float x, y, z;
};
std::string point_stream_bytes(const std::vector<XYZ>& points);
void write_point_stream(const std::string& path, const std::vector<XYZ>& points);

// The records of a stream's bytes; no value when the framing is broken.
std::optional<std::vector<std::string>> parse_record_stream(const std::string& bytes);
// The (x, y, z) records of a point stream file; no value when the file is missing or broken.
std::optional<std::vector<XYZ>> read_point_stream(const std::string& path);

}  // namespace testkit
