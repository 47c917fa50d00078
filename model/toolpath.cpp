/*
 * Fills, copies and compares the parameter record of a toolpath, and answers limit and name
 * queries about it. SetDefaults first settles the type through SetType, then takes the values from
 * a parameter file or from a built-in table, which yields either ordinary defaults or wildcards
 * for a mask. TPD_MASK::Reset builds on this by copying a given record or asking for the wildcard
 * fill. The limit and stock model queries read the stored type, so it must be right before they
 * are called. Two free functions compare a frame matrix with the record's own and translate window
 * field names.
 */
#include "model/toolpath.h"

#include <cmath>
#include <cstring>

#include "model/tpparams.h"

namespace {

// Defaults of the lengths whose inch column differs, in millimetres.
constexpr float kInch = 25.4f;

void reset_frame_set(TP_FRAME_SET& set, float v) {
    set.ResetFrame();
    set.SetAll(v);
}

}  // namespace

// Unit 1 keeps the inch block of SetDefaults out. The wildcard arguments take effect only where
// the code passed equals kWildcardCode.
TOOLPATH_RECORD::TOOLPATH_RECORD() { SetDefaults(0, "", 1, kWildcardReal, kWildcardText); }

// Replaces six round codes by the concrete code stored for them and keeps any other code as it is.
// The step is not always one: 200 becomes 201, but 500 becomes 502 and 700 becomes 710. The result
// is the stored code, which may differ from the argument, so callers should go on with the
// returned value.
int TOOLPATH_RECORD::SetType(int code) {
    switch (code) {
    case 200: code = 201; break;
    case 300: code = 301; break;
    case 400: code = 401; break;
    case 500: code = 502; break;
    case 600: code = 601; break;
    case 700: code = 710; break;
    default: break;
    }
    type = code;
    return type;
}

