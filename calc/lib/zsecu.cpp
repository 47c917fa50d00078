// outil<n>.zma: a text file of the work zone (outil.zma in TMP for 0) whose first free-form number is
// the clearance. Journal text line 41: 40 characters, the value free-form then "   outil.zma".
#include "calc/lib/zsecu.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "calc/lib/runreport.h"
#include "foundation/charfuns.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"
#include "zonefiles/journal.h"

namespace calc {

namespace {

constexpr int kClearanceLine = 41;
constexpr int kTextLength = 40;

std::string clearance_path(int n) {
    std::array<char, 200> path{};
    tool_file_path_f(n, path.data(), static_cast<int>(path.size()), ".zma", 4);
    return std::string(tvk::padded_view(path.data(), static_cast<int>(path.size())));
}

// The first free-form number of a text; none when it does not begin with one.
bool first_number(std::string_view text, float& value) {
    float v = 0.0f;
    const tvk::ReadItem items[] = {&v};
    if (tvk::read_values(text, items) != 0) return false;
    value = v;
    return true;
}

// A clearance is a height the safe height grows by: finite, not below 0, of the size of a coordinate.
bool usable_clearance(float v) { return std::isfinite(v) && v >= 0.0f && v < 99990.0f; }

void refuse(const std::string& where, float v) {
    report_error(where + ": the clearance " + std::to_string(v) + " is not a height from 0 to 99990");
}

}  // namespace

int clearance_file_number(int tool_number) { return tool_number > 1000 ? tool_number % 10000 : tool_number; }

void lizsecu(const int& stream, const int& tool_number, float& value, int& iconf) {
    const int n = clearance_file_number(tool_number);
    iconf = 0;
    std::array<char, kTextLength> text{};
    int rec = 0;
    journal_get_f(n, rec, kClearanceLine, text.data(), kTextLength);
    // A line that does not begin with a number counts as no line: the older file is tried.
    float stored = 0.0f;
    if (rec >= 1 && first_number(tvk::padded_view(text.data(), kTextLength), stored)) {
        if (!usable_clearance(stored)) return refuse("outil" + std::to_string(n) + ".inf, text line 41", stored);
        value = stored;
        iconf = 1;
        return;
    }
    const std::string path = clearance_path(n);
    int status = 0;
    tvk::opensq(stream, path, tvk::mode_value(tvk::OpenMode::read), status);
    if (status != 0) return;
    tvk::ScopedUnit file(stream);
    const tvk::WriteItem blank[] = {std::string_view("    ")};
    const tvk::WriteItem warning[] = {std::string_view(" !!! attention vous utilisez outil.zma !!!"),
                                      std::string_view(path)};
    tvk::console_free(blank);
    tvk::console_free(warning);
    tvk::console_free(blank);
    float v = 0.0f;
    const tvk::ReadItem items[] = {&v};
    const int read = tvk::unit_read_values(stream, items);
    file.close();  // before store_tool_clearance takes the first free unit
    const std::string shown = path.substr(path.find_last_of('/') + 1);
    if (read != 0) return report_error(shown + ", line 1: the clearance cannot be read as a number");
    // A value that could not be used is never written back into the work zone.
    if (!usable_clearance(v)) return refuse(shown + ", line 1", v);
    value = v;
    store_tool_clearance(n, value, iconf);
}

void store_tool_clearance(const int& n, const float& value, int& iconf) {
    iconf = 0;
    const int unit = tvk::free_unit();
    int status = 0;
    if (unit > 0) {
        // Like the result, the file is replaced only at the normal end of the run.
        tvk::opensq(unit, pending_name(clearance_path(n)), tvk::mode_value(tvk::OpenMode::create), status);
        if (status == 0) {
            replace_at_end(unit);
            tvk::ScopedUnit file(unit);
            const tvk::WriteItem items[] = {value};
            tvk::unit_write_free(unit, items);
        }
    }
    const tvk::WriteItem items[] = {value};
    const std::string line = tvk::free_form_line(items) + "   outil.zma";
    std::array<char, kTextLength> text;
    text.fill(' ');
    std::memcpy(text.data(), line.data(), std::min<std::size_t>(line.size(), kTextLength));
    auto write_line = [n, text] {
        std::array<char, kTextLength> old{};
        int rec = 0;
        journal_get_f(n, rec, kClearanceLine, old.data(), kTextLength);
        journal_set(n, rec, kClearanceLine, text.data(), kTextLength);
        return rec > 0;
    };
    if (!run_started()) {
        iconf = write_line() ? 1 : 0;
        return;
    }
    // In a run the journal takes the line at the normal end, with the result it belongs to.
    at_normal_end([n, write_line] {
        if (write_line()) return;
        report_error("outil" + std::to_string(n) + ".inf: text line 41 (the clearance) cannot be written");
        tvk::program_stop();
    });
    iconf = 1;
}

}  // namespace calc
