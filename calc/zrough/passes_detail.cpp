// Pass file $TMP/first.tmp: a binary record stream of records
//   OFFSET SIZE DESCRIPTION
//        0    4 x, float32
//        4    4 y, float32
//        8    4 z, float32: above -99990 a point at that height; -99990 or less (-99999 written) a
//                           point at the level height
// Written anew for every pass by the ramp entry and the ring writers, read back by the pass copiers.

#include "calc/zrough/passes_detail.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/zrough/open_passes.h"
#include "calc/zrough/rough_detail.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"

namespace zrough::detail {

namespace {
constexpr const char* kPassFile = "$TMP/first.tmp";
}

float plane_distance(const Point& a, const Point& b) {
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

std::vector<Point> read_pass_file() {
    int exists = 0;
    tvk::path_file_exists_f(kPassFile, exists);
    const int unit = tvk::free_unit();
    int status = 0;
    if (exists == 1 && unit > 0) tvk::open_unformatted_f(unit, kPassFile, tvk::mode_value(tvk::OpenMode::read), status);
    // The file was written just before: a pass that cannot be read back is an error, not a ring left
    // silently uncut.
    if (exists != 1 || unit <= 0 || !tvk::unit_in_use(unit)) stop_run("first.tmp ???");
    tvk::ScopedUnit file(unit);
    std::vector<Point> recs;
    float x = 0, y = 0, z = 0;
    while (tvk::unit_read_record(unit, std::vector<tvk::ReadItem>{&x, &y, &z}) == 0) recs.push_back({x, y, z});
    return recs;
}

void write_pass_file(std::span<const Point> records) {
    const int unit = tvk::free_unit();
    int status = 0;
    if (unit > 0) tvk::open_unformatted_f(unit, kPassFile, tvk::mode_value(tvk::OpenMode::create), status);
    if (unit <= 0 || !tvk::unit_in_use(unit)) stop_run("first.tmp ???");
    tvk::ScopedUnit file(unit);
    for (const Point& p : records) {
        if (tvk::unit_write_record(unit, std::vector<tvk::WriteItem>{p.x, p.y, p.z}) != 0) {
            file.close();
            stop_run("first.tmp ???");
        }
    }
}

float ramp_start_height(const RunSettings& set, const PassState& st) {
    const float above = st.z + set.approach_height;
    if (st.level == 1) return above;
    // The plunge variant comes down to z + approach between its levels, so a ramp from higher up would climb.
    if (set.plunge_variant || st.previous_z <= st.z) return std::min(above, st.previous_z);
    return st.previous_z;
}

bool part_rises(const Point& a, const Point& b, float z) {
    const auto samples = height_profile(a, b, 0.0f, 0.01f * plane_distance(a, b));
    return !samples || max_sample_height(*samples) > z + 0.3f;
}

}  // namespace zrough::detail
