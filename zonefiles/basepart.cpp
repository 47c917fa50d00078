// Base-part files, typed direct-access record files of $TVKZONE in the machine's byte order:
//
//   OFFSET  SIZE  DESCRIPTION (every file)
//   0       160   record-file header: "TRVK", -1, end offset, first-record offset 166, record
//                 count, 0, empty title, bytes 152 and 153 = 1, 154 = 0 (direct), 155 = 1 (typed)
//   160     6     record format and its NUL: "012R " (basepart.bas), "003R " (basevisu, baseusib,
//                 baseusis, baseface), "006R " (basedim)
//   166     128   record 0, unused (zeros)
//   294     S     record 1; record n at 294 + S (n - 1), S = 48, 12 or 24
//   Records skipped by a writer hold the empty record (every real 0x7F7FFFFF).
//
// basepart.bas, twelve reals per record (integers stored as reals):
//   record 1      header: v1 last record number (9 when empty), v2 and v3 the number of entities of
//                 kind 1 and 2, v8, v9, v11 the last record of basevisu, baseusib, baseface,
//                 v10 + v12 the last record of baseusis in the pair form
//   records 2-9   reserved, zero
//   record n>=10  entity n: v1 kind (1 or 2), v3 state (1 active, 2 void box, 3 set by file),
//                 v4, v5 (part-geometry file number * 1000 + ...), v6, v7 a real, v8, v9, v11 the
//                 first record of its data in basevisu, baseusib, baseface (0: none), v10 + v12 the
//                 first record in baseusis in the pair form
//   Pair form of n: (n, 0) when n < 5,000,000, else (-(n div 1000), n mod 1000).
//
// basevisu, baseusib, baseusis, baseface.bas, three reals per record:
//   record 1 is the marker (99998, 99998, 99998); each entity's run goes from its first record to
//   the next marker. basevisu: points, a record with x or z >= 90000 is a separator. baseface: faces,
//   each a header record (type t, 0, 0); t = 1: a record (nu, nv, 0) and nu * nv points; other t:
//   chains, each a record (count c, 0, 0) and c points, ended by a count of 0.
//
// basedim.bas, six reals per record: record n is entity n's box xmin, xmax, ymin, ymax, zmin, zmax;
//   a first value of magnitude above 90000 means no box.
//
// A walk over damaged data stops at the first record it cannot read, and leaves out of its box a
// point that is not a finite coordinate below 99990; base_box_fault names the first of either.
#include "zonefiles/basepart.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <span>
#include <string>

#include "foundation/byteorder.h"
#include "foundation/expand.h"
#include "foundation/modstate.h"
#include "foundation/openmode.h"
#include "foundation/recfile.h"
#include "foundation/recitem.h"
#include "foundation/tvkerr.h"
#include "zonefiles/axes.h"

