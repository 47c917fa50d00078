/*
 * Appends values to a byte string in the order chosen at construction, whatever the machine's own
 * order, and returns the builder so that calls can be chained.
 */
#include "testkit/bytes.h"

#include <bit>

#include "foundation/byteorder.h"

namespace testkit {

namespace {

// The builder's order against the machine's: the stores below write the machine's order unless told.
bool swapped(bool big_endian) { return big_endian != (std::endian::native == std::endian::big); }

}  // namespace

template <typename Store, typename T>
Bytes& Bytes::word(Store store, T v) {
    char b[sizeof(T)];
    // The store swaps only when the chosen order differs from the machine's.
    store(b, v, swapped(big_));
    data_.append(b, sizeof b);
    return *this;
}

Bytes& Bytes::u8(int v) {
    // Keeps the low 8 bits: -1 is written as FF, 300 as 2C.
    data_.push_back(static_cast<char>(static_cast<std::uint8_t>(v)));
    return *this;
}
// Keeps the low 16 bits, so 65535 and -1 give the same bytes.
Bytes& Bytes::i16(int v) { return word(tvk::store_i16, static_cast<std::int16_t>(v)); }
Bytes& Bytes::i32(std::int32_t v) { return word(tvk::store_i32, v); }
Bytes& Bytes::f32(float v) { return word(tvk::store_f32, v); }
Bytes& Bytes::f64(double v) { return word(tvk::store_f64, v); }
Bytes& Bytes::raw(std::string_view text) {
    data_.append(text);
    return *this;
}
Bytes& Bytes::zeros(std::size_t n) {
    data_.append(n, '\0');
    return *this;
}

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, since a negative char would index outside the digits.
    for (unsigned char c : bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

}  // namespace testkit
