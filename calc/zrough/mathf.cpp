// The ramp file is a binary record stream of records x, y, z (float32 each); a z of -99990 or less
// stands for the level height.
#include "calc/zrough/mathf.h"

#include <cmath>

#include "calc/lib/maths.h"
#include "calc/zrough/libbase.h"
#include "foundation/recfile.h"
#include "foundation/recitem.h"
#include "foundation/streams.h"
#include "foundation/tvkerr.h"
#include "foundation/unitio.h"

namespace calc {

namespace {

constexpr std::size_t kMostRampPoints = 5000;
constexpr float kSteepest = 89.0f;

float plane_distance(const Point& a, const Point& b) { return point_distance(flat(a), flat(b)); }

// The entry index: the segment nearest the entry point among those whose box, widened by 0.01,
// holds it (a later segment winning ties); the scan stops after a segment that starts exactly there.
int entry_index(int direction, std::span<const Point> c, int first, int last, const Point& e) {
    int index = first;
    float best = 1e30f;
    for (int s = first; s < last; ++s) {
        const Point& a = c[static_cast<std::size_t>(s)];
        const Point& b = c[static_cast<std::size_t>(s + 1)];
        if (e.x >= std::min(a.x, b.x) - 0.01f && e.x <= std::max(a.x, b.x) + 0.01f &&
            e.y >= std::min(a.y, b.y) - 0.01f && e.y <= std::max(a.y, b.y) + 0.01f) {
            const auto foot = segment_projection(flat(e), flat(a), flat(b));
            const float d = plane_distance(e, foot ? *foot : a);
            if (d <= best) {
                best = d;
                index = direction == 1 ? s : s + 1;
            }
        }
        if (a.x == e.x && a.y == e.y) break;
    }
    return index;
}

// The ramp from the entry point (at the level) up to the top, walking the contour against the
// direction and round it as often as needed. Empty when it needs more than 5000 points.
std::vector<Point> climb(int direction, std::span<const Point> c, int first, int last, int from, const Point& e,
                         float slope, float height, float level_z, float top_z) {
    std::vector<Point> ramp{{e.x, e.y, level_z}};
    float remaining = height;
    int i = from;
    for (;;) {
        const Point& p = c[static_cast<std::size_t>(i)];
        const Point& prev = ramp.back();
        const float d = plane_distance(prev, p);
        const float rise = slope * d;
        if (rise > remaining) {
            Point q = divide_segment(flat(prev), flat(p), remaining / (rise - remaining));
            q.z = top_z;
            ramp.push_back(q);
            return ramp;
        }
        if (ramp.size() == kMostRampPoints) return {};
        ramp.push_back({p.x, p.y, prev.z + rise});
        remaining -= rise;
        i -= direction;
        if (i < first) i = last;
        if (i > last) i = first;
    }
}

}  // namespace

void write_ramp_entry(int direction, float angle, std::span<const Point> contour, int first, int last,
                      const Point& entry, float top_z, float level_z, const std::string& file) {
    if (direction != 1) direction = -1;
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(contour.size()) - 1);
    if (angle <= 0.05f) angle = 0.05f;
    if (angle >= kSteepest) angle = kSteepest;
    const int e = last >= first ? entry_index(direction, contour, first, last, entry) : first;
    const float height = std::fabs(top_z - level_z);

    float perimeter = 0.0f;
    for (int s = first; s < last; ++s)
        perimeter += plane_distance(contour[static_cast<std::size_t>(s)], contour[static_cast<std::size_t>(s + 1)]);

    std::vector<Point> ramp;
    if (!(perimeter > 1e-6f) || last < first) {
        // A contour of no length has nothing to climb along: a plain entry.
        ramp = {{entry.x, entry.y, level_z}};
    } else {
        for (;;) {
            const float a = angle * 0.01745f;
            ramp = climb(direction, contour, first, last, e, entry, static_cast<float>(std::tan(static_cast<double>(a))),
                         height, level_z, top_z);
            if (!ramp.empty()) break;
            tvk::console_line(" kb > 5000 !");
            if (angle >= kSteepest) {
                // Even the steepest ramp does not fit: a plain entry at the entry point.
                ramp = {{entry.x, entry.y, level_z}};
                break;
            }
            angle = std::min(angle * 1.5f, kSteepest);
        }
    }

    std::vector<Point> records(ramp.rbegin(), ramp.rend());
    if (last >= first) {
        if (direction == 1) {
            for (int i = e + 1; i <= last; ++i) records.push_back(contour[static_cast<std::size_t>(i)]);
            for (int i = first; i <= e; ++i) records.push_back(contour[static_cast<std::size_t>(i)]);
        } else {
            for (int i = e - 1; i >= first; --i) records.push_back(contour[static_cast<std::size_t>(i)]);
            for (int i = last; i >= e; --i) records.push_back(contour[static_cast<std::size_t>(i)]);
        }
    }
    records.push_back(entry);
    for (std::size_t i = ramp.size(); i < records.size(); ++i) records[i].z = kLevelMark;

    const int unit = tvk::free_unit();
    int status = 0;
    tvk::open_unformatted_f(unit, file, tvk::mode_value(tvk::OpenMode::create), status);
    tvk::ScopedUnit stream(unit);
    for (const Point& p : records) {
        const tvk::WriteItem items[] = {p.x, p.y, p.z};
        tvk::unit_write_record(unit, items);
    }
}

float base_value(int position) { return default_part_base().value(position); }

int base_value_int(int position) {
    const float v = base_value(position);
    if (!(v < 2e9f) || !(v > -2e9f)) return 0;
    return static_cast<int>(v);
}

BaseFace read_face(int& position) { return default_part_base().face(position); }

}  // namespace calc
