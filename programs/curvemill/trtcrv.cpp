// Curve files. Layout: see trtcrv.h.

#include "programs/curvemill/trtcrv.h"

#include <cmath>
#include <string>

#include "calc/lib/inputcheck.h"
#include "foundation/charfuns.h"
#include "foundation/errfuns.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"

namespace curvemill {

namespace {
constexpr int kScaleRecord = 100;
bool touches(const Point& a, const Point& b) {
    return std::fabs(a.x - b.x) <= 0.001f && std::fabs(a.y - b.y) <= 0.001f && std::fabs(a.z - b.z) <= 0.001f;
}
}  // namespace

void linurb(CurveSampler& sampler) {
    // The file is looked for only while option_known is false; later calls keep the never_clamp
    // found first.
    if (sampler.option_known) return;
    int found = 0;
    tvk::path_file_exists_f("?CFG/nurbsopt.dat", found);
    sampler.never_clamp = found == 1;
    sampler.option_known = true;
}

void cmprpt(std::vector<Point>& pts) {
    const std::size_t n = pts.size();
    if (n < 2) return;
    std::vector<Point> kept{pts[0]};
    // The last point stays out of the loop so that pts[i + 1] is valid. With A, B, separator, B',
    // C and B' touching B, B is popped and the result is A, B', C. A pop can leave kept empty,
    // hence the test before back().
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const Point& p = pts[i];
        if (!(p.z > 90000.0f)) {
            kept.push_back(p);
        } else if (!kept.empty() && touches(pts[i + 1], kept.back())) {
            // The two curves become one: the point after the separator takes the place of the end.
            kept.pop_back();
        } else {
            kept.push_back(p);
        }
    }
    kept.push_back(pts[n - 1]);
    pts = std::move(kept);
}

int crbsui(CurveSampler& sampler, int unit, float zone_scale) {
    for (;;) {
        int n = 0, m = 0, type = 0;
        float value = 0;
        if (li15(unit, n, m, type, value) == 1) return 1;
        if (type == kScaleRecord) {
            float f = 0;
            lirels(unit, std::span<float>(&f, 1));
            // The curves after it are scaled by f: their points must stay coordinates.
            if (!(f > 0.0f) || !(zone_scale * f < calc::kCoordinateLimit)) {
                show_failed_line(unit, true);
                fatal_error("crbsui", "Invalid scale record");
            }
            // The factor replaces the one before instead of multiplying it: with zone scale 2,
            // records of 3 and then 0.5 give 6 and then 1.
            sampler.scale = zone_scale * f;
            continue;
        }
        if (type == 1 || type == 2) type = 6;
        sampler.crbech(unit, n, type);
        return 0;
    }
}

// Each pass has crbsui sample one curve, then copies sampler.points() with the zone scale divided
// out again. A scale record's own f stays in, since the sampler was given zone_scale * f.
int trtcrv(CurveSampler& sampler, float zone_scale, std::string_view file_name, int maximum,
           std::vector<Point>& points, float tolerance) {
    linurb(sampler);
    points.clear();
    sampler.tolerance = tolerance;
    if (!(zone_scale > 0.0f) || !std::isfinite(zone_scale)) fatal_error("trtcrv", "Invalid zone scale");
    std::string name(file_name);
    trim_leading_blanks_f(name.data(), static_cast<int>(name.size()));
    const int unit = tvk::free_unit();
    // Stays 1 when no unit is free, so that case also returns kCurvesNoFile.
    int opened = 1;
    if (unit > 0) tvk::opensq(unit, name, tvk::mode_value(tvk::OpenMode::read), opened);
    if (opened != 0) return kCurvesNoFile;
    tvk::ScopedUnit file(unit);
    // Set anew for each file, since the sampler outlives the call and may still hold an earlier
    // scale record's factor.
    sampler.scale = zone_scale;
    int status = kCurvesRead;
    while (status == kCurvesRead) {
        sampler.points().clear();
        if (crbsui(sampler, unit, zone_scale) == 1) break;
        for (const Point& p : sampler.points()) {
            const int count = static_cast<int>(points.size()) + 1;
            if (count > maximum - 10) cmprpt(points);
            // The list stops 20 short of maximum: with 1000, the 981st point is refused. The break
            // leaves only the inner loop; the status ends the outer one.
            if (static_cast<int>(points.size()) + 1 > maximum - 20) {
                status = kCurvesTooMany;
                break;
            }
            // Separators go in undivided: 99999 over a zone scale of 2 would be 49999.5 and no
            // longer count as one.
            if (std::fabs(p.z) >= 90000.0f) {
                points.push_back(p);
                continue;
            }
            const Point q{p.x / zone_scale, p.y / zone_scale, p.z / zone_scale};
            // A curve scaled or evaluated beyond the part's coordinates is no curve to machine.
            for (float v : {q.x, q.y, q.z})
                if (!(std::fabs(v) < calc::kCoordinateLimit))
                    calc::input_fault(name, "line " + std::to_string(tvk::unit_line_number(unit)),
                                      "the curve ending here gives a point beyond the part's coordinates");
            points.push_back(q);
        }
    }
    // This also runs after kCurvesTooMany. A list of ten points or fewer keeps its separators even
    // where curves touch.
    if (points.size() > 10) cmprpt(points);
    return status;
}

void trtcrv(float zone_scale, std::string_view file_name, int maximum, std::vector<Point>& points, int& count,
            float tolerance, int& status) {
    status = trtcrv(curve_sampler(), zone_scale, file_name, maximum, points, tolerance);
    count = static_cast<int>(points.size());
}

void trtcrt(float zone_scale, std::string_view file_name, int maximum, std::vector<Point>& points, int& count,
            int& status) {
    trtcrv(zone_scale, file_name, maximum, points, count, 0.001f, status);
}

void licrbe(int unit, int n, int type) { curve_sampler().crbech(unit, n, type); }
void set_working_scale(float scale) { curve_sampler().scale = scale; }

}  // namespace curvemill
