/*
 * Frames records into a byte stream and takes such a stream apart again. StreamRecord gathers one
 * record's bytes, record_stream_bytes puts the blocks around them, and parse_record_stream checks
 * the blocks and joins them. The point functions sit on top, with twelve bytes to a point.
 */
#include "testkit/recstream.h"

#include <cstring>
#include <filesystem>

#include "testkit/bytes.h"
#include "testkit/textfile.h"

namespace testkit {

StreamRecord& StreamRecord::i32(std::int32_t v) {
    data_ += Bytes().i32(v).str();
    return *this;
}

StreamRecord& StreamRecord::f32(float v) {
    data_ += Bytes().f32(v).str();
    return *this;
}

std::string record_stream_bytes(const std::vector<StreamRecord>& records) {
    std::string out(1, '\x4B');
    for (const auto& r : records) {
        const std::string& d = r.bytes();
        std::size_t at = 0;
        // A record of 300 bytes becomes two continued blocks of 128 and a closing one of 44. One
        // of exactly 128 skips the loop and closes with length 128, and an empty record is two
        // zero length bytes.
        while (d.size() - at > 128) {
            out += '\x81';
            out.append(d, at, 128);
            out += '\x81';
            at += 128;
        }
        const char len = static_cast<char>(d.size() - at);
        out += len;
        out.append(d, at, std::string::npos);
        out += len;
    }
    out += '\x82';
    return out;
}

std::string point_stream_bytes(const std::vector<XYZ>& points) {
    std::vector<StreamRecord> records;
    records.reserve(points.size());
    for (const auto& p : points) records.push_back(StreamRecord().f32(p.x).f32(p.y).f32(p.z));
    return record_stream_bytes(records);
}

void write_point_stream(const std::string& path, const std::vector<XYZ>& points) {
    write_file(path, point_stream_bytes(points));
}

std::optional<std::vector<std::string>> parse_record_stream(const std::string& bytes) {
    if (bytes.empty() || static_cast<unsigned char>(bytes[0]) != 0x4B) return std::nullopt;
    std::vector<std::string> records;
    std::size_t at = 1;
    std::string current;
    while (true) {
        if (at >= bytes.size()) return std::nullopt;  // no end byte
        const auto len = static_cast<unsigned char>(bytes[at]);
        // An end byte inside an unfinished record fails the next test instead, as 0x82 is above
        // 0x81. Bytes after a valid end byte are not looked at.
        if (len == 0x82 && current.empty()) return records;
        if (len > 0x81) return std::nullopt;
        const std::size_t n = len == 0x81 ? 128 : len;
        if (at + 1 + n >= bytes.size()) return std::nullopt;  // block cut short
        if (static_cast<unsigned char>(bytes[at + 1 + n]) != len) return std::nullopt;
        current.append(bytes, at + 1, n);
        at += n + 2;
        // The string must be empty again after the move, since the end test above relies on it.
        if (len != 0x81) records.push_back(std::move(current)), current.clear();
    }
}

std::optional<std::vector<XYZ>> read_point_stream(const std::string& path) {
    if (!std::filesystem::exists(path)) return std::nullopt;
    auto records = parse_record_stream(read_file(path));
    if (!records) return std::nullopt;
    std::vector<XYZ> points;
    for (const auto& r : *records) {
        // A longer record passes, and only its first twelve bytes are used.
        if (r.size() < 12) return std::nullopt;
        XYZ p;
        std::memcpy(&p.x, r.data(), 4);
        std::memcpy(&p.y, r.data() + 4, 4);
        std::memcpy(&p.z, r.data() + 8, 4);
        points.push_back(p);
    }
    return points;
}

}  // namespace testkit