// Sets the type, then fills the record from the file at parPath or from the table below. Ordinary
// defaults and wildcards share one set of assignments, so a new field needs both its default and
// its wildcard here. Returns 1 on each path, so the result does not tell which source was used.
int TOOLPATH_RECORD::SetDefaults(int code, const char* parPath, int unit, float w, const char* t) {
    SetType(code);
    // The type is already set when the file is read. A result of 0 ends the call with what the
    // read left in the record, so neither the table, the inch values nor the clearing of
    // forced_values runs. Any other result falls through to the table, which then overwrites the
    // fields it lists. A null path skips the read.
    if (parPath && *parPath && ReadParFile(parPath, nullptr) == 0) return 1;
    // Tests the code as passed in, not the type that SetType may have replaced it with.
    const bool wild = code == kWildcardCode;
    const std::string text = wild ? (t ? t : "") : "";
    // The wildcard integer is the wildcard real truncated.
    const int wi = static_cast<int>(w);
    // Both helpers pick between default and wildcard. A real has the one wildcard w, whereas an
    // integer names its own as second argument, because the value must be one that differs from
    // the field's default. As w is also cast to int above, it has to lie within the range of int.
    auto real = [&](float v) { return UNIT_VALUE(wild ? w : v); };
    auto integer = [&](int v, int wv) { return wild ? wv : v; };

    comment = note2 = note3 = cdesc = text;
    cppnum = integer(0, wi);
    par35_value = integer(0, wi);
    cutter.body = real(3);
    cutter.corner = real(3);
    ref_cutter.body = real(5);
    ref_cutter.corner = real(5);
    frrapid = real(8000);
    frapproach = real(200);
    frcut = real(600);
    spindle = real(1200);
    tol = real(0.05f);
    stock = real(0);
    approach = real(3);
    retract = real(10);
    par105_value = real(0);
    link = real(10);
    step = real(1);
    edge = real(3);
    maxcut = real(0);
    maxpktw = real(10);
    maxpktd = minpktw = minrampw = minstock = details_value = real(0);
    bore_cycle_value = bore_phase_value = bore_entry_value = ebc_jet_value = hsm_rough_value = real(0);
    hsm_island_value1 = hsm_island_value2 = real(0);
    tapping_option = integer(1, wi);
    tapping_value = wild ? w : 1.0f;
    c3d_hilo_angle = real(80);
    c3d_hilo_value1 = real(5);
    c3d_hilo_value2 = real(20);
    increment_value = totaldepth = real(0);
    extrad = real(20);
    dzblock = drill_start_z = real(0);
    // Options that default to 1, 2 or 3 use 0 as their wildcard, here and further down. Zero would
    // be ambiguous for the group that follows, whose default is already 0, so that group uses 99:
    // stktrim is 0 in an ordinary record and 99 in a mask.
    zblock = integer(3, 0);
    stktrim = invert_option = more_option1 = more_option2 = centre_pass_option = curve_mach_option =
        integer(0, 99);
    autoflags = 38;
    mangle = real(90);
    maxslope = real(5);
    slopelimit = real(45);

    // Runs before view_mode, boundary and z_stop are assigned, so that their own defaults or
    // wildcards stand whatever the reset writes.
    reset_frame_set(frame_set, wild ? w : 0.0f);
    frame_set.view_mode = integer(1, 0);
    frame_set.boundary.Set(text);
    frame_set.z_stop = integer(1, 0);

    approach_option = integer(2, 0);
    retract_option = integer(1, 0);
    hsm_island_option = integer(3, 0);
    curve_or_points_option = integer(2, 0);
    mdir = integer(2, 0);
    mpat = integer(2, 0);
    c3d_hilo_option = integer(2, 0);
    cside = integer(3, 0);
    morder = integer(1, 0);
    startpt = integer(3, 0);
    machining_option = integer(3, 0);
    drivedir = integer(2, 0);
    zstep_details_option = bore_phase_option = rpz_optimise_option = tapping_direction_option = integer(2, 0);
    tapping_method_option = integer(1, 0);
    entry_source_option = flats_areas_option = integer(2, 0);

    entry_points.Clear();
    // The list is emptied in both modes, so its length cannot tell them apart. The mark does: 0
    // stands for a list with no points, -1 for the wildcard.
    entry_point_count_mark = wild ? -1 : 0;
    zstep.type = integer(1, 0);
    zstep.step = real(0);
    drive_curve.Set(text);
    remtype = integer(1, 0);
    drive_curve2.Set(text);
    leadin.type = integer(1, 0);
    leadin.radius = real(0);
    leadin.angle = real(0);
    stepvar = integer(2, 0);
    // Like autoflags and sub_toolpath, this gets the same value in both modes and so has no
    // wildcard.
    steptype = 0;
    stock_model.type = integer(1, 0);
    stock_model.thickness = real(0);
    sub_toolpath = 0;

    // Overrides only the fields whose inch default differs; the rest, such as extrad at 20, keep
    // the value set above. Lengths are still stored in millimetres: 0.25 inch gives a cutter body
    // of 6.35 instead of 3, and the tolerance becomes 0.0508 instead of 0.05. The block does not
    // test wild, and the wildcard fill in TPD_MASK::Reset passes unit 1.
    if (unit == 2) {
        cutter.body = cutter.corner = UNIT_VALUE(0.25f * kInch);
        ref_cutter.body = ref_cutter.corner = UNIT_VALUE(0.325f * kInch);
        tol = UNIT_VALUE(0.002f * kInch);
        approach = UNIT_VALUE(0.2f * kInch);
        retract = link = maxpktw = UNIT_VALUE(0.5f * kInch);
        step = UNIT_VALUE(0.4f * kInch);
        edge = UNIT_VALUE(0.2f * kInch);
        c3d_hilo_value1 = UNIT_VALUE(0.25f * kInch);
        c3d_hilo_value2 = UNIT_VALUE(1.0f * kInch);
        frrapid = UNIT_VALUE(100.0f);
        frapproach = UNIT_VALUE(20.0f);
        frcut = UNIT_VALUE(60.0f);
    }
    for (auto& forced : forced_values) forced = {};
    return 1;
}

