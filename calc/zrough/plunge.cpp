// The plunge-point report and the sort of the ordering file.
//
// Plunge-point list $TMP/list.tmp, text, one point a line, read free-form:
//   x, y, z (reals), kind (integer: 0 zone plunge point, 1 drill point inside, 2 drill point outside)
// written "(3f13.2,i2)" by the run. At most 2000 points are read.
//
// Journal lines of the report:
//   "(2a12,a15,a10)"      heading: "X", "Y", "( Zmax", "Zmin )" right-aligned
//   "(3f13.2,f9.2)"       x, y, Zmax, Zmin of a group
//   "(3f13.2,f9.2,a5)"    the same with "*" for a zone plunge point

#include "calc/zrough/plunge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "calc/lib/chtexg.h"
#include "calc/lib/runreport.h"
#include "calc/zrough/ordfile.h"
#include "calc/zrough/plunge_detail.h"
#include "foundation/reperef.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"
#include "zonefiles/journal.h"

namespace zrough {
namespace detail {
namespace {

std::string heading() {
    tvk::WriteItem items[] = {std::string_view("X"), std::string_view("Y"), std::string_view("( Zmax"),
                              std::string_view("Zmin )")};
    return tvk::format_line("(2a12,a15,a10)", items);
}

std::string group_line(float x, float y, float zmax, float zmin, float unit_factor, bool starred) {
    tvk::WriteItem items[] = {x * unit_factor, y * unit_factor, zmax * unit_factor, zmin * unit_factor,
                              std::string_view("*")};
    if (starred) return tvk::format_line("(3f13.2,f9.2,a5)", items);
    return tvk::format_line("(3f13.2,f9.2)", std::span(items).first(4));
}

// Reports the groups of the points that `member` takes; returns whether a starred line was written.
bool report_groups(std::span<const PlungePoint> points, std::vector<bool>& grouped, bool outside,
                   float unit_factor, PlungeReport& report) {
    auto member = [outside](const PlungePoint& p) { return outside ? p.kind == 2 : p.kind != 2; };
    bool starred = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PlungePoint& p = points[i];
        if (grouped[i] || !member(p)) continue;
        float zmax = -1.0e7f, zmin = 1.0e7f;
        for (std::size_t j = i; j < points.size(); ++j) {
            const PlungePoint& q = points[j];
            if (grouped[j] || !member(q)) continue;
            if (std::fabs(q.x - p.x) > 0.01f || std::fabs(q.y - p.y) > 0.01f) continue;
            grouped[j] = true;
            zmax = std::max(zmax, q.z);
            zmin = std::min(zmin, q.z);
        }
        int type = outside ? 3 : (p.kind == 0 ? 1 : 2);
        bool star = type == 1;
        starred = starred || star;
        report.lines.push_back(group_line(p.x, p.y, zmax, zmin, unit_factor, star));
        report.records.push_back({type, p.x, p.y, zmax, zmin});
    }
    return starred;
}

}  // namespace

PlungeReport plunge_report(std::span<const PlungePoint> points, float unit_factor, const PlungeTexts& texts) {
    PlungeReport report;
    const std::string b11(11, ' '), b8(8, ' ');
    bool outside_seen = std::any_of(points.begin(), points.end(), [](const PlungePoint& p) { return p.kind == 2; });
    bool inside_seen = std::any_of(points.begin(), points.end(), [](const PlungePoint& p) { return p.kind <= 1; });
    std::vector<bool> grouped(points.size(), false);
    bool starred = false;
    for (bool outside : {true, false}) {
        if (!(outside ? outside_seen : inside_seen)) continue;
        const std::string& title = outside ? texts.outside : texts.inside;
        report.lines.insert(report.lines.end(), {b11, b11, title, b8, b8, heading(), b11});
        report.notes.push_back(title);
        report.note_at.push_back(report.records.size());
        starred = report_groups(points, grouped, outside, unit_factor, report) || starred;
    }
    report.lines.insert(report.lines.end(), {b11, b11});
    if (starred) report.lines.insert(report.lines.end(), {texts.starred, b8, b8});
    return report;
}

}  // namespace detail

