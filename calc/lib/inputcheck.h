// The checks the computation programs make on every value they read: a damaged input is a fatal
// stop that names the file and where in it (a line or a record), so that a run never computes from a
// value it could not read and the run marker tells the chain.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "foundation/unitio.h"

namespace calc {

// "<file>, <where>: <what>" to the console and the error report, then the run's own text for the
// condition when it has one, then the program stop (the run marker stays).
[[noreturn]] void input_fault(std::string_view file, std::string_view where, std::string_view what,
                              std::string_view own_text = {});

// Coordinates and lengths of the chain lie below this in size: 99999 marks "no value" above it.
inline constexpr float kCoordinateLimit = 99990.0f;

// A value as a message shows it, "%g": 3e+38 or -1 as they were written.
std::string value_text(float v);

// The value when it is a finite coordinate or length (|v| below kCoordinateLimit); else a fault.
float checked_coordinate(float v, std::string_view file, std::string_view where, std::string_view what);

// The next record of a binary record stream of the chain: true when read, false at its end byte. A
// stream that stops without its end byte, or a record shorter than its items, stops the run.
bool next_stream_record(int unit, std::span<const tvk::ReadItem> items, std::string_view file, int record);

}  // namespace calc
