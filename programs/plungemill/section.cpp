/*
 * Reads and writes point sections and offers the measuring, copying and thinning helpers that work
 * on their tables. The section readers share one loop, read_core, and differ in record form,
 * filtering and the number at which storage begins; the whole-file readers call it section after
 * section through a running point number. Tables grow but do not shrink, so the returned counts,
 * not the table sizes, tell which points are valid.
 */
#include "programs/plungemill/section.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "foundation/charfuns.h"
#include "foundation/errfuns.h"
#include "foundation/expand.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"
#include "programs/plungemill/mrmove.h"

namespace plunge {
namespace {

constexpr float kSectionEnd = 99998.0f;  // "a record whose x is above 99998 ends a section"

enum class Filter { none, close };

[[noreturn]] void not_finite(int unit, int point) {
    const std::string routine = "read_section";
    const std::string message = "value not finite in " + tvk::unit_file_name(unit) + ", section point %";
    fatal_error1_f(routine.data(), static_cast<int>(routine.size()), message.data(), static_cast<int>(message.size()),
                   point);
}

// The number must be at least 1. Growing may move the table, so references into it do not outlast
// a call, and entries beyond a shorter new section keep their old points.
void store(std::vector<Point>& table, int number, const Point& p) {
    if (static_cast<std::size_t>(number) > table.size()) table.resize(static_cast<std::size_t>(number));
    table[static_cast<std::size_t>(number - 1)] = p;
}

float dist_sq(const Point& a, const Point& b) {
    float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

// Reads one section into the numbers after `after`; n = points kept; the third value of the record
// that ended it (or the last read) goes to last_z.
void read_core(int unit, bool text, Filter filter, std::vector<Point>& table, int after, int& n, int& end,
               float& last_z) {
    n = 0, end = 0;
    // Starts afresh for each section, so a section's first point is not compared with the last
    // point of the section before.
    Point kept = calc::kNoPoint;
    for (;;) {
        Point p;
        const tvk::ReadItem items[] = {&p.x, &p.y, &p.z};
        int rc = text ? tvk::unit_read_values(unit, items) : tvk::unit_read_record(unit, items);
        if (rc != 0) {
            // Points read so far stay counted, so a final section without an end record comes back
            // with n above 0 and end = 1 together.
            end = 1;
            return;
        }
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) not_finite(unit, n + 1);
        // Taken before the end test, so that the end record's own third value reaches
        // read_section_tagged.
        last_z = p.z;
        if (p.x > kSectionEnd) {
            if (n > 0) return;
            continue;
        }
        // Compared with the last point kept, not the last one read, so small steps add up: at x =
        // 0, 0.006 and 0.012 the second point is dropped and the third kept.
        if (filter == Filter::close && !(dist_sq(kept, p) > 0.0001f)) continue;
        kept = p;
        store(table, after + ++n, p);
    }
}

void read_file(std::string_view name, bool header, std::vector<Point>& table, std::vector<int>& starts,
               int& count) {
    const int unit = 10;
    int status = 0;
    tvk::open_unformatted_f(unit, name, 1, status);
    tvk::ScopedUnit open(unit);
    // Set before the open status is looked at, so a file that cannot be opened gives no sections
    // and a valid starts table.
    starts.assign(1, 1);
    count = 0;
    if (status != 0) return;
    if (header) {
        float real = 0.0f;
        std::int32_t integer = 0;
        const tvk::ReadItem items[] = {&real, &integer};
        // The header is read only to get past it; its two values are not used.
        if (tvk::unit_read_record(unit, items) != 0) return;
    }
    int k = 0, n = 0, end = 0;
    while (end == 0) {
        read_section_append(unit, table, n, k, end);
        // Tested apart from end, because the last section may arrive together with the end of the
        // file. Sections of 3 and 5 points give starts 1, 4, 9 and a count of 2.
        if (n > 0) ++count, starts.push_back(k + 1);
    }
}

}  // namespace

void read_section(const int& unit, std::vector<Point>& table, int& n, int& end) {
    float z = 0.0f;
    read_core(unit, false, Filter::none, table, 0, n, end, z);
}

void read_section_filtered(const int& unit, std::vector<Point>& table, int& n, int& end) {
    float z = 0.0f;
    read_core(unit, false, Filter::close, table, 0, n, end, z);
}

void read_section_tagged(const int& unit, std::vector<Point>& table, int& n, int& end, int& tag) {
    float z = 0.0f;
    read_core(unit, false, Filter::close, table, 0, n, end, z);
    // The limit keeps the conversion within the range of int; larger values give tag 0. The
    // fraction is cut off, so 7.9 gives 7.
    tag = std::fabs(z) < 2.0e9f ? static_cast<int>(z) : 0;
}

void read_section_append(const int& unit, std::vector<Point>& table, int& n, int& k, int& end) {
    float z = 0.0f;
    read_core(unit, false, Filter::close, table, k, n, end, z);
    k += n;
}

void read_section_text(const int& unit, std::vector<Point>& table, int& n, int& end) {
    float z = 0.0f;
    read_core(unit, true, Filter::close, table, 0, n, end, z);
}

void read_sections_file(std::string_view name, std::vector<Point>& table, std::vector<int>& starts, int& count) {
    read_file(name, true, table, starts, count);
}

void read_sections_file_raw(std::string_view name, std::vector<Point>& table, std::vector<int>& starts,
                            int& count) {
    read_file(name, false, table, starts, count);
}

void write_points(const int& unit, std::span<const Point> table, const int& i1, const int& i2) {
    int s = 0;
    step_sign(i1, i2, s);
    // The end test follows the write, so i1 = i2 writes one point and 5 to 3 writes 5, 4, 3. There
    // is no empty range: from 1 to 0 the loop goes on to point 0, which is a fatal stop.
    for (int i = i1;; i += s) {
        const Point& p = table_point(table, i);
        const tvk::WriteItem items[] = {p.x, p.y, p.z};
        tvk::unit_write_record(unit, items);
        if (i == i2) break;
    }
}

void write_section(const int& unit, std::span<const Point> table, const int& i1, const int& i2) {
    write_points(unit, table, i1, i2);
    const tvk::WriteItem items[] = {calc::kNoValue, calc::kNoValue, calc::kNoValue};
    tvk::unit_write_record(unit, items);
}

void write_points_direct(const int& unit, std::span<const Point> table, const int& i1, const int& i2, int& r) {
    int s = 0;
    step_sign(i1, i2, s);
    for (int i = i1;; i += s) {
        const Point& p = table_point(table, i);
        const tvk::WriteItem items[] = {p.x, p.y, p.z};
        // On return r is the record after the last one written, ready for the next call.
        tvk::unit_write_direct(unit, r++, items);
        if (i == i2) break;
    }
}

void step_sign(const int& i1, const int& i2, int& s) { s = i2 < i1 ? -1 : 1; }

void code_class(const int& c, int& s) { s = c == 1 || c == 2 ? 1 : 2; }

void copy_points(std::span<const Point> s, const int& i1, const int& i2, std::vector<Point>& d, int& n) {
    int step = 0;
    step_sign(i1, i2, step);
    for (int i = i1;; i += step) {
        // n is the next number to fill, unlike the k of read_section_append, which is the last one
        // used. S must not view D's own storage, since growing D can move it.
        store(d, n++, table_point(s, i));
        if (i == i2) break;
    }
}

void section_file_name(std::string_view directory, std::string_view base, const int& number,
                       std::string_view suffix, std::string& name) {
    std::array<char, 10> text;
    number_to_text_f(text.data(), number);
    name = std::string(tvk::padded_view(directory.data(), static_cast<int>(directory.size()))) + "/" +
           std::string(tvk::padded_view(base.data(), static_cast<int>(base.size()))) +
           std::string(tvk::padded_view(text.data(), static_cast<int>(text.size()))) +
           std::string(tvk::padded_view(suffix.data(), static_cast<int>(suffix.size())));
}

// Includes z, unlike cumulative_length_to: from (0, 0, 0) to (3, 4, 12) the length is 13 here and
// 5 there. Fewer than two points give 0.
void polyline_length(std::span<const Point> table, const int& n, float& length) {
    length = 0.0f;
    for (int i = 1; i < n; ++i) length += std::sqrt(dist_sq(table_point(table, i), table_point(table, i + 1)));
}

void cumulative_length_to(std::span<const Point> table, const int& p, const int& q, std::vector<float>& l) {
    l.assign(1, 0.0f);
    // Point q + 1 must exist. From p = 4 to q = 6 there are four entries, for points 4 to 7; q
    // below p leaves the single 0.
    for (int i = p; i <= q; ++i) {
        const Point &a = table_point(table, i), &b = table_point(table, i + 1);
        float dx = b.x - a.x, dy = b.y - a.y;
        l.push_back(l.back() + std::sqrt(dx * dx + dy * dy));
    }
}

void distances_xy_from(const Point& p, std::span<const Point> table, const int& i1, const int& i2,
                       std::vector<float>& d) {
    d.clear();
    // Runs forward only: i2 below i1 gives an empty table instead of a backward pass.
    for (int i = i1; i <= i2; ++i) {
        const Point& q = table_point(table, i);
        d.push_back(std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y)));
    }
}

