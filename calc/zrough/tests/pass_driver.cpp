#include "pass_driver.h"

#include <algorithm>
#include <cmath>

#include "calc/lib/outilres.h"
#include "calc/zrough/open_passes.h"
#include "calc/zrough/pocket_entry.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"

namespace passdrive {

zrough::PassSettings settings_for(const testkit::RoughScene& scene) {
    auto v = testkit::scene_parameters(scene);
    auto val = [&](int i) { return v.count(i) ? v[i] : 0.0f; };
    zrough::PassSettings s;
    const float reach = val(10) + std::max(val(3), val(4));
    s.pass_step = std::min(scene.step, 1.9f * reach);
    if (!(s.pass_step > 0)) s.pass_step = reach;
    s.approach_height = val(20);
    s.safe_z = std::max(val(18), 2 * val(3));
    s.ramp_angle = val(42) < 0.05f ? 90.0f : val(42);
    if (s.ramp_angle > 45.0f && s.ramp_angle < 90.0f) s.ramp_angle = 45.0f;
    s.ramp_rise = val(56);
    s.entry_size = val(59) > 0 ? val(59) / 2 : val(58) / 2;
    s.value_19 = val(19);
    s.direction_mode = static_cast<int>(std::abs(val(34)));
    s.pocket_mode = val(27) == 3.0f;
    return s;
}

zrough::PieceRules rules_for(const testkit::RoughScene& scene, const zrough::PassSettings& s) {
    auto v = testkit::scene_parameters(scene);
    auto val = [&](int i) { return v.count(i) ? v[i] : 0.0f; };
    zrough::PieceRules r;
    r.pocket_mode = s.pocket_mode;
    r.reach = val(10) + std::max(val(3), val(4));
    r.radius_gap = std::abs(val(4) - val(3));
    r.small_size = val(4) == 0.0f ? r.radius_gap / 2 : r.radius_gap;
    r.ring_step = val(7);
    r.skip_size = val(58);
    return r;
}

Drive drive_for(const testkit::RoughFixture& fixture, int level, int piece) {
    Drive d;
    d.level = level;
    d.piece = piece;
    d.settings = settings_for(fixture.scene);
    d.rules = rules_for(fixture.scene, d.settings);
    return d;
}

namespace {

Driven run_piece(const testkit::CalcZone& zone, const Drive& dr, float z, float previous_z, zrough::Point plunge) {
    Driven out;
    std::vector<zrough::Point> section;
    zrough::read_level_section(dr.level, section);
    const std::vector<zrough::Point> refs{{99999.0f, 99999.0f, 0.0f}};
    out.status = zrough::read_piece(dr.level, dr.piece, dr.rules, section, refs, out.piece);
    if (out.status != zrough::PieceStatus::ready) return out;
    zrough::PassState& st = out.state;
    const zrough::PassSettings& set = dr.settings;
    st.level = dr.level;
    st.z = z;
    st.previous_z = previous_z;
    st.start_height = dr.level > 1 ? previous_z + set.approach_height
                                   : std::min(z + set.approach_height, set.safe_z) +
                                         (set.ramp_angle < 90.0f ? set.approach_height : 0.0f);
    st.last_x = dr.last.x;
    st.last_y = dr.last.y;
    st.output = tvk::free_unit();
    calc::crfres(st.output, "$TMP/piece.res", 0, 1.0f);
    calc::LinkState links = dr.links;
    if (links.safe_base == 0.0f) links.safe_base = set.safe_z;
    zrough::PieceRun run{set, st, out.piece, section, links};
    zrough::rough_open_contours(run);
    if (st.has_closed != 0) {
        zrough::EntryPoints points;
        points.drill_points = dr.drill_points;
        points.zone_plunge = plunge;
        points.list_unit = dr.list_unit;
        zrough::enter_and_rough_rings(run, points);
    }
    tvk::unit_close(st.output);
    out.moves = testkit::read_result_file(zone.tmp_file("piece.res")).positions;
    return out;
}

}  // namespace

Driven drive_piece(const testkit::CalcZone& zone, const testkit::RoughFixture& fx, const Drive& dr) {
    const auto& levels = fx.levels;
    const float z = levels[static_cast<std::size_t>(dr.level - 1)].z;
    const float previous = dr.level > 1 ? levels[static_cast<std::size_t>(dr.level - 2)].z : z;
    return run_piece(zone, dr, z, previous, {fx.plunge.x, fx.plunge.y, 0.0f});
}

Driven drive_records(const testkit::CalcZone& zone, const std::vector<testkit::XYZ>& section,
                     const std::vector<testkit::XYZ>& piece, float z, const Drive& drive, zrough::Point plunge) {
    testkit::write_point_stream(zone.tmp_file(testkit::gen_section_name(drive.level)), section);
    testkit::write_point_stream(zone.tmp_file(testkit::gen_piece_name(drive.level, drive.piece)), piece);
    return run_piece(zone, drive, z, z + 1.0f, plunge);
}

void add_polyline(std::vector<testkit::XYZ>& recs, std::initializer_list<zrough::Point> points, bool keep) {
    for (const auto& p : points) recs.push_back({p.x, p.y, 0.0f});
    recs.push_back({99999.0f, 99999.0f, keep ? 99998.0f : 99999.0f});
}

}  // namespace passdrive
