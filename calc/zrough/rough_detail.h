// Helpers shared by the piece and pass modules of the roughing run.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "calc/lib/inputcheck.h"
#include "foundation/unitio.h"

namespace zrough::detail {

// A fatal condition of the run: the message is reported, then the program stops (the run marker stays).
[[noreturn]] void stop_run(const std::string& message);

// A damaged input, a coordinate's check and the next record of a stream: as every computation
// program checks what it reads.
using calc::checked_coordinate;
using calc::input_fault;
using calc::kCoordinateLimit;
using calc::next_stream_record;

// The next (x, y, z) record of a point file of the chain (level section, piece file), counting the
// records from 1; false at its end. A point (x up to 99990) must be a finite coordinate; an end record
// has a finite x up to 100000.
bool next_chain_point(int unit, std::string_view file, int& record, float& x, float& y, float& z);

}  // namespace zrough::detail
