// Loads and stores of 16-, 32- and 64-bit values in a file's or message's byte order, and the checked
// byte tables of the formats.
//
// Every binary format of the system is written in the writer's byte order and read in either: a reader
// tells the order from a magic or a known value and passes swapped = true when it is not its own.
// A format module states its layout as Field constants and proves with tiles() that they cover the
// record with no gap and no overlap, so the byte table in its comment and the code cannot drift.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace tvk {

constexpr std::uint16_t swap16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }
constexpr std::uint32_t swap32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
constexpr std::uint64_t swap64(std::uint64_t v) {
    return (std::uint64_t{swap32(static_cast<std::uint32_t>(v))} << 32) | swap32(static_cast<std::uint32_t>(v >> 32));
}

inline std::uint16_t load_u16(const void* p, bool swapped) {
    std::uint16_t u;
    std::memcpy(&u, p, 2);
    return swapped ? swap16(u) : u;
}
inline std::uint32_t load_u32(const void* p, bool swapped) {
    std::uint32_t u;
    std::memcpy(&u, p, 4);
    return swapped ? swap32(u) : u;
}
inline std::uint64_t load_u64(const void* p, bool swapped) {
    std::uint64_t u;
    std::memcpy(&u, p, 8);
    return swapped ? swap64(u) : u;
}
inline std::int16_t load_i16(const void* p, bool swapped) { return static_cast<std::int16_t>(load_u16(p, swapped)); }
inline std::int32_t load_i32(const void* p, bool swapped) { return static_cast<std::int32_t>(load_u32(p, swapped)); }
inline std::int64_t load_i64(const void* p, bool swapped) { return static_cast<std::int64_t>(load_u64(p, swapped)); }
inline float load_f32(const void* p, bool swapped) {
    std::uint32_t u = load_u32(p, swapped);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
inline double load_f64(const void* p, bool swapped) {
    std::uint64_t u = load_u64(p, swapped);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

inline void store_u16(void* p, std::uint16_t v, bool swapped) {
    if (swapped) v = swap16(v);
    std::memcpy(p, &v, 2);
}
inline void store_u32(void* p, std::uint32_t v, bool swapped) {
    if (swapped) v = swap32(v);
    std::memcpy(p, &v, 4);
}
inline void store_u64(void* p, std::uint64_t v, bool swapped) {
    if (swapped) v = swap64(v);
    std::memcpy(p, &v, 8);
}
inline void store_i16(void* p, std::int16_t v, bool swapped) { store_u16(p, static_cast<std::uint16_t>(v), swapped); }
inline void store_i32(void* p, std::int32_t v, bool swapped) { store_u32(p, static_cast<std::uint32_t>(v), swapped); }
inline void store_i64(void* p, std::int64_t v, bool swapped) { store_u64(p, static_cast<std::uint64_t>(v), swapped); }
inline void store_f32(void* p, float v, bool swapped) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    store_u32(p, u, swapped);
}
inline void store_f64(void* p, double v, bool swapped) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    store_u64(p, u, swapped);
}

// One field of a byte table: where it starts and how many bytes it takes.
struct Field {
    std::size_t offset;
    std::size_t size;
    constexpr std::size_t end() const { return offset + size; }
};

// True when the fields follow each other without a gap and end exactly at total.
constexpr bool tiles(std::initializer_list<Field> fields, std::size_t total) {
    std::size_t at = 0;
    for (const Field& f : fields) {
        if (f.offset != at) return false;
        at += f.size;
    }
    return at == total;
}

}  // namespace tvk
