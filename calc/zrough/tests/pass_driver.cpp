#include "pass_driver.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "calc/lib/outilres.h"
#include "calc/zrough/open_passes.h"
#include "calc/zrough/pocket_entry.h"
#include "calc/zrough/run_detail.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"

namespace passdrive {

namespace {

// The run's own derivation from the scene's parameter values.
zrough::detail::DerivedSettings derived(const testkit::RoughScene& scene, std::array<float, 140>& values) {
    values.fill(0.0f);
    for (const auto& [i, v] : testkit::scene_parameters(scene)) values[static_cast<std::size_t>(i - 1)] = v;
    return zrough::detail::derive_settings(values, false);
}

}  // namespace

zrough::PassSettings settings_for(const testkit::RoughScene& scene) {
    std::array<float, 140> v{};
    const auto d = derived(scene, v);
    zrough::PassSettings s;
    s.pass_step = zrough::detail::pass_step_of(scene.step, d.reach);
    s.approach_height = d.approach_height;
    s.safe_z = d.safe_base;  // no clearance value for the fixtures' tools
    s.ramp_angle = d.ramp_angle;
    s.ramp_rise = d.ramp_rise;
    s.entry_size = d.entry_size;
    s.value_19 = v[18];
    s.direction_mode = d.direction_mode;
    s.pocket_mode = d.pocket_mode;
    s.stock_mode = d.stock_mode;
    s.variant_205 = d.variant_205;
    return s;
}

zrough::PieceRules rules_for(const testkit::RoughScene& scene, const zrough::PassSettings&) {
    std::array<float, 140> v{};
    const auto d = derived(scene, v);
    zrough::PieceRules r;
    r.pocket_mode = d.pocket_mode;
    r.variant_205 = d.variant_205;
    r.min_closed_points = d.min_closed_points;
    r.reach = d.reach;
    r.radius_gap = d.radius_gap;
    r.small_size = d.small_size;
    r.ring_step = d.collapse_step;
    r.skip_size = d.skip_size;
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
