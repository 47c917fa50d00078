// Every field of a toolpath record as "name=value" lines, so that two records compare field by
// field and a difference names its field.
#pragma once

#include <sstream>
#include <string>

#include "model/toolpath.h"

// Lines come out in the fixed order of the statements below, so two dumps can be compared as whole
// strings. A field added to the record stays invisible to such a comparison until it gets a
// statement here.
inline std::string record_dump(const TOOLPATH_RECORD& r) {
    std::ostringstream out;
    // Nine significant digits tell any two different floats apart. With the default of six, 0.1
    // and 0.1000001 would both print as 0.1 and the difference would be lost.
    out.precision(9);
    auto f = [&](const char* name, const auto& v) { out << name << '=' << v << '\n'; };
    auto u = [&](const char* name, const UNIT_VALUE& v) { f(name, v.Float()); };
    f("spare_int", r.spare_int);
    f("comment", r.comment);
    f("note2", r.note2);
    f("note3", r.note3);
    f("type", r.type);
    f("cppnum", r.cppnum);
    f("par35_value", r.par35_value);
    u("cutter.body", r.cutter.body);
    u("cutter.corner", r.cutter.corner);
    u("ref_cutter.body", r.ref_cutter.body);
    u("ref_cutter.corner", r.ref_cutter.corner);
    f("cdesc", r.cdesc);
// The macro turns the member expression itself into the label, so U(zstep.step) writes
// "zstep.step=" and the value of r.zstep.step; label and value cannot drift apart. Members reached
// through an accessor need f with a label written by hand.
#define U(x) u(#x, r.x)
#define I(x) f(#x, r.x)
    U(frrapid); U(frapproach); U(frcut); U(spindle); U(tol); U(stock); U(approach); U(retract);
    U(par105_value); U(link); U(step); U(edge); U(maxcut); U(maxpktw); U(maxpktd); U(minpktw);
    U(minrampw); U(minstock); U(details_value); U(peck_length); U(bore_cycle_value);
    U(bore_phase_value); U(bore_entry_value); U(ebc_jet_value); U(hsm_rough_value);
    U(hsm_island_value1); U(hsm_island_value2); I(tapping_option); I(tapping_value);
    U(c3d_hilo_angle); U(c3d_hilo_value1); U(c3d_hilo_value2); U(flats_allowance1);
    U(flats_allowance2); U(increment_value); U(totaldepth); U(extrad); U(dzblock); U(drill_start_z);
    I(zblock); I(stktrim); I(invert_option); I(more_option1); I(more_option2); I(centre_pass_option);
    I(curve_mach_option); I(autoflags); U(mangle); U(maxslope); U(slopelimit); U(opz_slope_angle);
    // Write() gives the text form of a whole object and may hold line breaks, so one label can be
    // followed by several lines.
    f("frame_set", r.frame_set.Write());
    I(frame_set.view_mode); f("view_name", r.frame_set.ViewName()); f("boundary", r.frame_set.boundary.Text());
    I(frame_set.boundary_stop); I(frame_set.z_stop);
    I(approach_option); I(retract_option); I(hsm_island_option); I(curve_or_points_option); I(mdir);
    I(mpat); I(c3d_hilo_option); I(cside); I(morder); I(startpt); I(machining_option); I(drivedir);
    I(zstep_details_option); I(bore_phase_option); I(rpz_optimise_option); I(tapping_direction_option);
    I(tapping_method_option); I(entry_source_option); I(flats_areas_option);
    f("entry_points", r.entry_points.Write()); I(entry_point_count_mark);
    I(zstep.type); U(zstep.step); f("zstep.levels", r.zstep.levels.Write());
    f("drive_curve", r.drive_curve.Text()); I(remtype); f("drive_curve2", r.drive_curve2.Text());
    I(leadin.type); U(leadin.radius); U(leadin.angle); I(stepvar); I(steptype);
    I(stock_model.type); U(stock_model.thickness); f("stock_model.file", r.stock_model.file.Text());
    I(spare_int2);
    // One line per entry in stored order and none for an empty list, so the same entries in
    // another order count as a difference.
    for (const auto& forced : r.forced_values) out << "forced=" << forced.index << ',' << forced.value << '\n';
    I(sub_toolpath);
#undef U
#undef I
    return out.str();
}

// The toolpath type codes.
inline constexpr int kTpTypes[] = {201, 204, 205, 206, 207, 301, 302, 303, 304, 305, 306, 307, 308, 401, 402, 502, 503,
                                   504, 505, 506, 601, 602, 603, 710, 720, 730, 750, 760, 770, 771, 772, 773};