// Gives the lowest value allowed for a field. Lengths and feeds are divided by s, so with s at 2
// the approach limit drops from 3.0 to 1.5, while angle limits are returned undivided. Several
// limits depend on type, and one on zstep_details_option, so ask again after either changes.
double TOOLPATH_RECORD::MinValue(TPF field, int unit, double s) const {
    (void)unit;  // brought into 1 to 3 by the windows; it does not change the limits
    // A scale of zero counts as no scaling, which also keeps the divisions below defined.
    if (s == 0) s = 1;
    switch (field) {
    case TPF::APPROACH: return 3.0 / s;
    case TPF::CUTTER_BODY: return (type == 720 || type == 750 ? 0.2 : 0.02) / s;
    case TPF::REF_BODY: return 0.02 / s;
    case TPF::TOL: return (type == 203 ? 1.0 : 0.001) / s;
    case TPF::ZSTEP_STEP: return type == 204 ? 0.1 / s : 0.0;
    case TPF::CUTTER_CORNER: case TPF::REF_CORNER: case TPF::PAR105: case TPF::LINK: case TPF::MAXCUT:
    case TPF::MAXPKTW: case TPF::MAXPKTD: case TPF::MINPKTW: case TPF::MINRAMPW: case TPF::MINSTOCK:
    case TPF::HSM_ISLAND2: case TPF::OPZ_SLOPE: case TPF::STOCK_THICKNESS:
        return 0.0;
    case TPF::FRRAPID: case TPF::FRAPPROACH: case TPF::FRCUT: case TPF::SPINDLE: case TPF::RETRACT:
    case TPF::EDGE: case TPF::PECK_LENGTH: case TPF::EXTRAD:
        return 0.001 / s;
    case TPF::MAXSLOPE: case TPF::SLOPELIMIT: return 0.001;
    case TPF::STEP: return (type == 730 || type == 770 ? 0.5 : 0.001) / s;
    case TPF::LEADIN_RADIUS: return 1.0 / s;
    case TPF::LEADIN_ANGLE: return type == 770 ? 0.001 : 0.2;
    case TPF::BORE_CYCLE:
        return zstep_details_option == 3 || zstep_details_option == 4 ? 0.001 : -9999999.0;
    case TPF::OTHER: break;
    }
    // Reached for OTHER and any field not listed; the large negative number means there is in
    // practice no lower limit.
    return -9999999.0;
}

// Unlike MinValue, this ignores the unit and the scale: three angle fields stop at 90 and the rest
// share one large bound.
double TOOLPATH_RECORD::MaxValue(TPF field, int, double) const {
    if (field == TPF::SLOPELIMIT || field == TPF::OPZ_SLOPE || field == TPF::LEADIN_ANGLE) return 90.0;
    return 99999.0;
}

// Type 208 counts whatever its stock model holds; type 204 counts only while stock_model.type is
// 3.
int TOOLPATH_RECORD::UsesStockModel() const {
    return (type == 204 && stock_model.type == 3) || type == 208 ? 1 : 0;
}

// Writes the sum to out and returns the same value. With the metric defaults, tolerance 0.05 plus
// stock 0 plus the fixed 0.05 gives 0.1.
UNIT_VALUE TOOLPATH_RECORD::LengthWithMargin(UNIT_VALUE& out) const {
    out = UNIT_VALUE(tol.Float() + stock.Float() + 0.05f);
    return out;
}

// The command name depends on the type alone, while the key and the type name are looked up with
// the whole record, so other fields may take part in them.
const char* TOOLPATH_RECORD::CommandName() const { return tp_command_config().CommandName(type); }
const char* TOOLPATH_RECORD::TypeKey() const { return tp_command_config().TypeKey(*this); }
const char* TOOLPATH_RECORD::TypeName() const { return tp_command_config().TypeName(*this); }

