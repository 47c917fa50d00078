/*
 * Gives named access to toolpath values through a table of built-in names and names defined at run
 * time. Reading a built-in name finds its row, obtains the toolpath from the provider, the
 * one-entry cache or the disk, and lets access() pick the field by the row's id; a run-time name
 * carries its value in its own row. Writing takes two paths: tp_var_set changes rows of the table,
 * get_tp_variable changes a record supplied by the caller. The table, the cache and the provider
 * are shared static state without locking. Row pointers handed out rely on the table never
 * reallocating.
 */
#include "model/tpvars.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/environ.h"
#include "foundation/reperes.h"
#include "model/enumtext.h"
#include "model/toolpath.h"
#include "model/tpfiles.h"
#include "foundation/modstate.h"

namespace {

constexpr int kEndId = 9999;
constexpr int kEndType = 17;
// The id of the marker row between the built-in and the run-time names; the first name defined
// gets 1001.
constexpr int kUserStartId = 1000;

// The id ties a name to its field through kReals, kEnums or the switch in access(). The type is a
// code of tp_var_type_name, for example 1 for "dist" and 4 for "char".
struct BuiltIn {
    const char* name;
    int id;
    int type;
};

// Table order; 45 stands before 44.
constexpr BuiltIn kBuiltIn[] = {
    {"TP_NUM", 2, 3},          {"TP_COMMENT", 3, 4},     {"TP_TYPE", 4, 4},        {"TP_BRAD", 5, 1},
    {"TP_CRAD", 6, 1},         {"TP_RADS", 7, 1},        {"TP_DIMS", 8, 1},        {"TP_CDIAM", 9, 1},
    {"TP_CDESC", 10, 4},       {"TP_CSHAPE", 11, 4},     {"TP_CPPNUM", 12, 3},     {"TP_RCBRAD", 13, 1},
    {"TP_RCCRAD", 14, 1},      {"TP_RCRADS", 15, 1},     {"TP_RCDIMS", 16, 1},     {"TP_RCDIAM", 17, 1},
    {"TP_RCSHAPE", 18, 4},     {"TP_FRRAPID", 19, 2},    {"TP_FRAPPROACH", 20, 2}, {"TP_FRCUT", 21, 2},
    {"TP_SPINDLE", 22, 2},     {"TP_AUTOFLAGS", 23, 3},  {"TP_AUTOSTEPOVER", 24, 3}, {"TP_AUTOPKTW", 25, 3},
    {"TP_AUTORAMPW", 26, 3},   {"TP_AUTOZSTEP", 27, 3},  {"TP_TOL", 28, 1},        {"TP_STOCK", 29, 1},
    {"TP_APPROACH", 30, 1},    {"TP_RETRACT", 31, 1},    {"TP_LINK", 32, 1},       {"TP_STEP", 33, 1},
    {"TP_EDGE", 34, 1},        {"TP_MAXCUT", 35, 1},     {"TP_MAXPKTW", 36, 1},    {"TP_MINPKTW", 37, 1},
    {"TP_MAXPKTD", 38, 1},     {"TP_MINRAMPW", 39, 1},   {"TP_MINSTOCK", 40, 1},   {"TP_PECKPLUNGE", 41, 1},
    {"TP_TOTALDEPTH", 42, 1},  {"TP_EXTRAD", 43, 1},     {"TP_DZBLOCK", 45, 1},    {"TP_ZBLOCK", 44, 4},
    {"TP_STKTRIM", 46, 4},     {"TP_MANGLE", 47, 2},     {"TP_MAXSLOPE", 48, 2},   {"TP_SLOPELIMIT", 49, 2},
    {"TP_MINX", 50, 1},        {"TP_MINY", 51, 1},       {"TP_MAXX", 52, 1},       {"TP_MAXY", 53, 1},
    {"TP_ZPLANE", 54, 1},      {"TP_ZSTOP", 55, 4},      {"TP_VIEWNAME", 56, 4},   {"TP_BCRV", 57, 4},
    {"TP_BSTOP", 58, 4},       {"TP_CSIDE", 59, 4},      {"TP_MDIR", 60, 4},       {"TP_MPAT", 61, 4},
    {"TP_MORDER", 62, 4},      {"TP_ISTARTPT", 63, 3},   {"TP_CSTARTPT", 64, 4},   {"TP_BLOCK", 65, 4},
    {"TP_DRIVEDIR", 66, 4},    {"TP_ENTRYPTS", 67, 5},   {"TP_ZSTEPTYPE", 68, 4},  {"TP_DZSTEP", 69, 1},
    {"TP_VARZSTEPS", 70, 6},   {"TP_DRVCRV", 71, 4},     {"TP_MCRV", 72, 4},       {"TP_REMTYPE", 73, 4},
    {"TP_LITYPE", 74, 4},      {"TP_LIRAD", 75, 1},      {"TP_LIRAMP", 76, 2},     {"TP_STEPVAR", 77, 4},
    {"TP_STEPTYPE", 78, 4},    {"TP_STKTYPE", 79, 4},    {"TP_STKTHK", 80, 1},
};
// One row for each id from 2 to 80. The reset function also uses this size to find where the
// run-time rows begin.
static_assert(std::size(kBuiltIn) == 79);

using RealField = UNIT_VALUE& (*)(TOOLPATH_RECORD&);
using IntField = int& (*)(TOOLPATH_RECORD&);
using EnumText = const char* (*)(int, int);

// The accessor returns a reference, so one entry serves both reading and writing.
struct RealRow {
    int id;
    RealField field;
};
constexpr RealRow kReals[] = {
    {19, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.frrapid; }},
    {20, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.frapproach; }},
    {21, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.frcut; }},
    {22, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.spindle; }},
    {28, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.tol; }},
    {29, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.stock; }},
    {30, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.approach; }},
    {31, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.retract; }},
    {32, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.link; }},
    {33, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.step; }},
    {34, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.edge; }},
    {35, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.maxcut; }},
    {36, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.maxpktw; }},
    {37, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.minpktw; }},
    {38, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.maxpktd; }},
    {39, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.minrampw; }},
    {40, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.minstock; }},
    {42, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.totaldepth; }},
    {43, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.extrad; }},
    {45, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.dzblock; }},
    {47, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.mangle; }},
    {48, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.maxslope; }},
    {49, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.slopelimit; }},
    {69, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.zstep.step; }},
    {75, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.leadin.radius; }},
    {76, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.leadin.angle; }},
    {80, [](TOOLPATH_RECORD& r) -> UNIT_VALUE& { return r.stock_model.thickness; }},
};

