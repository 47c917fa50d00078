// Helpers shared by the piece and pass modules of the roughing run.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "foundation/unitio.h"

namespace zrough::detail {

// A fatal condition of the run: the message is reported, then the program stops (the run marker stays).
[[noreturn]] void stop_run(const std::string& message);

// A damaged input: "<file>, <where>: <what>" is reported, then the run's own text for the condition
// when it has one, then the program stops.
[[noreturn]] void input_fault(std::string_view file, std::string_view where, std::string_view what,
                              std::string_view own_text = {});

// Coordinates and lengths of the chain lie below this in size: 99999 marks "no value" above it.
inline constexpr float kCoordinateLimit = 99990.0f;

// The value when it is a finite coordinate or length (|v| below kCoordinateLimit); else a fault.
float checked_coordinate(float v, std::string_view file, std::string_view where, std::string_view what);

// The next record of a binary record stream of the chain: true when read, false at its end byte. A
// stream that stops without its end byte, or a record shorter than its items, stops the run.
bool next_stream_record(int unit, std::span<const tvk::ReadItem> items, std::string_view file, int record);

// The next (x, y, z) record of a point file of the chain (level section, piece file), counting the
// records from 1; false at its end. A point (x up to 99990) must be a finite coordinate; an end record
// has a finite x up to 100000.
bool next_chain_point(int unit, std::string_view file, int& record, float& x, float& y, float& z);

}  // namespace zrough::detail
