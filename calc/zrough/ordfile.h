// The ordering file of the roughing chain, $TMP/optimiz.tmp: which piece of which level is machined
// next, and in which zone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zrough {

// One record of the ordering file.
struct OrderRecord {
    std::int32_t level = 0;  // level number; above 999 ends a zone (9999 customary)
    std::int32_t piece = 0;  // piece number within the level
    std::int32_t zone = 0;   // zone number
    friend bool operator==(const OrderRecord&, const OrderRecord&) = default;
};

// Name of the ordering file.
inline constexpr std::string_view kOrderFile = "$TMP/optimiz.tmp";
// The record that closes a zone or a chain.
inline constexpr OrderRecord kZoneEnd{9999, 9999, 9999};

// Whether the file (name expanded and searched) exists.
bool file_exists(std::string_view name);
// An existing binary record stream opened for reading on a free unit; 0 when it is missing.
int open_record_stream(std::string_view name);

// Every record of a binary record stream of (level, piece, zone); no value when the file cannot be
// opened. A record that cannot be read, or a file without its end byte, stops the run.
std::optional<std::vector<OrderRecord>> read_order_file(std::string_view name);
// Replaces the file by the records; false when it cannot be created or written.
bool write_order_file(std::string_view name, std::span<const OrderRecord> records);

}  // namespace zrough