namespace tvk {

namespace {

constexpr float kMarker = 99998.0f;
constexpr int kFirstEntity = 10;
constexpr float kCoordinateRange = 99990.0f;  // a part's coordinates lie below this in size

// The byte table above as checked constants. Every value is a 4-byte real.
constexpr std::size_t kReal = sizeof(float);
static_assert(kReal == 4);

// Every file: the record-file header and format, the unused record 0, then record 1.
constexpr Field kFileHeader{0, 160}, kFileFormat{160, 6}, kRecordZero{166, 128};
constexpr std::size_t kFirstRecord = 294;
static_assert(tiles({kFileHeader, kFileFormat, kRecordZero}, kFirstRecord));

// basepart.bas, record 1 (the header) and records n >= 10 (the entities). The links to the data
// files (v8 to v12) have the same place in both.
constexpr Field kHeadLast{0, 4}, kHeadCount1{4, 4}, kHeadCount2{8, 4}, kHeadSpare{12, 16};
constexpr Field kEntKind{0, 4}, kEntV2{4, 4}, kEntState{8, 4}, kEntV4{12, 4}, kEntV5{16, 4},
    kEntV6{20, 4}, kEntV7{24, 4};
constexpr Field kLinkVisu{28, 4}, kLinkUsib{32, 4}, kLinkUsisHigh{36, 4}, kLinkFace{40, 4},
    kLinkUsisLow{44, 4};
constexpr int kPartValues = 12;
static_assert(tiles({kHeadLast, kHeadCount1, kHeadCount2, kHeadSpare, kLinkVisu, kLinkUsib, kLinkUsisHigh,
                     kLinkFace, kLinkUsisLow},
                    kPartValues * kReal));
static_assert(tiles({kEntKind, kEntV2, kEntState, kEntV4, kEntV5, kEntV6, kEntV7, kLinkVisu, kLinkUsib,
                     kLinkUsisHigh, kLinkFace, kLinkUsisLow},
                    kPartValues * kReal));

// basevisu, baseusib, baseusis, baseface: a point or a run's control values; basedim: a box.
constexpr Field kX{0, 4}, kY{4, 4}, kZ{8, 4};
constexpr int kDataValues = 3;
static_assert(tiles({kX, kY, kZ}, kDataValues * kReal));
constexpr Field kXMin{0, 4}, kXMax{4, 4}, kYMin{8, 4}, kYMax{12, 4}, kZMin{16, 4}, kZMax{20, 4};
constexpr int kDimValues = 6;
static_assert(tiles({kXMin, kXMax, kYMin, kYMax, kZMin, kZMax}, kDimValues * kReal));

// Where a field's real sits in a record read as an array of reals.
constexpr int at(Field f) { return static_cast<int>(f.offset / kReal); }

// ---- the record files underneath ----------------------------------------------------------------

// One file of the base as this module keeps it open.
struct BaseFile {
    const char* name;     // file name in the work zone
    const char* format;   // record format
    int values;           // reals per record
    int unit = 0;         // record-file handle
    bool open = false;    // open flag
    OpenMode opened_mode{};  // the mode it was opened in
    int last = 0;         // last record number in use (basepart) or written (data files)
    int stated = 0;       // data files read: the last record number basepart.bas gives them
};

// $TVKZONE/<name> expanded; empty when the expansion fails.
std::string zone_path(const char* name) {
    std::string path = std::string("$TVKZONE/") + name;
    const int code = expand_text(path, 384, true);
    return code == kOk ? path : std::string();
}

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

int rf_open(BaseFile& f, const std::string& path, OpenMode mode) {
    int unit = 0, status = kOk;
    fb_open_direct(unit, path, mode_value(mode), f.format, status);
    if (status != kOk) return status;
    f.unit = unit;
    f.open = true;
    f.opened_mode = mode == OpenMode::read ? OpenMode::read : OpenMode::update;
    return kOk;
}

int rf_read(BaseFile& f, int n, float* values) {
    if (!f.open) return kNotOpen;
    int status = kOk;
    fb_read_record_at_f(f.unit, n, status);
    if (status == kOk) fb_get_reals_f(std::span<float>(values, static_cast<std::size_t>(f.values)));
    return status;
}

// Writes record n at once, so that a failure is reported by the call that caused it.
int rf_write(BaseFile& f, int n, const float* values) {
    if (!f.open) return kNotOpen;
    int status = kOk, count = 0;
    fb_write_record_at_f(f.unit, n, status);
    if (status == kOk) fb_put_reals_f(std::span<const float>(values, static_cast<std::size_t>(f.values)));
    if (status == kOk) fb_count_records_f(f.unit, count, status);
    return status;
}

int rf_count(BaseFile& f, int& count) {
    int status = kOk;
    count = 0;
    if (f.open) fb_count_records_f(f.unit, count, status);
    return status;
}

int rf_close(BaseFile& f) {
    if (!f.open) return kOk;
    int status = kOk;
    fb_close_f(f.unit, status);
    // A close that could not write its pending record leaves the file open: the second one lets go.
    if (status != kOk) {
        int again = kOk;
        fb_close_f(f.unit, again);
    }
    f.open = false;
    f.unit = 0;
    return status;
}

// ---- module state -------------------------------------------------------------------------------

// The open mode for the next openings (read or update), the files and the box of the walks.
struct State {
    OpenMode mode = OpenMode::read;  // switched to update by the writing operations and kept
    BaseFile part{"basepart.bas", "12R ", kPartValues};
    int count1 = 0;  // entities of kind 1
    int count2 = 0;  // entities of kind 2
    BaseFile data[5] = {{"basevisu.bas", "3R", kDataValues},
                        {"baseusib.bas", "3R", kDataValues},
                        {"baseusis.bas", "3R", kDataValues},
                        {"baseface.bas", "3R", kDataValues},
                        {"basedim.bas", "6R", kDimValues}};
    float box[6] = {9999999, -9999999, 9999999, -9999999, 9999999, -9999999};  // of the walks
    std::string box_fault;  // the first point of the last walk that is no coordinate: "<file>, record <n>"
};
State g;

bool is_data_kind(int kind) { return kind >= kBaseVisu && kind <= kBaseFace; }
BaseFile& data_file(int kind) { return g.data[kind - kBaseVisu]; }

// Integers stored as reals: the nearest one (halves away from zero), or the integer part. A value
// no integer can hold (the empty record's marker) reads as 0.
bool fits_int(float v) { return std::fabs(v) < 2.0e9f; }
int nearest(float v) { return fits_int(v) ? static_cast<int>(std::lround(v)) : 0; }
int whole(float v) { return fits_int(v) ? static_cast<int>(v) : 0; }

void pair_of(int n, float& a, float& b) {
    if (n < 5000000) {
        a = static_cast<float>(n);
        b = 0.0f;
    } else {
        a = static_cast<float>(-(n / 1000));
        b = static_cast<float>(n % 1000);
    }
}

// Index of the header or entity value that holds the first or last record of a data kind (for usis
// the first of its pair).
int record_value_index(int kind) {
    switch (kind) {
        case kBaseVisu: return at(kLinkVisu);
        case kBaseUsib: return at(kLinkUsib);
        case kBaseFace: return at(kLinkFace);
        default: return at(kLinkUsisHigh);
    }
}

// The usis link of a header or entity record, in its pair form.
void set_usis_link(float* v, int n) { pair_of(n, v[at(kLinkUsisHigh)], v[at(kLinkUsisLow)]); }
int usis_link(const float* v) { return base_entity_code(v[at(kLinkUsisHigh)], v[at(kLinkUsisLow)]); }

// Opens basepart.bas when needed: 0, 1 when it is missing in read mode, or a failure code. A writer
// that finds it open for reading reopens it for update.
int ensure_part(bool write) {
    BaseFile& f = g.part;
    if (write) g.mode = OpenMode::update;
    if (f.open && !(write && f.opened_mode == OpenMode::read)) return kOk;
    if (f.open) rf_close(f);
    const std::string path = zone_path(f.name);
    if (path.empty()) return kInvalidFilename;
    float v[kPartValues] = {};
    int count = 0;
    const bool existed = exists(path);
    if (existed) {
        int st = rf_open(f, path, g.mode);
        if (st != kOk) return st;
        st = rf_count(f, count);
        if (st == kOk && count > 0) st = rf_read(f, 1, v);
        if (st != kOk) {
            rf_close(f);
            return st;
        }
        f.last = nearest(v[at(kHeadLast)]);
        // A header that claims more records than the file holds is held to the file.
        if (f.last > count) f.last = count;
    }
    if (!existed || count == 0) {
        if (!existed && g.mode == OpenMode::read) return 1;
        if (g.mode != OpenMode::read) {
            if (!f.open) {
                const int st = rf_open(f, path, OpenMode::create);
                if (st != kOk) return st;
            }
            // A new base: records 1 to 9 zero, then the header's last record number.
            const float zero[kPartValues] = {};
            for (int n = 1; n <= 9; ++n) {
                const int st = rf_write(f, n, zero);
                if (st != kOk) return st;
            }
            const float header[kPartValues] = {9};  // the last record number
            const int st = rf_write(f, 1, header);
            if (st != kOk) return st;
            f.last = 9;
        }
    }
    g.count1 = g.count2 = 0;
    for (int n = kFirstEntity; n <= f.last; ++n) {
        if (rf_read(f, n, v) != kOk) break;
        const int kind = nearest(v[at(kEntKind)]);
        g.count1 += kind == 1;
        g.count2 += kind == 2;
    }
    return kOk;
}

int read_part(int n, float* v) {
    int st = ensure_part(false);
    if (st != kOk) return st;
    if (n < 1 || n > g.part.last) return 1;
    return rf_read(g.part, n, v);
}

int write_part(int n, const float* v) {
    int st = ensure_part(true);
    if (st != kOk) return st;
    if (n < 1 || n > g.part.last) return 1;
    return rf_write(g.part, n, v);
}

// Rewrites one value of a record (a writer: the base is opened for update).
int set_part_value(int n, int index, float value) {
    float v[kPartValues];
    int st = ensure_part(true);
    if (st == kOk) st = read_part(n, v);
    if (st != kOk) return st;
    v[index] = value;
    return write_part(n, v);
}

int set_part_pair(int n, int value) {
    float v[kPartValues];
    int st = ensure_part(true);
    if (st == kOk) st = read_part(n, v);
    if (st != kOk) return st;
    set_usis_link(v, value);
    return write_part(n, v);
}

int get_part_value(int n, int index, float& value) {
    float v[kPartValues];
    const int st = read_part(n, v);
    if (st == kOk) value = v[index];
    return st;
}

// The last record of a data kind as record 1 of basepart.bas gives it (0 when it cannot be read).
int header_last(int kind) {
    float v[kPartValues];
    if (read_part(1, v) != kOk) return 0;
    return kind == kBaseUsis ? usis_link(v) : whole(v[record_value_index(kind)]);
}

int save_last(int kind) {
    const int last = data_file(kind).last;
    return kind == kBaseUsis ? set_part_pair(1, last)
                             : set_part_value(1, record_value_index(kind), static_cast<float>(last));
}

int append_record(BaseFile& f, const float* v) {
    const int st = rf_write(f, f.last + 1, v);
    if (st == kOk) ++f.last;
    return st;
}

int append_marker(BaseFile& f) {
    const float marker[kDataValues] = {kMarker, kMarker, kMarker};
    return append_record(f, marker);
}

// Opens a data file when needed: 0, 1 when it is missing in read mode, or a failure code.
int ensure_data(int kind, bool write) {
    BaseFile& f = data_file(kind);
    if (write) g.mode = OpenMode::update;
    if (f.open && !(write && f.opened_mode == OpenMode::read)) return kOk;
    if (f.open) rf_close(f);
    const std::string path = zone_path(f.name);
    if (path.empty()) return kInvalidFilename;
    if (exists(path)) {
        int st = rf_open(f, path, g.mode);
        if (st != kOk) return st;
        if (!is_data_kind(kind)) return kOk;
        int count = 0;
        st = rf_count(f, count);
        if (st != kOk) return st;
        f.last = f.stated = header_last(kind);
        if (f.last > count) f.last = count;
        if (g.mode == OpenMode::read) return kOk;
        // A run left without its closing marker gets one.
        float v[kDataValues] = {};
        if (f.last < 1 || rf_read(f, f.last, v) != kOk || v[0] != kMarker) {
            st = append_marker(f);
            if (st == kOk) st = save_last(kind);
        }
        return st;
    }
    if (g.mode == OpenMode::read) return 1;
    int st = rf_open(f, path, OpenMode::create);
    if (st != kOk || !is_data_kind(kind)) return st;
    f.last = 0;
    st = append_marker(f);
    if (st == kOk) st = save_last(kind);
    return st;
}

void close_part_and_dim() {
    rf_close(data_file(kBaseDim));
    rf_close(g.part);
}

void widen(float* box, const float* by) {
    for (int k = 0; k < 3; ++k) {
        if (by[2 * k] < box[2 * k]) box[2 * k] = by[2 * k];
        if (by[2 * k + 1] > box[2 * k + 1]) box[2 * k + 1] = by[2 * k + 1];
    }
}

// A run that ends before its marker. The last entity's run may end with the file, whose closing
// marker is written only when it is opened for writing again; one that ends on a record that
// basepart.bas says the file holds, the file is cut short or damaged there.
void note_unread(const BaseFile& f, int n) {
    if (n <= f.stated && g.box_fault.empty())
        g.box_fault = std::string(f.name) + ", record " + std::to_string(n) + ": cannot be read";
}

// The point of record n of the file widens the box; one that is no finite coordinate below 99990
// is left out, and the first such is kept as the walk's fault.
void add_point(const float* p, Box6& box, const BaseFile& f, int n) {
    bool usable = true;
    for (int k = 0; k < 3; ++k) usable = usable && std::isfinite(p[k]) && std::fabs(p[k]) < kCoordinateRange;
    if (!usable) {
        if (g.box_fault.empty())
            g.box_fault = std::string(f.name) + ", record " + std::to_string(n) + ": not a finite coordinate below 99990";
        return;
    }
    float x, y, z;
    transform_point_by_frame_direct_f(p[0], p[1], p[2], x, y, z, 1);
    box_extend(x, y, z, box);
}

bool is_separator(const float* p) { return p[at(kX)] >= 90000.0f || p[at(kZ)] >= 90000.0f; }

// Display points of an entity: from its first record to the marker, separators skipped.
void walk_display(const float* entity, Box6& box) {
    const int first = whole(entity[at(kLinkVisu)]);
    if (first <= 0 || ensure_data(kBaseVisu, false) != kOk) return;
    BaseFile& f = data_file(kBaseVisu);
    float p[kDataValues];
    for (int n = first;; ++n) {
        if (rf_read(f, n, p) != kOk) {
            note_unread(f, n);
            return;
        }
        if (p[0] == kMarker) return;
        if (!is_separator(p)) add_point(p, box, f, n);
    }
}

// Face points of an entity: grids and chains until the marker.
void walk_faces(const float* entity, Box6& box) {
    int n = whole(entity[at(kLinkFace)]);
    if (n <= 0 || ensure_data(kBaseFace, false) != kOk) return;
    BaseFile& f = data_file(kBaseFace);
    float r[kDataValues];
    auto next = [&]() {
        if (rf_read(f, n++, r) == kOk) return true;
        note_unread(f, n - 1);
        return false;
    };
    // Reads count points; false when the file ends first.
    auto points = [&](long long count) {
        for (long long k = 0; k < count; ++k) {
            if (!next()) return false;
            if (!is_separator(r)) add_point(r, box, f, n - 1);
        }
        return true;
    };
    while (next() && r[0] != kMarker) {
        if (whole(r[0]) == 1) {
            if (!next()) return;
            const long long nu = whole(r[0]), nv = whole(r[1]);
            if (nu > 0 && nv > 0 && !points(nu * nv)) return;
        } else {
            for (;;) {
                if (!next() || r[0] == kMarker) return;
                const int count = whole(r[0]);
                if (count <= 0) break;
                if (!points(count)) return;
            }
        }
    }
}

void close_data_files() {
    for (BaseFile& f : g.data) rf_close(f);
}

int set_by_number(int number, int index, float value) {
    g.mode = OpenMode::update;
    int st = ensure_part(true);
    float v[kPartValues];
    for (int n = kFirstEntity; st == kOk && n <= g.part.last; ++n) {
        if (rf_read(g.part, n, v) != kOk) break;
        if (nearest(v[at(kEntV5)]) / 1000 != number) continue;
        v[index] = value;
        st = rf_write(g.part, n, v);
    }
    close_part_and_dim();
    return st;
}

}  // namespace

void base_set_open_mode(const int& mode) { g.mode = static_cast<OpenMode>(mode); }

void base_part_open(int& status) { status = ensure_part(false); }

void base_part_read_record(const int& n, float* values, int& status) { status = read_part(n, values); }

void base_part_write_record(const int& n, const float* values, int& status) {
    status = write_part(n, values);
}

void base_part_add_entity(const int& kind, int& number, int& status) {
    status = 1;
    if (kind != 1 && kind != 2) {
        std::printf("Unknown entity type\n");
        std::fflush(stdout);
        return;
    }
    int st = ensure_part(true);
    if (st != kOk) {
        status = st;
        return;
    }
    float v[kPartValues] = {static_cast<float>(kind)};  // the entity's kind, the rest zero
    st = rf_write(g.part, g.part.last + 1, v);
    if (st != kOk) {
        status = st;
        return;
    }
    number = ++g.part.last;
    (kind == 1 ? g.count1 : g.count2) += 1;
    st = rf_read(g.part, 1, v);
    if (st == kOk) {
        v[at(kHeadLast)] = static_cast<float>(g.part.last);
        v[at(kHeadCount1)] = static_cast<float>(g.count1);
        v[at(kHeadCount2)] = static_cast<float>(g.count2);
        st = rf_write(g.part, 1, v);
    }
    status = st;
}

void base_file_open(const int& kind, int& status) {
    status = (kind >= kBaseVisu && kind <= kBaseDim) ? ensure_data(kind, false) : kInvalidOperation;
}
void base_file_open_visu(int& status) { base_file_open(kBaseVisu, status); }
void base_file_open_usib(int& status) { base_file_open(kBaseUsib, status); }
void base_file_open_usis(int& status) { base_file_open(kBaseUsis, status); }
void base_file_open_face(int& status) { base_file_open(kBaseFace, status); }
void base_file_open_dim(int& status) { base_file_open(kBaseDim, status); }
void base_file_close_visu() { rf_close(data_file(kBaseVisu)); }
void base_file_close_usib() { rf_close(data_file(kBaseUsib)); }
void base_file_close_usis() { rf_close(data_file(kBaseUsis)); }
void base_file_close_face() { rf_close(data_file(kBaseFace)); }
void base_file_close_dim() { rf_close(data_file(kBaseDim)); }
int base_part_close() { return rf_close(g.part); }

void base_files_close_all() {
    close_data_files();
    rf_close(g.part);
}

namespace {
void get_int(int entity, int index, int& value, int& status) {
    float v = 0.0f;
    status = get_part_value(entity, index, v);
    if (status == kOk) value = nearest(v);
}
}  // namespace

void base_entity_get_f3(const int& e, int& value, int& status) { get_int(e, at(kEntState), value, status); }
void base_entity_get_f4(const int& e, int& value, int& status) { get_int(e, at(kEntV4), value, status); }
void base_entity_get_f5(const int& e, int& value, int& status) { get_int(e, at(kEntV5), value, status); }
void base_entity_get_f6(const int& e, int& value, int& status) { get_int(e, at(kEntV6), value, status); }
void base_entity_get_f7(const int& e, float& value, int& status) { status = get_part_value(e, at(kEntV7), value); }
void base_entity_get_f8(const int& e, int& value, int& status) { get_int(e, at(kLinkVisu), value, status); }
void base_entity_get_f9(const int& e, int& value, int& status) { get_int(e, at(kLinkUsib), value, status); }
void base_entity_get_f11(const int& e, int& value, int& status) { get_int(e, at(kLinkFace), value, status); }

void base_entity_get_f10(const int& e, int& value, int& status) {
    float v[kPartValues];
    status = read_part(e, v);
    if (status == kOk) value = usis_link(v);
}

void base_entity_set_f3(const int& e, const int& value, int& status) {
    status = set_part_value(e, at(kEntState), static_cast<float>(value));
}
void base_entity_set_f4(const int& e, const int& value, int& status) {
    status = set_part_value(e, at(kEntV4), static_cast<float>(value));
}
void base_entity_set_f5(const int& e, const int& value, int& status) {
    status = set_part_value(e, at(kEntV5), static_cast<float>(value));
}
void base_entity_set_f6(const int& e, const int& value, int& status) {
    status = set_part_value(e, at(kEntV6), static_cast<float>(value));
}
void base_entity_set_f7(const int& e, const float& value, int& status) {
    status = set_part_value(e, at(kEntV7), value);
}
void base_entity_set_pair(const int& e, const int& value, int& status) { status = set_part_pair(e, value); }

void base_header_get(const int& k, int& value, int& status) {
    float v[kPartValues];
    if (k < 1 || k > 12) {
        status = 1;
        return;
    }
    status = read_part(1, v);
    if (status == kOk) value = k == 10 ? usis_link(v) : nearest(v[k - 1]);
}

int base_entity_code(const float& a, const float& b) {
    if (a >= 0.0f) return whole(a);
    // A damaged pair whose code does not fit an int reads as 0, like any other stored real that does not.
    const long long code = static_cast<long long>(whole(-a)) * 1000 + whole(b);
    return code <= std::numeric_limits<int>::max() ? static_cast<int>(code) : 0;
}

void base_data_append(const int& kind, const float* values, int& status) {
    if (!is_data_kind(kind)) {
        status = kInvalidOperation;
        return;
    }
    status = ensure_data(kind, true);
    if (status == kOk) status = append_record(data_file(kind), values);
}
void base_visu_append(const float* v, int& status) { base_data_append(kBaseVisu, v, status); }
void base_usib_append(const float* v, int& status) { base_data_append(kBaseUsib, v, status); }
void base_usis_append(const float* v, int& status) { base_data_append(kBaseUsis, v, status); }
void base_face_append(const float* v, int& status) { base_data_append(kBaseFace, v, status); }

void base_data_start(const int& entity, const int& kind, int& status) {
    if (!is_data_kind(kind)) {
        status = kInvalidOperation;
        return;
    }
    status = ensure_data(kind, true);
    if (status == kOk) status = append_marker(data_file(kind));
    if (status != kOk) return;
    const int first = data_file(kind).last + 1;
    status = kind == kBaseUsis ? set_part_pair(entity, first)
                               : set_part_value(entity, record_value_index(kind), static_cast<float>(first));
}
void base_visu_start(const int& e, int& status) { base_data_start(e, kBaseVisu, status); }
void base_usib_start(const int& e, int& status) { base_data_start(e, kBaseUsib, status); }
void base_usis_start(const int& e, int& status) { base_data_start(e, kBaseUsis, status); }
void base_face_start(const int& e, int& status) { base_data_start(e, kBaseFace, status); }

void base_data_save_last(const int& kind, int& status) {
    status = is_data_kind(kind) ? save_last(kind) : kInvalidOperation;
}
void base_visu_save_last(int& status) { base_data_save_last(kBaseVisu, status); }
void base_usib_save_last(int& status) { base_data_save_last(kBaseUsib, status); }
void base_usis_save_last(int& status) { base_data_save_last(kBaseUsis, status); }
void base_face_save_last(int& status) { base_data_save_last(kBaseFace, status); }

void base_data_read(const int& kind, const int& n, float* values, int& status) {
    if (!is_data_kind(kind)) {
        status = kInvalidOperation;
        return;
    }
    status = ensure_data(kind, false);
    if (status == kOk) status = rf_read(data_file(kind), n, values);
}
void base_visu_read(const int& n, float* v, int& status) { base_data_read(kBaseVisu, n, v, status); }
void base_usib_read(const int& n, float* v, int& status) { base_data_read(kBaseUsib, n, v, status); }
void base_usis_read(const int& n, float* v, int& status) { base_data_read(kBaseUsis, n, v, status); }
void base_face_read(const int& n, float* v, int& status) { base_data_read(kBaseFace, n, v, status); }

void base_dim_read(const int& n, float* box, int& status) {
    status = ensure_data(kBaseDim, false);
    if (status == kOk) status = rf_read(data_file(kBaseDim), n, box);
}

void base_dim_write(const int& n, const float* box, int& status) {
    status = kOk;
    // An entity beyond the last record has no state to mark; its box is written all the same.
    if (std::fabs(box[at(kXMin)]) > 90000.0f) {
        const int st = set_part_value(n, at(kEntState), 2.0f);  // void box
        if (st < 0) status = st;
    }
    if (status == kOk) status = ensure_data(kBaseDim, true);
    if (status == kOk) status = rf_write(data_file(kBaseDim), n, box);
}

void base_part_box(const int& selection, float* box) {
    const float start[6] = {999999, -999999, 999999, -999999, 999999, -999999};
    for (int k = 0; k < 6; ++k) box[k] = start[k];
    float v[kPartValues];
    if (read_part(1, v) != kOk) return;
    for (int n = kFirstEntity; n <= g.part.last; ++n) {
        if (rf_read(g.part, n, v) != kOk) break;
        if (nearest(v[at(kEntState)]) != 1 || v[at(kEntV7)] == 0.0f ||
            (selection == 1 && nearest(v[at(kEntV5)]) == 3))
            continue;
        Box6 b, t;
        int st = ensure_data(kBaseDim, false);
        if (st == kOk) st = rf_read(data_file(kBaseDim), n, b);
        if (st != kOk || std::fabs(b[at(kXMin)]) > 90000.0f) continue;
        transformed_box(b, t, 1);
        widen(box, t);
    }
    close_part_and_dim();
}

void base_part_load_entities(const int& selection, float* box) {
    float v[kPartValues];
    const int st = read_part(1, v);
    ensure_data(kBaseFace, false);
    const float start[6] = {9999999, -9999999, 9999999, -9999999, 9999999, -9999999};
    for (int k = 0; k < 6; ++k) g.box[k] = start[k];
    g.box_fault.clear();
    for (int n = kFirstEntity; st == kOk && n <= g.part.last; ++n) {
        if (rf_read(g.part, n, v) != kOk) break;
        if (whole(v[at(kEntState)]) != 1 || (selection == 1 && nearest(v[at(kEntV5)]) == 3)) continue;
        walk_display(v, g.box);
        walk_faces(v, g.box);
    }
    for (int k = 0; k < 6; ++k) box[k] = g.box[k];
    base_files_close_all();
}

void base_entity_data_box(const int& entity, float* box) {
    Box6 b = {9999999, -9999999, 9999999, -9999999, 9999999, -9999999};
    float v[kPartValues];
    g.box_fault.clear();
    if (read_part(entity, v) == kOk && entity >= kFirstEntity) {
        walk_display(v, b);
        walk_faces(v, b);
    }
    for (int k = 0; k < 6; ++k) box[k] = b[k];
    base_files_close_all();
}

const std::string& base_box_fault() { return g.box_fault; }

void base_part_f6_range(int& min, int& max) {
    min = 99999;
    max = -99999;
    float v[kPartValues];
    if (read_part(1, v) != kOk) return;
    for (int n = kFirstEntity; n <= g.part.last; ++n) {
        if (rf_read(g.part, n, v) != kOk) break;
        if (nearest(v[at(kEntState)]) != 1 || nearest(v[at(kEntV5)]) == 3 || v[at(kEntV7)] == 0.0f) continue;
        const int f6 = nearest(v[at(kEntV6)]);
        if (f6 < min) min = f6;
        if (f6 > max) max = f6;
    }
}

void base_part_set_f7_by_number(const int& number, const float& value) { set_by_number(number, at(kEntV7), value); }

void base_part_set_state_by_number(const int& number, const int& state) {
    set_by_number(number, at(kEntState), static_cast<float>(state));
}
void base_part_state3_by_number(const int& number) { base_part_set_state_by_number(number, 3); }
void base_part_state1_by_number(const int& number) { base_part_set_state_by_number(number, 1); }

void base_reset() {
    base_files_close_all();
    g = State{};
}

const bool state_registered =
    tvk::register_module_state("zonefiles/basepart", base_reset, tvk::ResetOrder::work_zone);

}  // namespace tvk
