// Builds binary file images byte by byte, in either byte order, for golden-byte fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace testkit {

class Bytes {
public:
    explicit Bytes(bool big_endian = false) : big_(big_endian) {}

    Bytes& u8(int v);
    Bytes& i16(int v);
    Bytes& i32(std::int32_t v);
    Bytes& f32(float v);
    Bytes& f64(double v);
    Bytes& raw(std::string_view text);  // characters as they stand, no terminator
    Bytes& zeros(std::size_t n);

    const std::string& str() const { return data_; }
    std::size_t size() const { return data_.size(); }

private:
    template <typename Store, typename T>
    Bytes& word(Store store, T v);
    bool big_;
    std::string data_;
};

// Hex dump "4B 0C 01 ..." of a byte string, for readable failure messages.
std::string hex(std::string_view bytes);

}  // namespace testkit