// Copies member by member, so a field added to the record must be added here too or copies will
// keep their old value. Copying a record onto itself changes nothing and also returns 1.
int TOOLPATH_RECORD::CopyFrom(const TOOLPATH_RECORD& other) {
    if (&other == this) return 1;
    UNITS_SCALED::operator=(other);
    spare_int = other.spare_int;
    comment = other.comment;
    note2 = other.note2;
    note3 = other.note3;
    type = other.type;
    cppnum = other.cppnum;
    par35_value = other.par35_value;
    cutter.body = other.cutter.body;
    cutter.corner = other.cutter.corner;
    ref_cutter.body = other.ref_cutter.body;
    ref_cutter.corner = other.ref_cutter.corner;
    cdesc = other.cdesc;
    frrapid = other.frrapid, frapproach = other.frapproach, frcut = other.frcut, spindle = other.spindle;
    tol = other.tol, stock = other.stock, approach = other.approach, retract = other.retract;
    par105_value = other.par105_value, link = other.link, step = other.step, edge = other.edge;
    maxcut = other.maxcut, maxpktw = other.maxpktw, maxpktd = other.maxpktd, minpktw = other.minpktw;
    minrampw = other.minrampw, minstock = other.minstock, details_value = other.details_value;
    peck_length = other.peck_length, bore_cycle_value = other.bore_cycle_value;
    bore_phase_value = other.bore_phase_value, bore_entry_value = other.bore_entry_value;
    ebc_jet_value = other.ebc_jet_value, hsm_rough_value = other.hsm_rough_value;
    hsm_island_value1 = other.hsm_island_value1, hsm_island_value2 = other.hsm_island_value2;
    tapping_option = other.tapping_option, tapping_value = other.tapping_value;
    c3d_hilo_angle = other.c3d_hilo_angle, c3d_hilo_value1 = other.c3d_hilo_value1;
    c3d_hilo_value2 = other.c3d_hilo_value2;
    flats_allowance1 = other.flats_allowance1, flats_allowance2 = other.flats_allowance2;
    increment_value = other.increment_value, totaldepth = other.totaldepth, extrad = other.extrad;
    dzblock = other.dzblock, drill_start_z = other.drill_start_z;
    zblock = other.zblock, stktrim = other.stktrim, invert_option = other.invert_option;
    more_option1 = other.more_option1, more_option2 = other.more_option2;
    centre_pass_option = other.centre_pass_option, curve_mach_option = other.curve_mach_option;
    autoflags = other.autoflags;
    mangle = other.mangle, maxslope = other.maxslope, slopelimit = other.slopelimit;
    opz_slope_angle = other.opz_slope_angle;
    frame_set = other.frame_set;
    approach_option = other.approach_option, retract_option = other.retract_option;
    hsm_island_option = other.hsm_island_option, curve_or_points_option = other.curve_or_points_option;
    mdir = other.mdir, mpat = other.mpat, c3d_hilo_option = other.c3d_hilo_option, cside = other.cside;
    morder = other.morder, startpt = other.startpt, machining_option = other.machining_option;
    drivedir = other.drivedir, zstep_details_option = other.zstep_details_option;
    bore_phase_option = other.bore_phase_option, rpz_optimise_option = other.rpz_optimise_option;
    tapping_direction_option = other.tapping_direction_option;
    tapping_method_option = other.tapping_method_option;
    entry_source_option = other.entry_source_option, flats_areas_option = other.flats_areas_option;
    entry_points.CopyFrom(other.entry_points);
    entry_point_count_mark = other.entry_point_count_mark;
    zstep.type = other.zstep.type;
    zstep.step = other.zstep.step;
    // The levels are carried over through their text form, unlike the plain assignments around
    // them.
    zstep.levels.AssignByText(other.zstep.levels);
    drive_curve = other.drive_curve;
    remtype = other.remtype;
    drive_curve2 = other.drive_curve2;
    leadin = other.leadin;
    stepvar = other.stepvar, steptype = other.steptype;
    stock_model = other.stock_model;
    spare_int2 = other.spare_int2;
    // A byte copy of the whole array, which is valid only while its elements stay trivially
    // copyable. An element type that owns memory or holds a string would need an element-wise
    // copy.
    std::memcpy(forced_values, other.forced_values, sizeof forced_values);
    sub_toolpath = other.sub_toolpath;
    return 1;
}

