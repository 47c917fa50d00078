// base.dim: a direct-access record file of $TVKZONE, 15 reals per record ("15R"):
//   record 1       real 1: count, the number of records (at least 2)
//   record 2..     real 1 start code A, real 2 end code B, reals 3-8 the box (x min, x max, y min,
//                  y max, z min, z max) in the part's coordinates, real 9 thickness, real 10 an
//                  integer, real 11 the entry's record in basepart.bas, reals 12 and 13 second halves
//                  of A and B, read only when A or B is negative (-h with l gives h * 1000 + l),
//                  reals 14 and 15 unused
// The end code of the last record is one more than the number of values in base.res.
// base.res: a direct-access record file of $TVKZONE, one real per record ("1R"); value j is record j.
// A face is n, its normal (3 values), then n points of 3 values; a point with x above 90000 is a
// separator.
#include "calc/zrough/libbase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <new>
#include <optional>

#include "calc/lib/maths.h"
#include "foundation/modstate.h"
#include "foundation/openmode.h"
#include "foundation/recfile.h"
#include "foundation/recitem.h"
#include "foundation/tvkerr.h"
#include "zonefiles/basepart.h"
#include "zonefiles/liunite.h"

namespace calc {

namespace {

constexpr int kMostCrossings = 200;
// Entries up to this one once came from a cache; the base-part records of those above were read
// again from entry 10001 on. Both are now read at loading, each as it was.
constexpr int kFirstLateEntry = 10001;

// One thread at a time reads a record file.
std::mutex& file_lock() {
    static std::mutex m;
    return m;
}

bool read_dim(int dim, int k, std::array<float, 15>& r) {
    int status = tvk::kOk;
    tvk::fb_read_record_at_f(dim, k, status);
    if (status != tvk::kOk) return false;
    tvk::fb_get_reals_f(r);
    return true;
}

int code_of(float a, float half) { return tvk::base_entity_code(a, half); }

// The integer part of a stored real; 0 for one that is no number or does not fit.
int whole(float v) { return v > -2e9f && v < 2e9f ? static_cast<int>(v) : 0; }

// Whether base-part record n marks its entity active (third value 1.0); a record that cannot be read
// marks nothing active.
bool active(int n, int& last, bool& last_active, bool force) {
    if (force || n != last) {
        float v[12] = {};
        int status = 0;
        tvk::base_part_read_record(n, v, status);
        last = n;
        last_active = status == 0 && v[2] == 1.0f;
    }
    return last_active;
}

// A coordinate, length, normal component or count of the part base; 99999 marks a separator.
bool usable_value(float v) { return std::isfinite(v) && std::fabs(v) < 100000.0f; }

// dz/dx of the plane of a face (Newell's normal over its outlines); 0 for a face standing upright.
float x_slope(std::span<const Point> points) {
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[i + 1];
        if (a.x > 90000.0f || b.x > 90000.0f) continue;
        nx += (double(a.y) - b.y) * (double(a.z) + b.z);
        ny += (double(a.z) - b.z) * (double(a.x) + b.x);
        nz += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
    return std::fabs(nz) > 1e-6 * std::sqrt(nx * nx + ny * ny + nz * nz) ? static_cast<float>(-nx / nz) : 0.0f;
}

}  // namespace

PartBase::~PartBase() { clear(); }

void PartBase::clear() {
    int status = 0;
    if (dim_ != 0 && tvk::fb_is_open(dim_)) tvk::fb_close_f(dim_, status);
    if (res_ != 0 && tvk::fb_is_open(res_)) tvk::fb_close_f(res_, status);
    loaded_ = false;
    dim_ = res_ = 0;
    count_ = value_count_ = 0;
    scale_ = 1.0f;
    entries_ = {};
    values_ = {};
}

int PartBase::damaged(const std::string& what) {
    fail();
    error_ = what;
    return 2;
}

int PartBase::fail() {
    const float scale = scale_;
    clear();
    scale_ = scale;
    return 1;
}

int PartBase::read(int handle1, int handle2, float zone_scale) {
    clear();
    error_.clear();
    scale_ = zone_scale;
    dim_ = handle1;
    res_ = handle2;
    int status = tvk::kOk;
    tvk::fb_open_direct_f(dim_, "$TVKZONE/base.dim", tvk::mode_value(tvk::OpenMode::read), "15R", status);
    if (status != tvk::kOk) {
        dim_ = 0;
        return fail();
    }
    tvk::fb_open_direct_f(res_, "$TVKZONE/base.res", tvk::mode_value(tvk::OpenMode::read), "1R", status);
    if (status != tvk::kOk) {
        res_ = 0;
        return fail();
    }
    std::array<float, 15> r{};
    if (!read_dim(dim_, 1, r)) return fail();
    count_ = whole(r[0]);
    if (count_ < 2) return fail();
    int last = -1, last_late = -1;
    bool last_active = false, last_active_late = false;
    for (int k = 2; k <= count_; ++k) {
        const bool late = k >= kFirstLateEntry;
        // Past the end of the file every record is missing: those entries are empty.
        if (!read_dim(dim_, k, r)) {
            if (late) break;
            r.fill(0.0f);
        }
        CachedEntry e;
        std::copy(r.begin() + 2, r.begin() + 9, e.reals.begin());
        e.tag = whole(r[9]);
        e.basepart_record = whole(r[10]);
        if (r[0] < 0.0f || r[1] < 0.0f) {
            e.start = code_of(r[0], r[11]);
            e.end = code_of(r[1], r[12]);
        } else {
            e.start = whole(r[0]);
            e.end = whole(r[1]);
        }
        const bool on = late ? active(e.basepart_record, last_late, last_active_late, k == kFirstLateEntry)
                             : active(e.basepart_record, last, last_active, false);
        if (!on) e.start = 0;
        // The heights of every query rest on the boxes of the entries in use.
        if (e.start != 0 && !std::all_of(e.reals.begin(), e.reals.end(), usable_value))
            return damaged("base.dim, record " + std::to_string(k) + ": a box or thickness that is not a coordinate");
        entries_.push_back(e);
    }
    if (!read_dim(dim_, count_, r)) return fail();
    value_count_ = std::max(0, code_of(r[1], r[12]) - 1);
    bool short_file = false;
    try {
        for (int j = 1; j <= value_count_; ++j) {
            tvk::fb_read_record_at_f(res_, j, status);
            if (status != tvk::kOk) {
                short_file = true;
                break;
            }
            float v = 0.0f;
            tvk::fb_get_real_f(v);
            if (!usable_value(v))
                return damaged("base.res, record " + std::to_string(j) + ": the value " + std::to_string(v) +
                               " is not a coordinate");
            values_.push_back(v);
        }
    } catch (const std::bad_alloc&) {
        // What did not fit is read from the file when asked for.
    }
    // A base.res shorter than its index says holds only the values read.
    if (short_file) value_count_ = static_cast<int>(values_.size());
    loaded_ = true;
    return 0;
}

BaseEntry PartBase::entry_of(const CachedEntry& c) const {
    BaseEntry e;
    e.start = c.start;
    e.end = c.end;
    e.xmin = c.reals[0];
    e.xmax = c.reals[1];
    e.ymin = c.reals[2];
    e.ymax = c.reals[3];
    e.zmin = c.reals[4];
    e.zmax = c.reals[5];
    e.thickness = c.reals[6] * scale_;
    e.tag = c.tag;
    e.basepart_record = c.basepart_record;
    return e;
}

BaseEntry PartBase::entry(int k) const {
    if (!loaded_ || k < 2 || k - 2 >= static_cast<int>(entries_.size())) return {};
    return entry_of(entries_[static_cast<std::size_t>(k - 2)]);
}

float PartBase::value(int position) const {
    if (position >= 1 && position <= static_cast<int>(values_.size()))
        return values_[static_cast<std::size_t>(position - 1)];
    if (!loaded_ || position < 1) return 0.0f;
    const std::lock_guard<std::mutex> hold(file_lock());
    int status = tvk::kOk;
    tvk::fb_read_record_at_f(res_, position, status);
    if (status != tvk::kOk) return 0.0f;
    float v = 0.0f;
    tvk::fb_get_real_f(v);
    return v;
}

void PartBase::each_face(const std::function<bool(int, const BaseEntry&, int, const BaseFace&)>& face) const {
    for (int k = 2; k <= count(); ++k) {
        const BaseEntry b = entry(k);
        if (b.start < 1) continue;
        const int end = std::min(b.end, value_count() + 1);
        for (int pos = b.start; pos < end;) {
            const int before = pos;
            const BaseFace f = this->face(pos);
            if (pos <= before) break;
            if (!face(k, b, before, f)) return;
        }
    }
}

BaseFace PartBase::face(int& position) const {
    BaseFace f;
    face_into(position, f);
    return f;
}

void PartBase::face_into(int& position, BaseFace& f) const {
    f.points.clear();
    const float count = value(position);
    int n = count < 2e9f && count > -2e9f ? static_cast<int>(count) : 0;
    f.normal = {value(position + 1), value(position + 2), value(position + 3)};
    // A damaged count cannot make the face run past the part base's values.
    const int room = (value_count() - position - 3) / 3;
    if (n < 0) n = 0;
    if (n > room) n = std::max(room, 0);
    f.points.reserve(static_cast<std::size_t>(std::min(n, 100000)));
    int p = position + 4;
    for (int i = 0; i < n; ++i, p += 3) f.points.push_back({value(p), value(p + 1), value(p + 2)});
    position = p;
}

PartBase& default_part_base() {
    // Never destroyed: the run's files stay open until the process ends, past the record-file table.
    alignas(PartBase) static unsigned char room[sizeof(PartBase)];
    static PartBase* const base = ::new (room) PartBase;
    return *base;
}

int read_part_base(int handle1, int handle2) {
    float scale = 1.0f;
    tvk::zone_scale(scale);
    return read_part_base(handle1, handle2, scale);
}

int read_part_base(int handle1, int handle2, float zone_scale) {
    return default_part_base().read(handle1, handle2, zone_scale);
}

const std::string& part_base_error() { return default_part_base().error(); }
int part_base_count() { return default_part_base().count(); }
float part_base_zone_scale() { return default_part_base().zone_scale(); }
BaseEntry part_base_entry(int k) { return default_part_base().entry(k); }
std::span<const float> part_base_cache() { return default_part_base().cache(); }
int part_base_res_handle() { return default_part_base().res_handle(); }
int part_base_value_count() { return default_part_base().value_count(); }

void face_section_chords(std::span<Point> points, float xc, std::vector<Chord>& chords) {
    struct Crossing {
        float y, z;
        bool kept;
    };
    // Crossings beyond the 200 a face was once allowed are kept too: the list grows.
    std::vector<Crossing> cross;
    cross.reserve(kMostCrossings);
    // An end moved off the plane stays on its face: moved level, the section of a sloped face sank by
    // the slope times the move, and the tool's height over it with it.
    std::optional<float> slope;
    auto move_off = [&](Point& p) {
        if (!(std::fabs(p.x - xc) < 0.001f)) return;
        if (!slope) slope = x_slope(points);
        const float moved = xc + 0.001f;
        p.z += (moved - p.x) * *slope;
        p.x = moved;
    };
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        Point& a = points[i];
        Point& b = points[i + 1];
        if (a.x > 90000.0f || b.x > 90000.0f) continue;
        move_off(a);
        move_off(b);
        if ((a.x > xc && b.x > xc) || (a.x < xc && b.x < xc) || std::fabs(b.x - a.x) < 0.0001f) continue;
        const float t = (xc - a.x) / (b.x - a.x);
        cross.push_back({a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), true});
    }
    // "the first later crossing whose y lies within 0.002 of it is dropped together with it"
    for (std::size_t i = 0; i < cross.size(); ++i) {
        if (!cross[i].kept) continue;
        for (std::size_t j = i + 1; j < cross.size(); ++j)
            if (cross[j].kept && std::fabs(cross[j].y - cross[i].y) <= 0.002f) {
                cross[i].kept = cross[j].kept = false;
                break;
            }
    }
    std::erase_if(cross, [](const Crossing& c) { return !c.kept; });
    if (cross.size() % 2 != 0) return;
    std::stable_sort(cross.begin(), cross.end(), [](const Crossing& a, const Crossing& b) { return a.y < b.y; });
    for (std::size_t i = 0; i + 1 < cross.size(); i += 2)
        chords.push_back({cross[i].y, cross[i].z, cross[i + 1].y, cross[i + 1].z});
}