// Reading and writing are not symmetrical: a read returns the short text for the field's number,
// while a write expects the number itself in decimal text.
struct EnumRow {
    int id;
    IntField field;
    EnumText text;
};
constexpr EnumRow kEnums[] = {
    {44, [](TOOLPATH_RECORD& r) -> int& { return r.zblock; }, zmovement_text},
    {46, [](TOOLPATH_RECORD& r) -> int& { return r.stktrim; }, tvk_bool_text},
    {55, [](TOOLPATH_RECORD& r) -> int& { return r.frame_set.z_stop; }, zms_type_text},
    {58, [](TOOLPATH_RECORD& r) -> int& { return r.frame_set.boundary_stop; }, bndstop_text},
    {59, [](TOOLPATH_RECORD& r) -> int& { return r.cside; }, cutside_text},
    {60, [](TOOLPATH_RECORD& r) -> int& { return r.mdir; }, mdirection_text},
    {61, [](TOOLPATH_RECORD& r) -> int& { return r.mpat; }, mpattern_text},
    {62, [](TOOLPATH_RECORD& r) -> int& { return r.morder; }, morder_text},
    {64, [](TOOLPATH_RECORD& r) -> int& { return r.startpt; }, startpoint_text},
    {66, [](TOOLPATH_RECORD& r) -> int& { return r.drivedir; }, drivedirection_text},
    {68, [](TOOLPATH_RECORD& r) -> int& { return r.zstep.type; }, dztype_text},
    {73, [](TOOLPATH_RECORD& r) -> int& { return r.remtype; }, remachinetype_text},
    {74, [](TOOLPATH_RECORD& r) -> int& { return r.leadin.type; }, leadintype_text},
    {77, [](TOOLPATH_RECORD& r) -> int& { return r.stepvar; }, stepvar_text},
    {78, [](TOOLPATH_RECORD& r) -> int& { return r.steptype; }, steptype_text},
    {79, [](TOOLPATH_RECORD& r) -> int& { return r.stock_model.type; }, stockflag_text},
};

