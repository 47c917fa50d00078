/*
 * Machines one piece from its work files and returns the moves it produced. Both drivers end in
 * run_piece, which reads the level's section and the piece, runs the open contours and then the
 * rings into a result file, and reads that file back. drive_piece writes no input itself and takes
 * its heights from the fixture's levels, while drive_records first writes the files that run_piece
 * will read.
 */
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

zrough::RunSettings settings_for(const testkit::RoughScene& scene) {
    // Parameters are numbered from 1, so number i goes to index i - 1; those the scene doesn't
    // give stay 0.
    std::array<float, 140> v{};
    for (const auto& [i, value] : testkit::scene_parameters(scene)) v[static_cast<std::size_t>(i - 1)] = value;
    zrough::RunSettings s = zrough::detail::derive_settings(v);
    // The step depends on the derived reach, so this has to follow derive_settings.
    s.pass_step = zrough::detail::pass_step_of(scene.step, s.reach);
    s.safe_z = s.safe_base;  // no clearance value for the fixtures' tools
    return s;
}

Drive drive_for(const testkit::RoughFixture& fixture, int level, int piece) {
    Drive d;
    d.level = level;
    d.piece = piece;
    d.settings = settings_for(fixture.scene);
    return d;
}

namespace {

Driven run_piece(const testkit::CalcZone& zone, const Drive& dr, float z, float previous_z, zrough::Point plunge) {
    Driven out;
    std::vector<zrough::Point> section;
    zrough::read_level_section(dr.level, section);
    // The list holds only an end marker, so no reference point affects the contact test.
    const std::vector<zrough::Point> refs{{99999.0f, 99999.0f, 0.0f}};
    out.status = zrough::read_piece(dr.level, dr.piece, dr.settings, section, refs, out.piece);
    // Leaves before a unit is opened: the caller gets the status, a default state and no moves.
    if (out.status != zrough::PieceStatus::ready) return out;
    zrough::PassState& st = out.state;
    const zrough::RunSettings& set = dr.settings;
    st.level = dr.level;
    st.z = z;
    st.previous_z = previous_z;
    // On the first level with z 10, approach 2, safe height 50 and a ramp angle of 3, this gives
    // min(12, 50) + 2 = 14.
    st.start_height = dr.level > 1 ? previous_z + set.approach_height
                                   : std::min(z + set.approach_height, set.safe_z) +
                                         (set.ramp_angle < 90.0f ? set.approach_height : 0.0f);
    st.last_x = dr.last.x;
    st.last_y = dr.last.y;
    st.output = tvk::free_unit();
    calc::crfres(st.output, "$TMP/piece.res", 0, 1.0f);
    calc::LinkState links = dr.links;
    // Zero counts as not set, so a test can give its own safe base in the drive.
    if (links.safe_base == 0.0f) links.safe_base = set.safe_z;
    zrough::PieceRun run{set, st, out.piece, section, links};
    zrough::rough_open_contours(run);
    // Nothing here sets has_closed, so it is tested only after the open contours have run on the
    // state.
    if (st.has_closed != 0) {
        zrough::EntryPoints points;
        points.drill_points = dr.drill_points;
        points.zone_plunge = plunge;
        points.list_unit = dr.list_unit;
        zrough::enter_and_rough_rings(run, points);
    }
    // The unit is closed first because the file is then read back by name.
    tvk::unit_close(st.output);
    out.moves = testkit::read_result_file(zone.tmp_file("piece.res")).positions;
    return out;
}

}  // namespace

Driven drive_piece(const testkit::CalcZone& zone, const testkit::RoughFixture& fx, const Drive& dr) {
    const auto& levels = fx.levels;
    const float z = levels[static_cast<std::size_t>(dr.level - 1)].z;
    // Levels count from 1: level 3 is at index 2 and the one above it at index 1. Level 1 has none
    // above and takes its own z.
    const float previous = dr.level > 1 ? levels[static_cast<std::size_t>(dr.level - 2)].z : z;
    return run_piece(zone, dr, z, previous, {fx.plunge.x, fx.plunge.y, 0.0f});
}

Driven drive_records(const testkit::CalcZone& zone, const std::vector<testkit::XYZ>& section,
                     const std::vector<testkit::XYZ>& piece, float z, const Drive& drive, zrough::Point plunge) {
    testkit::write_point_stream(zone.tmp_file(testkit::gen_section_name(drive.level)), section);
    testkit::write_point_stream(zone.tmp_file(testkit::gen_piece_name(drive.level, drive.piece)), piece);
    // The height above is taken as z + 1; at level 1 it goes into the state but doesn't alter the
    // start height.
    return run_piece(zone, drive, z, z + 1.0f, plunge);
}

// Appends, so calls can be chained. Point heights are written as 0, and a closed polyline needs
// its first point repeated by the caller.
void add_polyline(std::vector<testkit::XYZ>& recs, std::initializer_list<zrough::Point> points, bool keep) {
    for (const auto& p : points) recs.push_back({p.x, p.y, 0.0f});
    recs.push_back({99999.0f, 99999.0f, keep ? 99998.0f : 99999.0f});
}

}  // namespace passdrive
