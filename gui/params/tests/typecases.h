// Every toolpath type of the operation window's table, with each sub-condition that changes its
// groups, and the groups it shows: one table for the type-table test and the binding audit.
#pragma once

#include <string>
#include <vector>

#include "model/toolpath.h"

namespace typecases {

// One row of the table. A field left at its default marker does not touch the record. For stepvar
// the marker is -1 because 0 is a value under test, in the row "305 no stepover kind". The group
// names stand in the order they are stacked on the page, each followed by a blank, the last one
// too, since the type-table test compares the whole string with what OperationGroupList returns.
struct TypeCase {
    const char* name;   // what the case is
    int type;
    int stock;          // TP_STKTYPE (0: the type's default)
    int stepvar;        // TP_STEPVAR (-1: the type's default)
    int drivedir;       // TP_DRIVEDIR (0: the type's default)
    int driveChoice;    // driveChoice (0: the type's default)
    const char* groups;
};

// The rows' positions are part of the contract: tests of the operation window take rows 0, 1 and 9
// by index, for 201, 204 on a block and 301. A row inserted before those shifts them, so a new
// sub-condition near the top means adjusting these tests too. The table is built at the first call
// and shared from then on, so the reference stays good between calls.
inline const std::vector<TypeCase>& cases() {
    static const std::vector<TypeCase> all = {
        {"201", 201, 0, -1, 0, 0, "G_START_POINT "},
        {"204 block", 204, 1, -1, 0, 0, "G_ENTRY_POINTS G_MACHINING_ORDER G_EBC_MIN_POCKET "},
        {"204 stock model", 204, 3, -1, 0, 0,
         "G_ENTRY_POINTS G_MACHINING_ORDER G_EBC_MIN_POCKET G_CUT_LINK G_ROUGH_REMACHINE "},
        {"204 casting", 204, 2, -1, 0, 0, "G_ENTRY_POINTS G_MACHINING_ORDER G_EBC_MIN_POCKET G_EBC_STOCK "},
        {"205", 205, 0, -1, 0, 0, "G_ENTRY_POINTS G_MACHINING_ORDER G_EBC_MIN_POCKET G_EBC_STOCK "},
        {"206", 206, 0, -1, 0, 0, "G_ENTRY_POINTS G_PECK_LENGTHS "},
        {"207", 207, 0, -1, 0, 0, "G_ENTRY_POINTS G_MACHINING_ORDER G_EBC_MIN_POCKET G_HSM_ROUGH_990 "},
        {"208", 208, 0, -1, 0, 0, "G_START_POINT G_ENTRY_POINTS G_LHF_STOCK G_EBC_JET "},
        {"209", 209, 0, -1, 0, 0, "G_MACHINING_ORDER G_EBC_STOCK G_FLATS_OPTIONS G_FLATS_ALLOWANCES "},
        {"301", 301, 0, -1, 0, 0, "G_START_POINT "},
        {"302", 302, 0, -1, 0, 0, "G_START_POINT G_POCKET_WIDTH_DEPTH G_LHF_STOCK "},
        {"303", 303, 0, -1, 0, 0, "G_HILO_SLOPE "},
        {"304", 304, 0, -1, 0, 0, "G_DRIVE_CURVE G_EDGE_DISTANCE "},
        {"305 2D", 305, 0, 1, 0, 0, "G_INVERT_TOOLPATH G_DRIVE_CURVE "},
        {"305 3D nothing", 305, 0, 2, 0, 1, "G_INVERT_TOOLPATH G_CENTRE_PASS G_CURVE_OR_ENTRY_PTS "},
        {"305 3D points", 305, 0, 2, 0, 3, "G_INVERT_TOOLPATH G_CENTRE_PASS G_CURVE_OR_ENTRY_PTS G_ENTRY_POINTS "},
        {"305 3D curve", 305, 0, 2, 0, 2, "G_INVERT_TOOLPATH G_CENTRE_PASS G_CURVE_OR_ENTRY_PTS G_DRIVE_CURVE "},
        {"305 no stepover kind", 305, 0, 0, 0, 0, ""},
        {"306", 306, 0, -1, 0, 0, "G_ENTRY_POINTS G_SPIRAL_RADIAL G_INVERT_TOOLPATH "},
        {"307", 307, 0, -1, 0, 0, "G_ENTRY_POINTS G_DRIVE_CURVE G_DRIVE_CURVE_2 G_BETWEEN_CURVES "},
        {"308 on the curve", 308, 0, -1, 3, 0, "G_DRIVE_CURVE G_BETWEEN_CURVES "},
        {"308 across", 308, 0, -1, 1, 0, "G_ENTRY_POINTS G_DRIVE_CURVE G_BETWEEN_CURVES G_EDGE_DISTANCE "},
        {"401", 401, 0, -1, 0, 0, "G_SLOPE_LIMIT "},
        {"402", 402, 0, -1, 0, 0, "G_OPZ_SLOPE "},
        {"502", 502, 0, -1, 0, 0, "G_REMACHINE G_REM_OPTIONS "},
        {"503", 503, 0, -1, 0, 0, "G_REMACHINE G_REM_OPTIONS "},
        {"504", 504, 0, -1, 0, 0, "G_REMACHINE G_REM_OPTIONS G_SLOPE_LIMIT "},
        {"505", 505, 0, -1, 0, 0, "G_REMACHINE G_CENTRE_PASS "},
        {"506", 506, 0, -1, 0, 0, "G_REMACHINE G_MACHINING_ORDER G_CUT_LINK G_SLOPE_LIMIT G_RPZ_OPTIMISE "},
        {"601", 601, 0, -1, 0, 0, "G_C3D_METHODS "},
        {"602", 602, 0, -1, 0, 0, "G_MACHINING_ORDER G_CUT_LINK G_SLOPE_LIMIT "},
        {"603", 603, 0, -1, 0, 0, "G_EDGE_DISTANCE "},
        {"710", 710, 0, -1, 0, 0, "G_CURVE_TO_MACHINE G_CURVE_MACH_OPTIONS G_CUT_LINK "},
        {"720", 720, 0, -1, 0, 0, "G_CURVE_TO_MACHINE G_ENTRY_POINTS "},
        {"730", 730, 0, -1, 0, 0, "G_CURVE_TO_MACHINE "},
        {"750", 750, 0, -1, 0, 0, "G_CURVE_TO_MACHINE G_CUT_LINK G_REMACHINE G_ENTRY_POINTS "},
        {"770", 770, 0, -1, 0, 0, "G_BORING G_ENTRY_POINTS "},
        {"771", 771, 0, -1, 0, 0, "G_BORE_START_FINISH G_BORE_CYCLE G_DRILL_START_Z "},
        {"772", 772, 0, -1, 0, 0, "G_BORE_START_FINISH G_TAPPING_DIRECTION G_TAPPING_METHOD "},
        {"773", 773, 0, -1, 0, 0, "G_BORE_ROUGH_ENTRY_PTS G_BORE_ROUGH_PHASE G_BORE_CYCLE "},
        {"change mask", kWildcardCode, 0, -1, 0, 0, "G_INCREMENTS "},
        {"new toolpath", 0, 0, -1, 0, 0, ""},
        {"unknown type", 999, 0, -1, 0, 0, ""},
    };
    return all;
}

// The default record of the case's type with its sub-condition and a window.
inline TOOLPATH_RECORD record_of(const TypeCase& c) {
    TOOLPATH_RECORD record;
    // The defaults come first, because they would overwrite the sub-conditions set below. For "305
    // 3D points", the defaults of 305 are followed by stepvar 2 and option 3, the combination that
    // adds G_ENTRY_POINTS.
    record.SetDefaults(c.type, nullptr, 1, kWildcardReal, kWildcardText);
    if (c.stock) record.stock_model.type = c.stock;
    // Zero must pass this test, unlike the others: the row with stepvar 0 expects no groups, and
    // would get the type's default if zero were skipped.
    if (c.stepvar >= 0) record.stepvar = c.stepvar;
    if (c.drivedir) record.drivedir = c.drivedir;
    if (c.driveChoice) record.curve_or_points_option = c.driveChoice;
    // A toolpath's machining window has corners that increase, as the machining zone's group
    // asks; a mask leaves them unset.
    if (c.type != kWildcardCode) {
        // Any increasing pair would do; 0 and 10 are used for both axes. Types 0 and 999 get this
        // window as well, only the change mask is left out.
        record.frame_set.xmin = record.frame_set.ymin = 0;
        record.frame_set.xmax = record.frame_set.ymax = 10;
    }
    return record;
}

// The names of a blank-separated list.
inline std::vector<std::string> names(const std::string& list) {
    // Takes "G_ENTRY_POINTS G_PECK_LENGTHS " apart as positions 0 to 14 and 15 to 29; after that
    // only the closing blank is left and the loop ends. Repeated blanks are skipped, and an empty
    // list gives an empty vector.
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = list.find_first_not_of(' ', at)) != std::string::npos) {
        // Without a closing blank this is npos: substr then stops at the end of the string, and
        // the next search from npos finds nothing, which ends the loop.
        const std::size_t end = list.find(' ', at);
        out.push_back(list.substr(at, end - at));
        at = end;
    }
    return out;
}

}  // namespace typecases