// The table: rows up to and including the end row.
std::vector<TP_VAR>& table() {
    static std::vector<TP_VAR> rows = [] {
        std::vector<TP_VAR> initial;
        initial.reserve(kTpVarRows + 1);  // rows never move: callers keep the row pointers
        for (const auto& b : kBuiltIn) initial.push_back({b.name, b.id, TPV_RECORD, b.type, 1, false, 0, 0, {}});
        // This row stays in the table, so there is a row before the end marker from which the
        // first run-time id can be counted.
        initial.push_back({"<user-start>", kUserStartId, TPV_USER, 4, 0, false, 0, 0, {}});
        initial.push_back({"", kEndId, TPV_END, kEndType, 0, false, 0, 0, {}});
        return initial;
    }();
    return rows;
}

// Set once "UNIT" has been defined by the first tp_var_value; it must go back to false when the
// run-time rows are erased.
bool unit_defined = false;

// Holds a single toolpath and owns it. Loading another one or dropping the cache destroys the
// record, and pointers to it given out earlier become invalid.
struct CachedRecord {
    std::string directory;
    int number = 0;
    struct timespec stamp {};  // modification time of the parameter file read
    off_t size = -1;
    std::unique_ptr<TOOLPATH_RECORD> record;
};
CachedRecord cache;
// Asked before the cache and the disk. When it is empty or answers null, the search goes on to the
// file.
TOOLPATH_PROVIDER provider;

// An exact, case-sensitive search. It stops at the end row, so an empty name does not match that
// row's empty text.
TP_VAR* find_row(const char* name) {
    if (!name) return nullptr;
    for (auto& row : table()) {
        if (row.source == TPV_END) break;
        if (row.name == name) return &row;
    }
    return nullptr;
}

// The value stored in a user row; false for a type it cannot hold.
bool store(TP_VAR& row, const gen_value& value) {
    // Only single values of types 1 to 4 can be kept in a row; the row is left as it was for other
    // types.
    if (value.type < 1 || value.type > 4) {
        std::fprintf(stderr, "Internal error setting [%s] to type %d\n", row.name.c_str(), value.type);
        return false;
    }
    // The row takes the type of the new value, so a variable can change type when it is set again.
    // The other fields are cleared so that nothing of the old value remains.
    row.type = value.type;
    row.has_data = true;
    row.text.clear();
    row.real = 0;
    row.integer = 0;
    if (value.type == 4) row.text = value.texts.empty() ? std::string() : value.texts[0];
    else if (value.type == 3) row.integer = value.ints.empty() ? 0 : value.ints[0];
    else row.real = value.reals.empty() ? 0.0f : value.reals[0];
    return true;
}

// This and the two helpers below set the count and the value but not the type, which the caller
// has to set.
void one_real(gen_value& v, float x) {
    v.count = 1;
    v.reals = {x};
}
void one_int(gen_value& v, int x) {
    v.count = 1;
    v.ints = {x};
}
void one_text(gen_value& v, std::string text) {
    v.count = 1;
    v.texts = {std::move(text)};
}

// Gives the body radius, followed by the corner radius only if it differs. Body 10 and corner 2
// give 10, 2, or 20, 2 when doubled; body 5 and corner 5 give just 5 or 10. The corner is not
// doubled.
void radii(gen_value& v, const CUTTER_RADII& c, bool doubled) {
    v.reals = {doubled ? 2 * c.body.Float() : c.body.Float()};
    if (c.corner.Float() != c.body.Float()) v.reals.push_back(c.corner.Float());
    v.count = static_cast<int>(v.reals.size());
}

// This and the next two stand in 0 or an empty text when the value holds no element.
float real_in(const gen_value& v) { return v.reals.empty() ? 0.0f : v.reals[0]; }
int int_in(const gen_value& v) { return v.ints.empty() ? 0 : v.ints[0]; }
const std::string& text_in(const gen_value& v) {
    static const std::string none;
    return v.texts.empty() ? none : v.texts[0];
}