void open_unformatted(const int& unit, std::string_view name, const int& mode, int& status) {
    std::string path(tvk::padded_view(name.data(), static_cast<int>(name.size())));
    status = 0;
    if (mode == 2) {
        // The result of the removal is ignored, since there may be no old file; the open that
        // follows decides the status.
        std::remove(path.c_str());
        if (tvk::unit_open_binary(unit, path, true) != 0) status = -21;
        return;
    }
    std::error_code ec;
    // A missing file or a directory is turned away before the open, and the error code form keeps
    // a failed lookup from throwing.
    if (!std::filesystem::is_regular_file(path, ec) || tvk::unit_open_binary(unit, path, false) != 0 ||
        tvk::unit_rewind(unit) != 0)
        status = -21;
}

void z_range(std::span<const Point> table, const int& i1, const int& i2, float& zmin, float& zmax) {
    // Point i1 must exist even when i2 is below it, because it supplies both starting values.
    zmin = table_point(table, i1).z, zmax = zmin;
    for (int i = i1; i <= i2; ++i) {
        float z = table_point(table, i).z;
        zmin = std::min(zmin, z), zmax = std::max(zmax, z);
    }
}

void set_z(std::span<Point> table, const int& n, const float& z) {
    for (int i = 1; i <= n; ++i) table_point(table, i).z = z;
}

void remove_close_points(std::span<Point> table, int& n) {
    if (n < 1) return;
    int kept = 1;
    for (int i = 2; i <= n; ++i) {
        const Point &last = table_point(table, kept), &p = table_point(table, i);
        // Works in place: kept stays below i, so no point is overwritten before it has been
        // examined. Entries after the new n keep their old contents.
        if (std::fabs(p.x - last.x) + std::fabs(p.y - last.y) + std::fabs(p.z - last.z) > 0.01f)
            table_point(table, ++kept) = p;
    }
    n = kept;
}

void rename_section_file(std::string_view from, std::string_view to, int& status) {
    std::array<char, 384> a, b;
    // Both names are expanded before the move, so a failure in either leaves the files untouched.
    find_in_path_f(from.data(), static_cast<int>(from.size()), a.data(), static_cast<int>(a.size()), status);
    if (status != 0) return;
    find_in_path_f(to.data(), static_cast<int>(to.size()), b.data(), static_cast<int>(b.size()), status);
    if (status != 0) return;
    status = rename_file(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
}

}  // namespace plunge