namespace {

constexpr std::size_t kMaxPoints = 2000;

// The points of the plunge-point list, carried back from the calculation frame.
std::vector<detail::PlungePoint> read_plunge_points(int journal_unit) {
    std::vector<detail::PlungePoint> points;
    int unit = tvk::free_unit();
    int status = 0;
    if (unit < 0) return points;
    tvk::opensq(unit, "$TMP/list.tmp", tvk::mode_value(tvk::OpenMode::read), status);
    if (status != 0) return points;
    tvk::ScopedUnit file(unit);
    for (;;) {
        float p[3];
        std::int32_t kind = 0;
        tvk::ReadItem items[] = {&p[0], &p[1], &p[2], &kind};
        if (tvk::unit_read_values(unit, items) != 0) break;
        float q[3];
        int result = 0;
        tvk::frame_point_inverse_f(3, p, q, result);
        points.push_back({q[0], q[1], q[2], kind});
        if (points.size() == kMaxPoints) {
            tvk::unit_write_line(journal_unit, " Nombre de points ou nombre de niveaux trop grand ! ");
            break;
        }
    }
    return points;
}

}  // namespace

void write_level_report(int journal_unit, float unit_factor, int tool_number) {
    std::vector<detail::PlungePoint> points = read_plunge_points(journal_unit);
    detail::PlungeReport report = detail::plunge_report(
        points, unit_factor, {calc::textg_message(199), calc::textg_message(200), calc::textg_message(201)});
    for (const std::string& line : report.lines) tvk::unit_write_line(journal_unit, line);
    // The report replaces the tool's earlier plunge points: stale ones would be listed as this run's.
    // One pass over the journal for the whole series, written back (a copy renamed over it) at the
    // normal end of the run, with the result these points belong to.
    calc::at_normal_end([tool_number, report = std::move(report)] {
        int err = 0;
        journal_load(tool_number, err);
        clear_plunge_records(tool_number);
        // Each heading goes before the records of its groups, as the journal lines have them.
        std::size_t next_note = 0;
        for (std::size_t i = 0; i <= report.records.size(); ++i) {
            for (; next_note < report.notes.size() && report.note_at[next_note] == i; ++next_note) {
                int rec = 0;
                journal_set_c(tool_number, rec, 0, report.notes[next_note].c_str());
            }
            if (i == report.records.size()) break;
            const detail::PlungeRecord& r = report.records[i];
            int rec = 0;
            journal_pp_set(tool_number, rec, r.x, r.y, r.zmax, r.zmin, r.type);
        }
        int end_err = 0;
        journal_end_memory(end_err);
        if (err == 0) err = end_err;
        if (err != 0) {
            calc::report_error("outil" + std::to_string(tool_number) + ".inf: the plunge points cannot be written (" +
                               std::to_string(err) + ")");
            tvk::program_stop();
        }
    });
}

void clear_plunge_records(int tool_number) {
    int rec = 0;
    journal_delete(tool_number, rec, 101);
    rec = 0;
    journal_delete(tool_number, rec, 0);
}

void sort_optimiz_file() {
    std::optional<std::vector<OrderRecord>> records = read_order_file(kOrderFile);
    if (!records) return;
    std::vector<OrderRecord> kept;
    for (const OrderRecord& r : *records) {
        if (r.level > 999) continue;  // zone ends are dropped
        if (kept.size() == 10000) return;  // too many to sort: left as it stands
        kept.push_back(r);
    }
    auto key = [](const OrderRecord& r) { return std::int64_t{100} * r.level + r.piece; };
    // "among records of equal keys the last one in the file goes first"
    std::reverse(kept.begin(), kept.end());
    std::stable_sort(kept.begin(), kept.end(), [&](const OrderRecord& a, const OrderRecord& b) { return key(a) < key(b); });
    std::erase_if(kept, [&](const OrderRecord& r) { return key(r) > 999999; });
    write_order_file(kOrderFile, kept);
}

}  // namespace zrough