// Reads (set false) or writes (set true) the row's variable of the record; 0, or -42 when a text
// does not fit its field.
int access(TOOLPATH_RECORD* r, int number, const TP_VAR& row, gen_value& v, bool set) {
    // Read at each call, so a change takes effect at once. It affects only the dimension lists,
    // ids 8 and 16.
    const char* userad = Wgetenv("TVKUSERAD");
    const bool diameter = userad && std::strcmp(userad, "diameter") == 0;
    if (row.source == TPV_USER && row.has_data) {
        // A write to a run-time row through here is accepted without effect; tp_var_set is the way
        // to change it.
        if (set) return 0;
        if (row.type == 2) one_real(v, row.real);
        else if (row.type == 3) one_int(v, row.integer);
        else if (row.type == 4) one_text(v, row.text);
        else {
            v.type = 4;
            one_text(v, "Whoops!!");
        }
        return 0;
    }
    auto unknown = [&] {
        if (set) return 0;
        char text[128];
        std::snprintf(text, sizeof text, "??%s(%s)??", row.name.c_str(), tp_var_type_name(row.type));
        v.type = 4;
        one_text(v, text);
        return 0;
    };
    if (row.source != TPV_RECORD || !r) return unknown();
    // The two field tables are searched first; the switch below handles the ids that need more
    // than a plain field.
    for (const auto& real : kReals) {
        if (real.id != row.id) continue;
        if (set) real.field(*r) = real_in(v);
        else one_real(v, real.field(*r).Float());
        return 0;
    }
    for (const auto& e : kEnums) {
        if (e.id != row.id) continue;
        // atoi gives 0 for text that does not begin with a number, so a name such as a read
        // returns is not translated back.
        if (set) e.field(*r) = std::atoi(text_in(v).c_str());
        else one_text(v, e.text(ENUM_SHORT, e.field(*r)));
        return 0;
    }
    auto text = [&](std::string& field, std::size_t limit) {
        if (!set) {
            one_text(v, field);
            return 0;
        }
        // A text that is too long is refused whole and the field keeps its old content.
        if (text_in(v).size() > limit) return -42;
        field = text_in(v);
        return 0;
    };
    auto holder = [&](TP_TEXT_HOLDER& field) {
        if (!set) {
            one_text(v, field.Text());
            return 0;
        }
        return field.Set(text_in(v));
    };
    // Addresses one flag of autoflags: a read gives 0 or 1, and a write leaves the other flags
    // alone.
    auto bit = [&](int mask) {
        if (!set) one_int(v, (r->autoflags & mask) ? 1 : 0);
        else if (int_in(v) != 0) r->autoflags |= mask;
        else r->autoflags &= ~mask;
        return 0;
    };
    auto limit = [&](float& field) {
        if (set) field = real_in(v);
        else one_real(v, field);
        return 0;
    };
    // The second argument picks the view of the cutter: body radius, corner radius, radii list,
    // dimension list, diameter or shape text. The two lists and the shape are derived, so writing
    // them changes nothing and still returns 0.
    auto cutter = [&](CUTTER_RADII& c, int which) {
        switch (which) {
        case 0: if (set) c.body = real_in(v); else one_real(v, c.body.Float()); break;
        case 1: if (set) c.corner = real_in(v); else one_real(v, c.corner.Float()); break;
        case 2: if (!set) radii(v, c, false); break;
        case 3: if (!set) radii(v, c, diameter); break;
        // The record keeps the radius: writing 12 stores 6, and reading gives 12 again.
        case 4: if (set) c.body = real_in(v) / 2; else one_real(v, 2 * c.body.Float()); break;
        case 5: if (!set) one_text(v, cuttype_text(ENUM_SHORT, c.Shape())); break;
        }
        return 0;
    };
    switch (row.id) {
    // The number comes from the caller's argument rather than the record, so it cannot be set
    // here.
    case 2: if (!set) one_int(v, number); return 0;
    case 3: return text(r->comment, kTpTextMax);
    case 4:
        if (set) r->type = std::atoi(text_in(v).c_str());
        else one_text(v, tptype_text(ENUM_SHORT, r->type));
        return 0;
    // The ids run in the order of the views, so id 5 is view 0 and id 9 is view 4. Id 10
    // interrupts the run, which is why the shape, id 11, is passed separately. For the reference
    // cutter, ids 13 to 18 map straight to 0 to 5.
    case 5: case 6: case 7: case 8: case 9: return cutter(r->cutter, row.id - 5);
    case 11: return cutter(r->cutter, 5);
    case 10: return text(r->cdesc, kTpCdescMax);
    case 12: if (set) r->cppnum = int_in(v); else one_int(v, r->cppnum); return 0;
    case 13: case 14: case 15: case 16: case 17: case 18: return cutter(r->ref_cutter, row.id - 13);
    // The whole flag word; ids 24 to 27 reach single flags in it.
    case 23: if (set) r->autoflags = int_in(v); else one_int(v, r->autoflags); return 0;
    case 24: return bit(TP_AUTOSTEPOVER);
    case 25: return bit(TP_AUTOPKTW);
    case 26: return bit(TP_AUTORAMPW);
    case 27: return bit(TP_AUTOZSTEP);
    case 50: return limit(r->frame_set.xmin);
    case 51: return limit(r->frame_set.ymin);
    case 52: return limit(r->frame_set.xmax);
    case 53: return limit(r->frame_set.ymax);
    case 54: return limit(r->frame_set.z1);
    case 56:
        if (!set) {
            one_text(v, r->frame_set.ViewName());
            return 0;
        }
        return r->frame_set.SetViewName(text_in(v));
    case 57: return holder(r->frame_set.boundary);
    case 63: if (set) r->startpt = int_in(v); else one_int(v, r->startpt); return 0;
    case 67:
        if (set) return 0;
        for (int i = 0; i < r->entry_points.Count(); ++i) {
            const COORD_VALUE& p = r->entry_points[i];
            // Three reals are appended for each point while the count is in points: two points
            // give a count of 2 and six reals. The caller must pass a cleared value, as
            // tp_var_value does.
            v.reals.insert(v.reals.end(), {p.x.Float(), p.y.Float(), p.z.Float()});
        }
        v.count = r->entry_points.Count();
        return 0;
    case 70:
        // The levels are read-only here and use the layout of the entry points: top, bottom and
        // step for each range, with the count in ranges.
        if (set) return 0;
        for (int i = 0; i < r->zstep.levels.Count(); ++i) {
            const Z_RANGE& z = r->zstep.levels[i];
            v.reals.insert(v.reals.end(), {z.top.Float(), z.bottom.Float(), z.step.Float()});
        }
        v.count = r->zstep.levels.Count();
        return 0;
    // Both names lead to the same field, so setting one changes what the other returns.
    case 71: case 72: return holder(r->drive_curve);
    default: return unknown();
    }
}