PlaneCoordinates face_plane_coordinates(const Point& n, std::span<const Point> points, const Point& p) {
    Point r1, r2;
    const float h = static_cast<float>(std::sqrt(static_cast<double>(n.x * n.x + n.y * n.y)));
    if (h <= 0.0001f) {
        r1 = {0.0f, n.z, 0.0f};
        r2 = {-n.z * n.z, 0.0f, 0.0f};
    } else {
        r1 = {-n.y / h, n.x / h, 0.0f};
        r2 = {-n.z * n.x / h, -n.z * n.y / h, h};
    }
    PlaneCoordinates out;
    Point q = p;
    for (const Point& c : points)
        if (c.x < kNoValue) {
            q = c;
            break;
        }
    const float nn = dot(n, n);
    const float d = nn > 0.0f ? dot(minus(q, p), n) / nn : 0.0f;
    out.projection = {p.x + d * n.x, p.y + d * n.y, p.z + d * n.z};
    const Point v = minus(out.projection, p);
    out.distance = static_cast<float>(std::sqrt(static_cast<double>(dot(v, v))));
    out.projection_2d = {dot(r1, out.projection), dot(r2, out.projection), 100.0f};
    for (const Point& c : points)
        out.points.push_back(c.x >= kNoValue ? kNoPoint : Point{dot(r1, c), dot(r2, c), 100.0f});
    return out;
}

void reset_part_base() { default_part_base().clear(); }

const bool state_registered =
    tvk::register_module_state("calc/zrough/libbase", reset_part_base, tvk::ResetOrder::program);

}  // namespace calc
