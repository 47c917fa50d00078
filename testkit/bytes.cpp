#include "testkit/bytes.h"

#include <cstring>

namespace testkit {

Bytes& Bytes::word(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) {
        int shift = big_ ? 8 * (n - 1 - i) : 8 * i;
        data_.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
    return *this;
}

Bytes& Bytes::u8(int v) { return word(static_cast<std::uint8_t>(v), 1); }
Bytes& Bytes::i16(int v) { return word(static_cast<std::uint16_t>(v), 2); }
Bytes& Bytes::i32(std::int32_t v) { return word(static_cast<std::uint32_t>(v), 4); }
Bytes& Bytes::f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return word(bits, 4);
}
Bytes& Bytes::f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return word(bits, 8);
}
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
    for (unsigned char c : bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

}  // namespace testkit