// False when the file cannot be examined; the two outputs are then left unchanged.
bool par_stamp(const std::string& path, struct timespec& stamp, off_t& size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    stamp = st.st_mtim;
    size = st.st_size;
    return true;
}

}  // namespace

const char* tp_var_type_name(int type) {
    static constexpr const char* kNames[] = {"dist", "real", "int", "char", "coord", "step", "vector"};
    if (type >= 1 && type <= 7) return kNames[type - 1];
    if (type >= 8 && type <= 12) return "loop";
    if (type == 13) return "ppercage";
    if (type == 14) return "surface";
    if (type == 15) return "2_int";
    return "unknown";
}

// The pointer leads into the shared table and stays good until the reset function erases the
// run-time rows.
const TP_VAR* tp_var_find(const char* name) { return find_row(name); }

int tp_var_type(const char* name) {
    const TP_VAR* row = find_row(name);
    return row ? row->type : 0;
}

int tp_var_source(const char* name) {
    const TP_VAR* row = find_row(name);
    return row ? row->source : 0;
}

// Indices go by table position, not by id. The end row has an empty name, so a walk from 0 meets
// "" after the last variable while the table is not full, and null beyond it.
const char* tp_var_name(int index) {
    if (index < 0 || index >= kTpVarRows || index >= static_cast<int>(table().size())) return nullptr;
    return table()[static_cast<std::size_t>(index)].name.c_str();
}

