/*
 * Translates a toolpath record into the flat parameter array and back, and looks up names and
 * access for a toolpath type in the database. The writer and the reader are a pair: an option
 * recoded on one side is decoded on the other, so a change to one normally needs its counterpart.
 * The reader also depends on order, since the type, block and stock choices decide where later
 * values go. The database object keeps flags that decide whether a lookup reaches the
 * configuration or answers with an empty string; Open loads the file those lookups read.
 */
#include "model/tpparams.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/catalogues.h"
#include "foundation/dirfuns.h"
#include "foundation/expand.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "helpers/strtable.h"
#include "model/toolpath.h"
#include "zonefiles/outildat.h"
#include "foundation/modstate.h"

// The array is the parameter file's: its 140 values from index 1, its 80-character text slots.
static_assert(PAR_ARRAY::kCount == tvk::kParCount + 1);
static_assert(PAR_ARRAY::kTextLength == tvk::kParTextWidth);

namespace {

// The reader does not compare with this number but takes anything below -9998 as no plane, so a
// real plane has to lie at or above -9998.
constexpr int kNoZPlane = -99999;     // value 17 when the toolpath has no z stop plane
// The record says "none" with 0 and the array with 100. A real limit of 100 therefore comes back
// as 0.
constexpr float kMaxcutNone = 100.0f;  // value 12 for "no maximum cut"

// For these toolpaths the writer puts 0 in values 8 and 39 whatever mdir and mangle hold, so they
// read back as mdir 2 and mangle 0.
bool special_set(const TOOLPATH_RECORD& r) {
    return (r.type == 204 && r.mpat == 1) || r.type == 305 || r.type == 601 || r.type == 602 || r.type == 603;
}

// Returns its argument unchanged, with no conversion; the fields passed through it are plain
// floats, where the unit values use Float().
float bits_of(float v) { return v; }

// Truncates towards zero, so 2.9 gives 2. The cast is undefined for a number outside int, which is
// why integers_fit has to run first; a further value read through here needs its index in the list
// below.
int int_of(float v) { return static_cast<int>(v); }

// The values read as integers; a damaged file may hold numbers no integer can take.
constexpr int kIntegerValues[] = {2,  8,  21, 22, 27, 28, 30, 32, 34, 35, 40, 46, 47, 50, 51, 52, 53, 54, 57,
                                  60, 73, 74, 76, 77, 78, 80, 96, 97, 98, 99, 101, 106, 107, 114};

bool integers_fit(const PAR_ARRAY& array) {
    for (int i : kIntegerValues) {
        const float v = array.values[static_cast<std::size_t>(i)];
        // Written as a negated range test so that a NaN, which fails both comparisons, is refused
        // too.
        if (!(v > -2147483648.0f && v < 2147483648.0f)) return false;
    }
    return true;
}

// Which field value 38 carries.
UNIT_VALUE* value38(TOOLPATH_RECORD& r) {
    // Both directions use this choice, so type and zblock must already be final when it is called.
    // For example, type 204 with zblock 1 uses dzblock, and with another zblock totaldepth.
    if (r.type == 304 || r.type == 308 || r.type == 603) return &r.edge;
    if (r.type >= 771 && r.type <= 773) return &r.bore_phase_value;
    return r.zblock == 1 ? &r.dzblock : &r.totaldepth;
}

// Which field value 79 carries.
UNIT_VALUE* value79(TOOLPATH_RECORD& r) { return r.type == 207 ? &r.hsm_island_value2 : &r.bore_cycle_value; }

// An empty directory stays empty instead of turning into "/", which would mean the root.
std::string with_separator(const char* directory) {
    std::string dir = tvk::normalise_separators(std::string_view(directory));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

bool split(const std::string& name, PATH_PARTS& parts) {
    // The strict limit leaves at least one byte of the zeroed buffer as the terminator.
    if (name.size() >= sizeof parts.path) return false;
    std::memset(&parts, 0, sizeof parts);
    std::memcpy(parts.path, name.data(), name.size());
    return path_split(&parts) == 0;
}

}  // namespace

// Compares the drive and directory parts of the name with the directory, which is normalised and
// closed with a slash first. With directory "/zone", "/zone/a.crv" is stored as "a.crv" while
// "/other/a.crv" stays whole. Without a directory, or when the name cannot be split, the name is
// returned as given.
std::string curve_name_to_par(const std::string& name, const char* directory) {
    if (name.empty()) return "";
    if (!directory) return name;
    PATH_PARTS parts;
    if (!split(name, parts)) return name;
    // Case-sensitive: a curve in the toolpath's own directory is stored by its bare name.
    if (std::string(parts.drive) + parts.directory == with_separator(directory))
        return std::string(parts.name) + parts.extension;
    return name;
}

// Counterpart of curve_name_to_par. The result is a name only: nothing checks that the completed
// path exists.
std::string curve_name_from_par(const std::string& name, const char* directory) {
    if (name.empty()) return "";
    if (!directory) return name;
    std::string stored = tvk::normalise_separators(std::string_view(name));
    // A name that already leads to a file wins over completion, so full paths written for curves
    // elsewhere come back unchanged.
    if (file_exists(stored.c_str())) return stored;
    PATH_PARTS parts;
    if (!split(stored, parts)) return stored;
    // Only missing parts are supplied. With directory "/zone", "edge" becomes "/zone/edge.crv",
    // while a name with its own directory or extension keeps it.
    std::string rebuilt = std::string(parts.drive) + (parts.directory[0] ? std::string(parts.directory)
                                                                           : with_separator(directory));
    return rebuilt + parts.name + (parts.extension[0] ? parts.extension : ".crv");
}

// Fills the values, then the texts, then applies the forced values, and checks text lengths last.
// On -42 the array is therefore completely filled, with the oversized text still in it.
int par_array_from_toolpath(const TOOLPATH_RECORD& record, PAR_ARRAY& array, const HOLDER_DATA* holder,
                            const char* curveDirectory, int number) {
    const TOOLPATH_RECORD& r = record;
    // value38/79 only choose the field that is read here.
    TOOLPATH_RECORD& chooser = const_cast<TOOLPATH_RECORD&>(record);
    auto& v = array.values;
    const bool special = special_set(r);
    // Values not assigned below, such as 29 and 44, stay 0, and nothing survives from an earlier
    // use of the array.
    v.fill(0.0f);
    for (auto& text : array.texts) text.clear();
    v[1] = 1.0f;
    v[2] = static_cast<float>(number);
    v[3] = r.cutter.corner.Float();
    // A body radius equal to the corner radius is written as 0, and the reader takes the corner
    // radius for it. Corner 5 and body 5 give values 5 and 0; corner 1 and body 5 give 1 and 5.
    v[4] = r.cutter.body.Float() != r.cutter.corner.Float() ? r.cutter.body.Float() : 0.0f;
    v[5] = r.ref_cutter.corner.Float();
    v[6] = r.ref_cutter.body.Float() != r.ref_cutter.corner.Float() ? r.ref_cutter.body.Float() : 0.0f;
    v[7] = r.step.Float();
    v[8] = special || r.mdir == 2 ? 0.0f : 1.0f;
    v[9] = r.tol.Float();
    v[10] = r.stock.Float();
    v[11] = r.stock_model.thickness.Float();
    v[12] = std::fabs(r.maxcut.Float()) < 0.01f ? kMaxcutNone : r.maxcut.Float();
    v[13] = bits_of(r.frame_set.xmin);
    v[14] = bits_of(r.frame_set.xmax);
    v[15] = bits_of(r.frame_set.ymin);
    v[16] = bits_of(r.frame_set.ymax);
    v[17] = r.frame_set.z_stop == 1 ? static_cast<float>(kNoZPlane) : r.frame_set.z1;
    v[18] = r.retract.Float();
    // Step types 1 and 3 both write 0, which reads back as type 1; the array alone cannot tell
    // them apart.
    v[19] = r.zstep.type == 1 || r.zstep.type == 3 ? 0.0f : r.zstep.step.Float();
    v[20] = r.approach.Float();
    // The array numbers the start points in another order. kStartIn in the reader is the inverse:
    // startpt 1 is written as 2, and kStartIn[2] is 1 again. Change the two tables together.
    static constexpr int kStartOut[] = {0, 2, 3, 1, 4};
    v[21] = r.startpt >= 1 && r.startpt <= 4 ? static_cast<float>(kStartOut[r.startpt]) : 0.0f;
    // Stock type 3 is written as 1 here and marked separately in value 55.
    v[22] = r.type == 204 ? (r.stock_model.type == 2 ? 2.0f : 1.0f) : 0.0f;
    v[23] = r.frcut.Float();
    v[24] = r.frapproach.Float();
    v[25] = r.frrapid.Float();
    v[26] = r.spindle.Float();
    // Patterns 2 to 4 become 1 to 3. Both 0 and 1 become 0, which reads back as 1.
    v[27] = r.mpat >= 2 && r.mpat <= 4 ? static_cast<float>(r.mpat - 1) : 0.0f;
    v[28] = static_cast<float>(r.type);
    v[30] = r.machining_option == 2 ? 2.0f : r.machining_option == 3 ? 1.0f : 0.0f;
    v[31] = r.peck_length.Float();
    v[32] = static_cast<float>(r.drivedir);
    v[33] = r.centre_pass_option == 0 ? 1.0f : 0.0f;
    v[34] = r.cside >= 1 && r.cside <= 3 ? static_cast<float>(r.cside) : 0.0f;
    v[35] = static_cast<float>(r.par35_value);
    v[36] = r.leadin.type == 2 ? 0.0f : r.leadin.radius.Float();
    v[37] = r.link.Float();
    v[38] = value38(chooser)->Float();
    v[39] = special ? 0.0f : r.mangle.Float();
    const int bstop = r.frame_set.boundary_stop;
    // A stop outside 1 to 4 is written as 0, and the reader turns 0 into 5.
    v[40] = bstop >= 1 && bstop <= 4 ? static_cast<float>(bstop) : 0.0f;
    v[41] = r.extrad.Float();
    v[42] = r.leadin.angle.Float();
    v[43] = r.maxpktw.Float();
    v[45] = r.slopelimit.Float();
    v[46] = r.morder == 1 || r.morder == 2 ? static_cast<float>(r.morder) : 0.0f;
    const int li = r.leadin.type;
    // One value carries two fields: 99 means lead-in type 3 with steptype 2. With another lead-in
    // type, steptype is not written and reads back as 1.
    v[47] = li == 1 || li == 2 ? static_cast<float>(li) : li == 3 ? (r.steptype == 2 ? 99.0f : 3.0f) : 0.0f;
    v[48] = r.maxpktd.Float();
    v[49] = r.maxslope.Float();
    v[50] = static_cast<float>(r.zblock);
    v[51] = r.stepvar == 1 ? 2.0f : r.stepvar == 2 ? 1.0f : 0.0f;
    const int zs = r.frame_set.z_stop;
    // Only stops 3 and 4 are told apart here. Stop 1 is recognised by value 17 instead, and 0 then
    // stands for stop 2.
    v[52] = zs == 3 ? 2.0f : zs == 4 ? 1.0f : 0.0f;
    v[53] = static_cast<float>(r.cppnum);
    v[54] = r.remtype == 2 ? 1.0f : 0.0f;
    v[55] = r.stock_model.type == 3 ? 1.0f : 0.0f;
    v[56] = r.minstock.Float();
    v[57] = static_cast<float>(r.stktrim);
    // The array holds the width left after the cutter and the stock on both sides. Width 30 with
    // body radius 5 and stock 1 gives 30 - 2 * 6 = 18, and the reader adds the 12 back. A width
    // that leaves nothing is stored as 0 and reads back as 0.
    const float pocket = r.minpktw.Float() - 2 * (r.cutter.body.Float() + r.stock.Float());
    v[58] = pocket > 0 ? pocket : 0.0f;
    v[59] = r.minrampw.Float();
    v[60] = static_cast<float>(r.autoflags);
    v[70] = r.c3d_hilo_angle.Float();
    v[71] = r.c3d_hilo_value2.Float();
    v[72] = r.c3d_hilo_value1.Float();
    v[73] = static_cast<float>(r.c3d_hilo_option);
    v[74] = static_cast<float>(r.more_option2);
    v[75] = r.details_value.Float();
    v[76] = static_cast<float>(r.more_option1);
    v[77] = static_cast<float>(r.invert_option);
    v[78] = static_cast<float>(r.zstep_details_option);
    // There is no value for the island option itself. For type 207, option 2 is expressed by zeros
    // in values 79 and 103, and the reader works the option out from which of them is non-zero.
    v[79] = r.type == 207 && r.hsm_island_option == 2 ? 0.0f : value79(chooser)->Float();
    v[80] = r.rpz_optimise_option == 3 ? 1.0f : 0.0f;
    v[97] = static_cast<float>(r.tapping_direction_option);
    v[98] = static_cast<float>(r.tapping_method_option);
    v[99] = static_cast<float>(r.tapping_option);
    v[100] = bits_of(r.tapping_value);
    v[101] = static_cast<float>(r.bore_phase_option);
    v[102] = r.bore_entry_value.Float();
    v[103] = r.hsm_island_option == 1 ? r.hsm_island_value1.Float() : 0.0f;
    v[104] = r.hsm_rough_value.Float();
    v[105] = r.par105_value.Float();
    // Retract and approach have opposite senses: 0 stands for option 1 here but for option 2 in
    // value 107.
    v[106] = r.retract_option == 1 ? 0.0f : 1.0f;
    v[107] = r.approach_option == 2 ? 0.0f : 1.0f;
    v[108] = r.ebc_jet_value.Float();
    v[109] = r.drill_start_z.Float();
    v[110] = r.flats_allowance1.Float();
    v[111] = r.flats_allowance2.Float();
    v[112] = r.flats_areas_option == 1 ? 0.0f : 1.0f;
    v[113] = r.opz_slope_angle.Float();
    v[114] = static_cast<float>(r.curve_mach_option);
    // Without a holder, values 91 to 96 stay 0.
    if (holder) {
        for (int i = 0; i < 5; ++i) v[91 + i] = holder->reals[i];
        v[96] = static_cast<float>(holder->value);
    }

    auto& t = array.texts;
    t[61] = r.comment;
    t[62] = curve_name_to_par(r.frame_set.boundary.Text(), curveDirectory);
    t[63] = r.frame_set.ViewName();
    t[64] = curve_name_to_par(r.drive_curve.Text(), curveDirectory);
    t[65] = r.note2;
    t[66] = r.note3;
    // The description is spread over two slots: 100 characters give 80 in slot 67 and 20 in slot
    // 68. More than 160 overfill slot 68 and lead to -42 below.
    t[67] = r.cdesc.substr(0, PAR_ARRAY::kTextLength);
    if (r.cdesc.size() > PAR_ARRAY::kTextLength) t[68] = r.cdesc.substr(PAR_ARRAY::kTextLength);
    t[81] = curve_name_to_par(r.drive_curve2.Text(), curveDirectory);

    // Applied after the mapping so that a forced value overrides the computed one. Indices outside
    // 1 to 140 are skipped, and for a repeated index the last entry wins.
    for (const auto& forced : r.forced_values) {
        if (forced.index <= 0 || forced.index >= PAR_ARRAY::kCount) continue;
        std::printf("Force %d to %f\n", forced.index, static_cast<double>(forced.value));
        v[static_cast<std::size_t>(forced.index)] = forced.value;
    }
    for (const auto& text : t)
        if (text.size() > PAR_ARRAY::kTextLength) return -42;
    return 0;
}

// Checks the integers, sets the defaults, reads the choosing values and then decodes the rest. A
// text that is too long does not stop it: the other fields are still filled, and the status
// reports -42 at the end.
int toolpath_from_par_array(TOOLPATH_RECORD& r, const PAR_ARRAY& array, HOLDER_DATA* holder,
                            const char* parDirectory, int* number) {
    if (!integers_fit(array)) return -34;
    // Fields that the array does not carry keep these defaults.
    r.SetDefaults(0, nullptr, 1, kWildcardReal, kWildcardText);
    const auto& v = array.values;
    // The values that choose what others mean come first, so that none lands in the wrong field.
    r.type = int_of(v[28]);
    r.zblock = int_of(v[50]);
    const int stock22 = int_of(v[22]);
    // Another number leaves the default stock type; value 55 can still change it to 3 further
    // down.
    if (stock22 == 1 || stock22 == 2) r.stock_model.type = stock22;
    r.frame_set.z1 = bits_of(v[17]);

    if (number) *number = int_of(v[2]);
    r.cutter.corner = v[3];
    r.cutter.body = v[4] != 0 ? v[4] : v[3];
    r.ref_cutter.corner = v[5];
    r.ref_cutter.body = v[6] != 0 ? v[6] : v[5];
    r.step = v[7];
    r.mdir = int_of(v[8]) != 0 ? 1 : 2;
    r.tol = v[9];
    r.stock = v[10];
    r.stock_model.thickness = v[11];
    r.maxcut = std::fabs(v[12] - kMaxcutNone) <= 0.01f ? 0.0f : v[12];
    r.frame_set.xmin = bits_of(v[13]);
    r.frame_set.xmax = bits_of(v[14]);
    r.frame_set.ymin = bits_of(v[15]);
    r.frame_set.ymax = bits_of(v[16]);
    r.retract = v[18];
    r.zstep.step = v[19];
    // The step type is not stored, so it follows from the step: non-zero means 2, zero means 1.
    r.zstep.type = v[19] != 0 ? 2 : 1;
    r.approach = v[20];
    static constexpr int kStartIn[] = {0, 3, 1, 2, 4};
    const int start = int_of(v[21]);
    r.startpt = start >= 1 && start <= 4 ? kStartIn[start] : 0;
    r.frcut = v[23];
    r.frapproach = v[24];
    r.frrapid = v[25];
    r.spindle = v[26];
    int pattern = int_of(v[27]);
    // Value 27 is ignored for this stock type, which gives mpat 1.
    if (r.type == 204 && stock22 == 2) pattern = 0;
    r.mpat = pattern >= 0 && pattern <= 3 ? pattern + 1 : 0;
    const int machining = int_of(v[30]);
    // A number other than 0, 1 or 2 leaves the default option in place.
    if (machining == 0) r.machining_option = 1;
    else if (machining == 1) r.machining_option = 3;
    else if (machining == 2) r.machining_option = 2;
    r.peck_length = v[31];
    r.drivedir = int_of(v[32]);
    r.centre_pass_option = v[33] == 0 ? 1 : 0;
    const int side = int_of(v[34]);
    r.cside = side >= 1 && side <= 3 ? side : 0;
    r.par35_value = int_of(v[35]);
    r.leadin.radius = v[36];
    r.link = v[37];
    *value38(r) = v[38];
    r.mangle = v[39];
    const int bstop = int_of(v[40]);
    r.frame_set.boundary_stop = bstop == 0 ? 5 : bstop >= 1 && bstop <= 4 ? bstop : 0;
    r.extrad = v[41];
    r.leadin.angle = v[42];
    r.maxpktw = v[43];
    r.slopelimit = v[45];
    const int order = int_of(v[46]);
    r.morder = order == 1 || order == 2 ? order : 0;
    const int li = int_of(v[47]);
    r.leadin.type = li == 1 || li == 2 ? li : li == 3 || li == 99 ? 3 : 0;
    r.steptype = li == 99 ? 2 : 1;
    r.maxpktd = v[48];
    r.maxslope = v[49];
    const int stepvar = int_of(v[51]);
    r.stepvar = stepvar == 1 ? 2 : stepvar == 2 ? 1 : 0;
    // Value 17 decides first whether there is a plane at all; value 52 is consulted only if there
    // is, and an unknown number there counts as stop 2.
    if (v[17] >= -9998.0f) {
        const int zs = int_of(v[52]);
        r.frame_set.z_stop = zs == 0 ? 2 : zs == 2 ? 3 : zs == 1 ? 4 : 2;
    } else {
        r.frame_set.z_stop = 1;
    }
    r.cppnum = int_of(v[53]);
    r.remtype = int_of(v[54]) == 1 ? 2 : 1;
    // Has to come after value 22 was read, because it replaces the type set from it.
    if (std::fabs(v[55] - 1.0f) <= 0.01f) r.stock_model.type = 3;
    r.minstock = v[56];
    r.stktrim = int_of(v[57]);
    // Uses the body radius and the stock, so both must have been read already.
    r.minpktw = v[58] > 0 ? v[58] + 2 * (r.cutter.body.Float() + r.stock.Float()) : v[58];
    r.minrampw = v[59];
    r.autoflags = int_of(v[60]);
    r.c3d_hilo_angle = v[70];
    r.c3d_hilo_value2 = v[71];
    r.c3d_hilo_value1 = v[72];
    r.c3d_hilo_option = int_of(v[73]);
    r.more_option2 = int_of(v[74]);
    r.details_value = v[75];
    r.more_option1 = int_of(v[76]);
    r.invert_option = int_of(v[77]);
    r.zstep_details_option = int_of(v[78]);
    *value79(r) = v[79];
    r.rpz_optimise_option = int_of(v[80]) == 1 ? 3 : 2;
    if (holder) {
        for (int i = 0; i < 5; ++i) holder->reals[i] = v[91 + i];
        holder->value = int_of(v[96]);
    }
    r.tapping_direction_option = int_of(v[97]);
    r.tapping_method_option = int_of(v[98]);
    r.tapping_option = int_of(v[99]);
    r.tapping_value = bits_of(v[100]);
    r.bore_phase_option = int_of(v[101]);
    r.bore_entry_value = v[102];
    r.hsm_island_value1 = v[103];
    r.hsm_rough_value = v[104];
    r.par105_value = v[105];
    r.retract_option = int_of(v[106]) != 0 ? 2 : 1;
    r.approach_option = int_of(v[107]) != 0 ? 1 : 2;
    // Needs values 79 and 103 in their fields first. If both are non-zero, value 103 wins and
    // gives option 1.
    r.hsm_island_option = r.hsm_island_value1.Float() != 0 ? 1 : r.hsm_island_value2.Float() != 0 ? 3 : 2;
    r.ebc_jet_value = v[108];
    r.drill_start_z = v[109];
    r.flats_allowance1 = v[110];
    r.flats_allowance2 = v[111];
    r.flats_areas_option = v[112] != 0 ? 2 : 1;
    r.opz_slope_angle = v[113];
    r.curve_mach_option = int_of(v[114]);

    // Texts longer than their fields are refused, never cut.
    const auto& t = array.texts;
    int status = 0;
    auto text = [&](std::string& field, const std::string& value, std::size_t limit) {
        if (value.size() > limit) status = -42;
        else field = value;
    };
    auto holder_text = [&](TP_TEXT_HOLDER& field, const std::string& value) {
        if (field.Set(value) != 0) status = -42;
    };
    text(r.comment, t[61], kTpTextMax);
    holder_text(r.frame_set.boundary, curve_name_from_par(t[62], parDirectory));
    if (r.frame_set.SetViewName(t[63]) != 0) status = -42;
    // The mode is not in the array; it follows from whether a view name is present.
    r.frame_set.view_mode = r.frame_set.ViewName().empty() ? 1 : 2;
    holder_text(r.drive_curve, curve_name_from_par(t[64], parDirectory));
    text(r.note2, t[65], kTpTextMax);
    text(r.note3, t[66], kTpTextMax);
    std::string cdesc = t[67];
    if (!t[68].empty()) {
        // A first part shorter than 80 characters is padded with blanks, so that the second part
        // starts again at character 81 as it did when it was split.
        cdesc.resize(PAR_ARRAY::kTextLength, ' ');
        cdesc += t[68];
    }
    text(r.cdesc, cdesc, kTpCdescMax);
    holder_text(r.drive_curve2, curve_name_from_par(t[81], parDirectory));
    return status;
}

// The toolpath database

void TP_COMMAND_CONFIG::Reset() {
    fileName_.clear();
    // Drops kLoaded and kOpened too. The string table is looked at only here, so an object made
    // before it was loaded stays unusable until the next Reset or Open.
    flags = (string_table().flags & STF_LOADED) ? kUsable : 0;
}

// Resets first, so a failed Open also forgets the file opened before.
int TP_COMMAND_CONFIG::Open(const char* fileName) {
    Reset();
    if (!(flags & kUsable) || !fileName || !*fileName) return 23;
    if (std::strlen(fileName) > 64) return 23;
    // The catalogue passes over a missing file: look for it first.
    std::string found = std::string("?CFG/") + fileName;
    // find_in_path is given a writable buffer with its size. The prefix and a name of up to 64
    // characters take at most 69 of the 384 bytes.
    std::vector<char> path(found.begin(), found.end());
    path.resize(384, '\0');
    int code = find_in_path(path.data(), static_cast<int>(path.size()));
    if (code == 0) code = load_config_file(fileName, "?CFG");
    menu_debugf("TP_COMMAND_CONFIG::Open(%s): %d\n", fileName, code);
    if (code != 0) return 23;
    fileName_ = fileName;
    flags |= kLoaded | kOpened;
    return 0;
}

// Sections are named by the decimal type number, so type 204 reads "[204]". A missing key gives ""
// rather than null, which Access relies on when it searches the text.
const char* TP_COMMAND_CONFIG::Key(int type, const char* key) const {
    if (!(flags & kUsable)) return "";
    char section[16];
    std::snprintf(section, sizeof section, "%d", type);
    const char* value = config_get(section, key);
    return value ? value : "";
}

const char* TP_COMMAND_CONFIG::CommandName(int type) const { return Key(type, "Command Name"); }

// Types 204 and 305 cover several kinds of toolpath, so their key comes from the stock type or
// stepvar. A value outside the known ones falls back to the database key.
const char* TP_COMMAND_CONFIG::TypeKey(const TOOLPATH_RECORD& record) const {
    if (!(flags & kUsable)) return "";
    if (record.type == 204) {
        static constexpr const char* kStock[] = {"EBC_BLOCK", "EBC_CASTING", "EBC_REMACHINE"};
        if (record.stock_model.type >= 1 && record.stock_model.type <= 3) return kStock[record.stock_model.type - 1];
    }
    if (record.type == 305) {
        if (record.stepvar == 1) return "FPC_2D";
        if (record.stepvar == 2) return "FPC_3D";
    }
    return Key(record.type, "String Key");
}

// Without a text for the key in the string table, the key itself is shown.
const char* TP_COMMAND_CONFIG::TypeName(const TOOLPATH_RECORD& record) const {
    const char* key = TypeKey(record);
    const char* text = string_table().Text("TOOLPATH", key, 1);
    return text ? text : key;
}

// Looks for upper-case TRUE anywhere in the value; a missing entry means no access.
int TP_COMMAND_CONFIG::Access(int type) const { return std::strstr(Key(type, "Access"), "TRUE") ? 1 : 0; }

// Built at the first call, which is also when it first looks at the string table.
TP_COMMAND_CONFIG& tp_command_config() {
    static TP_COMMAND_CONFIG config;
    return config;
}

void reset_tp_command_config_for_tests() {
    tp_command_config().flags = 0;
    tp_command_config().Reset();
}

namespace {
// The constant exists for its initialiser, which registers the reset function during static
// initialisation.
const bool state_registered =
    tvk::register_module_state("model/tpparams", reset_tp_command_config_for_tests, tvk::ResetOrder::program);
}  // namespace
