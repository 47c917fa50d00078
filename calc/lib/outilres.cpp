// Toolpath result file outil<n>.res (text, LF lines; readers read the fields free-form):
//
//   header, "(F10.2,2I10,I6)":
//     COLUMNS  DESCRIPTION
//      1-10    the tool size the writing program records, 2 decimals
//     11-20    the caller's integer
//     21-30    0
//     31-36    0
//   one line per position, "(3F10.3,I6)", or "(3F10.2,I6)" when x <= -10000, y <= -10000,
//   z <= -10000 or z >= 90000 (the choice holds for the whole line):
//      1-10    x
//     11-20    y
//     21-30    z
//     31-36    the move code: -1001 rapid, -1002 approach, -1003 cut, -1004 separator (at 99999.0 x 3)
//
// A value too wide to leave a blank before it in its columns is written whole after one blank, so
// the fields stay apart (the line then runs past column 36); values between -1 and 1 get their 0.
#include "calc/lib/outilres.h"

#include "foundation/modstate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "calc/lib/runreport.h"
#include "foundation/crenom.h"
#include "foundation/errfuns.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"

namespace calc {
namespace {

// Appends the text right-aligned in width columns; after the first field a text that fills its
// columns is set apart by one blank instead.
void put_field(std::string& line, const std::string& text, std::size_t width) {
    if (text.size() < width || (line.empty() && text.size() == width)) {
        line.append(width - text.size(), ' ');
        line += text;
    } else {
        line += ' ';
        line += text;
    }
}

std::string real_text(float value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    return text;
}

[[noreturn]] void stop(const std::string& routine, const std::string& message, int value) {
    fatal_error1_f(routine.data(), static_cast<int>(routine.size()), message.data(), static_cast<int>(message.size()),
                   value);
}

}  // namespace

void crfres(int stream, std::string_view name, int header_int, float header_real) {
    // A toolpath with "inf" or "nan" in it would reach the machine: nothing is written.
    if (!std::isfinite(header_real)) stop("crfres", "Tool size not finite, file not created on unit %", stream);
    int status = 0;
    // The previous result stays until the run ends normally.
    tvk::opensq(stream, pending_name(name), tvk::fatal_on_failure(tvk::OpenMode::create), status);
    replace_at_end(stream);
    std::string line;
    put_field(line, real_text(header_real, 2), 10);
    put_field(line, std::to_string(header_int), 10);
    put_field(line, "0", 10);
    put_field(line, "0", 6);
    if (tvk::unit_write_line(stream, line) != 0) {
        std::string shown(name.substr(0, 80));
        shown.erase(shown.find_last_not_of(' ') + 1);
        stop("crfres", "Unable to write to file " + shown, 0);
    }
}

namespace {

struct Watch {
    int stream = -1;
    std::function<void(float, float, float, int)> seen;
};
Watch& watch() {
    static Watch w;
    return w;
}

}  // namespace

void watch_positions(int stream, std::function<void(float, float, float, int)> seen) {
    watch() = seen ? Watch{stream, std::move(seen)} : Watch{};
}

const bool watch_registered =
    tvk::register_module_state("calc/lib/outilres", [] { watch() = Watch{}; }, tvk::ResetOrder::program);

void ecores(int stream, float x, float y, float z, int code) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        stop("ecores", "Position not finite, not written to file on unit %", stream);
    // "-10000.0 < z < 90000.0", strictly, and only then 3 decimals.
    const int decimals = (x > -10000.0f && y > -10000.0f && z > -10000.0f && z < 90000.0f) ? 3 : 2;
    std::string line;
    put_field(line, real_text(x, decimals), 10);
    put_field(line, real_text(y, decimals), 10);
    put_field(line, real_text(z, decimals), 10);
    put_field(line, std::to_string(code), 6);
    if (tvk::unit_write_line(stream, line) != 0) stop("ecores", "Error writing to file on unit %", stream);
    if (watch().seen && watch().stream == stream) watch().seen(x, y, z, code);
}

void create_result_file(int stream, int tool, int header_int, float header_real) {
    crfres(stream, tool_file_path(tool, ".res"), header_int, header_real);
}

void open_result_path(int stream, std::string_view name, int& header_int, float& header_real) {
    int status = 0;
    tvk::opensq(stream, name, tvk::mode_value(tvk::OpenMode::read), status);
    std::int32_t value = 0;
    float real = 0.0f;
    const tvk::ReadItem items[] = {&real, &value};
    if (status != 0 || tvk::unit_read_values(stream, items) != 0) {
        header_int = -1;
        header_real = -1.0f;
        return;
    }
    header_int = value;
    header_real = real;
}

void open_result_file(int stream, int tool, int& header_int, float& header_real) {
    open_result_path(stream, tool_file_path(tool, ".res"), header_int, header_real);
}

void read_result_record(int stream, float& x, float& y, float& z, int& code, bool& end) {
    std::int32_t c = 0;
    const tvk::ReadItem items[] = {&x, &y, &z, &c};
    end = tvk::unit_read_values(stream, items) != 0;
    code = c;
}

}  // namespace calc