// A name that already exists, built-in or not, is returned with its old value and the new one is
// ignored; tp_var_set is what overwrites. Null means a null name or a full table.
const TP_VAR* tp_var_define(const char* name, const gen_value& value) {
    if (!name) return nullptr;
    if (const TP_VAR* row = find_row(name)) return row;
    auto& rows = table();
    if (rows.size() - 1 >= static_cast<std::size_t>(kTpVarRows)) return nullptr;  // the end row at 200
    TP_VAR row;
    row.name = name;
    // Counts on from the row before the end marker: 1000 for the marker row gives 1001, then 1002
    // and so on.
    row.id = rows[rows.size() - 2].id + 1;
    row.source = TPV_USER;
    store(row, value);
    // Goes in just before the end row, so only that row moves. The reserved capacity keeps the
    // pointers to the other rows good.
    rows.insert(rows.end() - 1, std::move(row));
    return &rows[rows.size() - 2];
}

const TP_VAR* tp_var_define_text(const char* name, const char* text) {
    gen_value v;
    v.type = 4;
    one_text(v, text ? text : "");
    return tp_var_define(name, v);
}

const TP_VAR* tp_var_define_real(const char* name, float value) {
    gen_value v;
    v.type = 2;
    one_real(v, value);
    return tp_var_define(name, v);
}

const TP_VAR* tp_var_define_int(const char* name, int value) {
    gen_value v;
    v.type = 3;
    one_int(v, value);
    return tp_var_define(name, v);
}

// Returns 0 when the value was handed to an existing row or a new one, 1 for a read-only row, and
// 2 when no row could be made because the name is null or the table is full.
int tp_var_set(const char* name, const gen_value& value) {
    TP_VAR* row = find_row(name);
    if (!row) {
        if (!tp_var_define(name, value)) return 2;
        return 0;
    }
    if (row->read_only) return 1;
    store(*row, value);
    return 0;
}

// Hands back the previous provider so that the caller can put it back afterwards.
TOOLPATH_PROVIDER set_toolpath_provider(TOOLPATH_PROVIDER next) {
    TOOLPATH_PROVIDER previous = std::move(provider);
    provider = std::move(next);
    return previous;
}

void tp_vars_drop_cache() { cache = CachedRecord(); }

// Returns a record that the caller does not own. One from the cache lasts until another toolpath
// is loaded, its file changes and it is asked for again, or the cache is dropped. Null means that
// there is no parameter file or that loading failed.
TOOLPATH_RECORD* get_toolpath_for_vars(const char* directory, int number) {
    const std::string dir = directory ? directory : "";
    if (provider)
        if (TOOLPATH_RECORD* own = provider(dir.c_str(), number)) return own;
    // Keyed on the work zone, the number and the parameter file on disk, so that another work
    // zone's toolpath of the same number or a file saved since is never answered from memory.
    const std::string par = toolpath_file_name(number, ".par", dir.c_str());
    struct timespec stamp {};
    off_t size = -1;
    if (!par_stamp(par, stamp, size)) return nullptr;
    if (cache.record && cache.directory == dir && cache.number == number && cache.size == size &&
        cache.stamp.tv_sec == stamp.tv_sec && cache.stamp.tv_nsec == stamp.tv_nsec)
        return cache.record.get();
    // Dropped before loading, so a failed load leaves an empty cache and not the record of an
    // older file.
    tp_vars_drop_cache();
    auto record = std::make_unique<TOOLPATH_RECORD>();
    if (record->LoadMachiningFiles(number, dir.c_str(), nullptr, nullptr) != 0) return nullptr;
    cache.directory = dir;
    cache.number = number;
    // This is the stamp taken before loading. If the file was rewritten during the load, the next
    // call sees a different stamp and reads it again.
    cache.stamp = stamp;
    cache.size = size;
    cache.record = std::move(record);
    return cache.record.get();
}

