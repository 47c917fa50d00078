// Fuzz target: a batch message as a peer may send it, a header then its payload, decoded as the
// receiver does; what decodes is encoded again and must decode to the same bytes.
#include <cstdint>
#include <vector>

#include "batch/batchwire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < batchwire::kHeaderSize) return 0;
    batch_header header;
    bool swapped = false;
    const int rc = batchwire::decode_header(data, header, swapped);
    if (rc == -31) return 0;
    const std::int64_t bytes = batchwire::payload_bytes(header.type, header.count);
    if (batchwire::payload_of(header.type) == batchwire::Record::unknown || bytes < 0 ||
        bytes > batchwire::kMaxPayloadBytes || static_cast<std::uint64_t>(bytes) > size - batchwire::kHeaderSize)
        return 0;
    if (batchwire::decode_payload(data + batchwire::kHeaderSize, swapped, header) != 0 || rc != 0) return 0;
    std::vector<std::uint8_t> once(batchwire::kHeaderSize);
    batchwire::encode_header(header, once.data());
    if (batchwire::encode_payload(header, once) != 0) __builtin_trap();
    batch_header again;
    bool swapped_again = true;
    if (batchwire::decode_header(once.data(), again, swapped_again) != 0 || swapped_again) __builtin_trap();
    if (batchwire::decode_payload(once.data() + batchwire::kHeaderSize, false, again) != 0) __builtin_trap();
    std::vector<std::uint8_t> twice(batchwire::kHeaderSize);
    batchwire::encode_header(again, twice.data());
    batchwire::encode_payload(again, twice);
    if (once != twice) __builtin_trap();
    return 0;
}
