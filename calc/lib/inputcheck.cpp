/*
 * Turns bad input into a reported stop: the checks return only values that passed, and each
 * failure goes through input_fault, which writes its messages before it ends the run. Callers
 * therefore need no error path after a check.
 */
#include "calc/lib/inputcheck.h"

#include <cmath>
#include <cstdio>

#include "calc/lib/runreport.h"

namespace calc {

void input_fault(std::string_view file, std::string_view where, std::string_view what, std::string_view own_text) {
    report_error(std::string(file) + ", " + std::string(where) + ": " + std::string(what));
    if (!own_text.empty()) report_error(own_text);
    tvk::program_stop();
}

std::string value_text(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

float checked_coordinate(float v, std::string_view file, std::string_view where, std::string_view what) {
    // Tested first, so that NaN and infinity get their own message instead of the range one.
    if (!std::isfinite(v)) input_fault(file, where, std::string(what) + " is not a finite number");
    // Written as a negated less-than, so the limit itself is refused: 99990 fails and 99989
    // passes.
    if (!(std::fabs(v) < kCoordinateLimit))
        input_fault(file, where, std::string(what) + " " + value_text(v) + " is out of range");
    return v;
}

bool next_stream_record(int unit, std::span<const tvk::ReadItem> items, std::string_view file, int record) {
    const int rc = tvk::unit_read_record(unit, items);
    if (rc == 0) return true;
    const std::string where = "record " + std::to_string(record);
    if (rc != tvk::kUnitEnd) input_fault(file, where, "the record is shorter than its values");
    // A writer that stopped part-way leaves no end byte: what is there is not the whole table.
    if (!tvk::unit_at_end_mark(unit)) input_fault(file, where, "the file ends without its end mark");
    return false;
}

}  // namespace calc