// An unknown name or an unreadable toolpath leaves the output cleared, with no error code.
void tp_var_value(const char* name, const char* directory, int number, gen_value& out) {
    if (!unit_defined) {
        unit_defined = true;
        // Does not replace a "UNIT" that was already defined, since defining an existing name
        // keeps its value.
        tp_var_define_text("UNIT", "mm");
    }
    out.Clear();
    const TP_VAR* row = find_row(name);
    if (!row) return;
    TOOLPATH_RECORD* record = nullptr;
    // Only built-in names need a toolpath; run-time names can be read without one.
    if (row->source == TPV_RECORD) {
        record = get_toolpath_for_vars(directory, number);
        if (!record) return;  // a toolpath that cannot be read has no values
    }
    // Set before the call because access() changes it to 4 when it answers with a placeholder
    // text.
    out.type = row->type;
    access(record, number, *row, out, false);
}

// Writes the value into the given record, contrary to its name. Returns 1 for an unknown name, 2
// for a missing or empty value, 3 for a wrong type, and otherwise the result of access(), such as
// -42 for a text that does not fit. The 0 of a derived or read-only variable does not mean that
// something changed.
int get_tp_variable(TOOLPATH_RECORD& record, const char* name, const gen_value* value) {
    const TP_VAR* row = find_row(name);
    if (!row) return 1;
    if (!value || value->count < 1) return 2;
    // The types must be equal, not merely compatible: a "real" value for a "dist" variable is
    // refused.
    if (value->type != row->type) return 3;
    gen_value copy = *value;
    return access(&record, 0, *row, copy, true);
}

// The listed types have a fixed answer. The others follow mdir: 1 gives "X", and another number
// gives "Y".
void tp_dims_value(const char* directory, int number, gen_value& out) {
    out.Clear();
    TOOLPATH_RECORD* r = get_toolpath_for_vars(directory, number);
    if (!r) return;
    out.type = 4;
    switch (r->type) {
    case 304: case 305: case 505: case 601: case 710: case 720: case 730: case 750: case 760: case 770:
        one_text(out, "3D");
        break;
    case 506: case 602: one_text(out, "XY"); break;
    default: one_text(out, r->mdir == 1 ? "X" : "Y"); break;
    }
}

int value_text_to_frame(const VIEW_TRANSFORM& view) {
    // Two 4 by 4 matrices side by side, the second starting at element 16, because they are handed
    // on as one block.
    float both[32];
    view.GetMatrices(both, both + 16);
    tvk::frame_set_matrices(3, both);
    // The frame matrix is fetched only after the new matrices are set, as the result depends on
    // them. The function also leaves those matrices set for later code.
    TRANSFORM machine;
    tvk::frame_matrix_direct(2, machine.Matrix());
    return machine.ToolAxisKind() != 5 ? 1 : 0;
}

void tp_var_dump() {
    for (const auto& row : table()) {
        if (row.source == TPV_END) break;
        std::string text = "<null>";
        const void* data = nullptr;
        // Rows without stored data, such as the built-in ones whose values live in a record, are
        // printed as <null>.
        if (row.has_data) {
            char buffer[64];
            if (row.type == 3) std::snprintf(buffer, sizeof buffer, "%d", row.integer), data = &row.integer;
            else if (row.type == 1 || row.type == 2)
                std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(row.real)), data = &row.real;
            else std::snprintf(buffer, sizeof buffer, "??");
            // Texts bypass the 64-byte buffer, so long ones are printed whole.
            text = row.type == 4 ? row.text : buffer;
            if (row.type == 4) data = row.text.c_str();
        }
        // The address is cut to the width of unsigned to match %x; it serves only to tell rows
        // apart in the output.
        std::printf("[%-14s]=%4d type=%-5s, src=%d, ro=%d, data=%x [%s]\n", row.name.c_str(), row.id,
                    tp_var_type_name(row.type), row.source, row.read_only,
                    static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(data)), text.c_str());
    }
}

void reset_tp_vars_for_tests() {
    auto& rows = table();
    // Keeps the built-in rows, the marker row after them and the end row. Pointers to run-time
    // rows are invalid afterwards.
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(std::size(kBuiltIn)) + 1, rows.end() - 1);
    // Without this, "UNIT" would stay missing after its row was erased.
    unit_defined = false;
    tp_vars_drop_cache();
    provider = nullptr;
}

namespace {
// Registers the reset during static initialisation, so a general reset of module state includes
// this table and cache.
const bool state_registered =
    tvk::register_module_state("model/tpvars", reset_tp_vars_for_tests, tvk::ResetOrder::program);
}  // namespace