// Starts the mask from a record, or with null from wildcards throughout.
void TPD_MASK::Reset(const TOOLPATH_RECORD* record) {
    if (record) CopyFrom(*record);
    else SetDefaults(kWildcardCode, "", 1, kWildcardReal, kWildcardText);
    // Done last and in both cases, so a mask made from a record does not keep that record's view
    // name.
    frame_set.SetViewName(kWildcardText);
}

// Returns 1 when the given matrix, which must hold 16 floats, differs from the record's own. A
// result of 0 also covers the cases where nothing is compared: a null matrix, or a view_mode other
// than 1.
int transform_changed(const TOOLPATH_RECORD& record, const float* matrix) {
    if (!matrix || record.frame_set.view_mode != 1) return 0;
    // Element by element within an absolute 1e-6: a relative tolerance would let a large
    // translation move by more than that unseen.
    const float* own = record.frame_set.Matrix();
    // A difference exactly equal to the tolerance still counts as unchanged. For elements of 16
    // and above, neighbouring floats lie about 1.9e-6 apart, so there any difference at all is
    // reported.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(static_cast<double>(own[i]) - static_cast<double>(matrix[i])) > kTransformTolerance) return 1;
    return 0;
}

namespace {

// The parameter windows' names of the fields that have no toolpath variable.
constexpr TP_FIELD_ALIAS kFieldAliases[] = {
    {"usedInStockModel", "more_option1"},   {"usedInRestMaterial", "more_option2"},
    {"parValue75", "details_value"},        {"invertPath", "invert_option"},
    {"zoneKind", "view_mode"},              {"zoneView", "frame_set"},
    {"boreCycle", "zstep_details_option"},  {"cycleDistance", "bore_cycle_value"},
    {"safetyRadius", "par105_value"},       {"islandDeltaZ", "hsm_island_value2"},
    {"minSlope", "opz_slope_angle"},        {"jetForwardStep", "ebc_jet_value"},
    {"hsmSmoothRadius", "hsm_rough_value"}, {"islandSpiralWidth", "hsm_island_value1"},
    {"islandMethod", "hsm_island_option"},  {"c3dSlopeLimit", "c3d_hilo_angle"},
    {"c3dMinSteep", "c3d_hilo_value1"},     {"c3dMinFlat", "c3d_hilo_value2"},
    {"hiLoOrder", "c3d_hilo_option"},       {"flatsLateralStock", "flats_allowance1"},
    {"flatsFlatStock", "flats_allowance2"}, {"flatsAreaOption", "flats_areas_option"},
    {"centrePass", "centre_pass_option"},   {"optimisePattern", "rpz_optimise_option"},
    {"optimiseOrder", "machining_option"},  {"stockIncrement", "increment_value"},
    {"approachMode", "approach_option"},    {"retractMode", "retract_option"},
    {"driveCurve2", "drive_curve2"},        {"driveChoice", "curve_or_points_option"},
    {"entrySource", "entry_source_option"}, {"peckPlungeDistance", "peck_length"},
    {"drillStartZ", "drill_start_z"},       {"boreMode", "bore_phase_option"},
    {"roughStartZ", "bore_phase_value"},    {"boreDepth", "bore_entry_value"},
    {"tapDwellTime", "tapping_option"},     {"tapInOutFactor", "tapping_value"},
    {"tapDirection", "tapping_direction_option"}, {"tapMethod", "tapping_method_option"},
};

}  // namespace

// Searches the alias table from the top for an exact, case-sensitive match, so "minSlope" gives
// "opz_slope_angle" but "minslope" gives null. Null means only that the name has no alias here.
// The returned text belongs to the static table: it stays valid for the whole run and must not be
// freed.
const char* tp_field_for_window_name(const char* windowName) {
    if (!windowName) return nullptr;
    for (const auto& alias : kFieldAliases)
        if (std::strcmp(alias.window_name, windowName) == 0) return alias.field;
    return nullptr;
}
