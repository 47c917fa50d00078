// The z-buffer height grid and its tool profiles.
//
// Grid file, binary, little-endian, no magic, no padding:
//   OFFSET SIZE DESCRIPTION
//        0    4 float32 xmin of the creation box
//        4    4 float32 xmax
//        8    4 float32 ymin
//       12    4 float32 ymax
//       16    4 float32 x0, centre of cell (0, 0) in x
//       20    4 float32 y0
//       24    4 float32 cell size
//       28    4 int32   nx, cells along x
//       32    4 int32   ny, cells along y
//       36 4*nx*ny float32 heights, cell (ix, iy) at index ix + iy * nx
// A reader checks nx and ny against the file's size before it believes them. The profiles are not
// part of the file.
//
// Profile tables are indexed by round(r^2 * 1000), r the horizontal distance from the tool axis, and
// are long enough for the corner of the square footprint.

#include "calc/lib/zbuf1.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "calc/lib/points.h"
#include "foundation/byteorder.h"
#include "foundation/cfile.h"
#include "foundation/charfuns.h"
#include "foundation/modstate.h"
#include "zonefiles/holder.h"

namespace calc {

namespace {

constexpr int kMaxProfiles = 10;
constexpr float kOutsideCutter = -99999.0f;
constexpr float kOutsideHolder = 99999.0f;
constexpr float kSqrt2 = 1.4142135f;
// Cells a side of the blocks whose highest cells let the queries pass over low ground at once.
constexpr int kBlock = 8;

// The grid file's header, as in the table above.
constexpr tvk::Field kXmin{0, 4}, kXmax{4, 4}, kYmin{8, 4}, kYmax{12, 4}, kX0{16, 4}, kY0{20, 4}, kCell{24, 4},
    kNx{28, 4}, kNy{32, 4};
constexpr std::size_t kHeaderSize = 36;
static_assert(tvk::tiles({kXmin, kXmax, kYmin, kYmax, kX0, kY0, kCell, kNx, kNy}, kHeaderSize));
// The file is little-endian whatever the machine.
constexpr bool kSwapped = std::endian::native != std::endian::little;

float fsqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

// The nearest integer, halves away from zero, of a single-precision value (held to +-2e9); a value
// that is no number gives -2e9, outside every grid and table.
int rnd(float v) {
    if (std::isnan(v)) return -2000000000;
    if (!(v < 2e9f)) return 2000000000;
    if (!(v > -2e9f)) return -2000000000;
    const int t = static_cast<int>(v);
    const float frac = v - static_cast<float>(t);
    if (frac >= 0.5f) return t + 1;
    if (frac <= -0.5f) return t - 1;
    return t;
}

// Truncation towards zero, held to +-2e9.
int trunc_int(float v) {
    if (!(v < 2e9f)) return v > 0.0f ? 2000000000 : 0;
    if (!(v > -2e9f)) return -2000000000;
    return static_cast<int>(v);
}

// rnd of a squared distance times 1000 (never negative), the index into a profile table; a value past
// any table gives 2e9.
inline int table_index(float v) {
    if (!(v < 2e9f)) return 2000000000;
    const int t = static_cast<int>(v);
    return t + (v - static_cast<float>(t) >= 0.5f ? 1 : 0);
}

int table_length(float radius, float cell) {
    const float w = radius * kSqrt2 + cell;
    return rnd(w * w * 1000.0f);
}

enum class Shape { flat, ball, torus, holder };

// A registered profile: what it was made from, so that it can be rebuilt for a new cell size.
struct Profile {
    bool live = false;                   // registered and not freed
    Shape shape = Shape::flat;           // the tool's shape
    float rc = 0.0f, r = 0.0f;           // cutters: corner radius and radius as given
    std::vector<tvk::HolderPoint> raw;   // holders: the profile cut after its widest point
    float base = 0.0f, clearance = 0.0f; // holders: base height and clearance
    float radius = 0.0f;                 // stored radius: footprint (cutters), last offset radius (holders)
    std::vector<float> table;            // entries by round(r^2 * 1000)
    float top = kOutsideCutter;          // cutters: the highest entry
    std::vector<float> beyond;           // cutters: beyond[i], the highest entry from i on
};

}  // namespace

struct ZBuffer::State {
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;  // the box given at creation
    float x0 = 0.0f, y0 = 0.0f;                                // centre of cell (0, 0)
    float cell = kZbufNone;                                    // cell size; -99999 before any grid
    int nx = 0, ny = 0;                                        // cells along x and y
    std::vector<float> cells;                                  // heights, ix fastest; empty: no grid
    std::vector<float> tops;                                   // per block of kBlock cells square: at
                                                               // least its highest cell (cuts only lower)
    int bx = 0, by = 0;                                        // blocks along x and y
    std::array<Profile, kMaxProfiles> cutters;                 // registered cutters
    int cutter_count = 0;                                      // cutters handed out so far
    std::array<Profile, kMaxProfiles> holders;                 // registered holders
    int holder_count = 0;                                      // holders handed out so far
};

namespace {

using Grid = ZBuffer::State;

// A cell size below 0 means no grid, whatever cells are held.
bool have_grid(const Grid& s) { return !s.cells.empty() && s.cell > 0.0f; }

int ix_of(const Grid& s, float x) { return rnd((x - s.x0) / s.cell); }
int iy_of(const Grid& s, float y) { return rnd((y - s.y0) / s.cell); }

// The running coordinate of cell `first` of a window that starts at cell `start`: the steps are added
// one by one, as if no cell had been skipped. Far outside the grid the skipped steps would cost more
// than the cells: it starts from the first cell inside.
float running_start(float origin, float cell, int start, int first) {
    constexpr int kMostSkipped = 1 << 20;
    if (first - start > kMostSkipped) return origin + static_cast<float>(first) * cell;
    float c = origin + static_cast<float>(start) * cell;
    for (int i = start; i < first; ++i) c += cell;
    return c;
}

// Calls f(height, cx, cy) for the cells i0..i1 x j0..j1 that lie in the grid, stepping the running
// coordinates from the window's first cell as if no cell had been skipped. A const grid hands out
// the heights read-only.
template <class G, class F>
void for_cells(G& s, int i0, int i1, int j0, int j1, F&& f) {
    const int ci0 = std::max(i0, 0), ci1 = std::min(i1, s.nx - 1);
    const int cj0 = std::max(j0, 0), cj1 = std::min(j1, s.ny - 1);
    if (ci0 > ci1 || cj0 > cj1) return;
    const float cx0 = running_start(s.x0, s.cell, i0, ci0);
    float cy = running_start(s.y0, s.cell, j0, cj0);
    for (int j = cj0; j <= cj1; ++j) {
        auto* row = s.cells.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(s.nx);
        float cx = cx0;
        for (int i = ci0; i <= ci1; ++i) {
            f(row[i], cx, cy);
            cx += s.cell;
        }
        cy += s.cell;
    }
}

// ---- block tops ---------------------------------------------------------------------------------

float& top_of(Grid& s, int ix, int iy) {
    return s.tops[static_cast<std::size_t>(ix / kBlock) + static_cast<std::size_t>(iy / kBlock) * static_cast<std::size_t>(s.bx)];
}

// The tops of the blocks over cells i0..i1 x j0..j1 (inside the grid) made again from their cells.
void refresh_tops(Grid& s, int i0, int i1, int j0, int j1) {
    for (int b = j0 / kBlock; b <= j1 / kBlock; ++b)
        for (int a = i0 / kBlock; a <= i1 / kBlock; ++a) {
            float top = -std::numeric_limits<float>::infinity();
            for (int j = b * kBlock; j < std::min((b + 1) * kBlock, s.ny); ++j) {
                const float* row = s.cells.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(s.nx);
                for (int i = a * kBlock; i < std::min((a + 1) * kBlock, s.nx); ++i)
                    if (row[i] > top) top = row[i];
            }
            s.tops[static_cast<std::size_t>(a) + static_cast<std::size_t>(b) * static_cast<std::size_t>(s.bx)] = top;
        }
}

void refresh_all_tops(Grid& s) {
    s.bx = (s.nx + kBlock - 1) / kBlock;
    s.by = (s.ny + kBlock - 1) / kBlock;
    s.tops.assign(static_cast<std::size_t>(s.bx) * static_cast<std::size_t>(s.by), 0.0f);
    if (s.nx > 0 && s.ny > 0) refresh_tops(s, 0, s.nx - 1, 0, s.ny - 1);
}

// The highest top of the blocks that cells i0..i1 x j0..j1 meet; -infinity when none lies in the grid.
float highest_top(const Grid& s, int i0, int i1, int j0, int j1) {
    i0 = std::max(i0, 0), i1 = std::min(i1, s.nx - 1), j0 = std::max(j0, 0), j1 = std::min(j1, s.ny - 1);
    float top = -std::numeric_limits<float>::infinity();
    if (i0 > i1 || j0 > j1) return top;
    for (int b = j0 / kBlock; b <= j1 / kBlock; ++b)
        for (int a = i0 / kBlock; a <= i1 / kBlock; ++a) {
            const float t = s.tops[static_cast<std::size_t>(a) + static_cast<std::size_t>(b) * static_cast<std::size_t>(s.bx)];
            if (t > top) top = t;
        }
    return top;
}

void raise_point(Grid& s, float x, float y, float z) {
    const int ix = ix_of(s, x), iy = iy_of(s, y);
    if (ix < 0 || ix >= s.nx || iy < 0 || iy >= s.ny) return;
    float& h = s.cells[static_cast<std::size_t>(ix) + static_cast<std::size_t>(iy) * static_cast<std::size_t>(s.nx)];
    if (h < z) h = z;
    float& top = top_of(s, ix, iy);
    if (h > top) top = h;
}

const Profile* profile(const std::array<Profile, kMaxProfiles>& list, int k) {
    if (k < 0 || k >= kMaxProfiles || !list[static_cast<std::size_t>(k)].live) return nullptr;
    return &list[static_cast<std::size_t>(k)];
}

// ---- profiles -----------------------------------------------------------------------------------

void build_cutter(Profile& p, float cell) {
    p.table.assign(static_cast<std::size_t>(std::max(table_length(p.radius, cell), 0)), kOutsideCutter);
    auto set = [&p](int i, float v) {
        if (i >= 0 && i < static_cast<int>(p.table.size())) p.table[static_cast<std::size_t>(i)] = v;
    };
    switch (p.shape) {
    case Shape::flat:
        for (int i = 0; i <= rnd(p.radius * p.radius * 1000.0f); ++i) set(i, 0.0f);
        break;
    case Shape::ball: {
        const float rb2 = p.radius * p.radius;
        for (int i = 0; i <= rnd(rb2 * 1000.0f); ++i)
            set(i, fsqrt(std::fabs(rb2 - static_cast<float>(i) / 1000.0f)));
        break;
    }
    case Shape::torus: {
        const float t = p.r - p.rc;
        const int flat_end = rnd(t * t * 1000.0f);
        for (int i = 0; i <= flat_end; ++i) set(i, p.rc);
        for (int i = flat_end; i <= rnd(p.r * p.r * 1000.0f); ++i) {
            const float q = fsqrt(static_cast<float>(i) / 1000.0f) - t;
            set(i, fsqrt(std::fabs(p.rc * p.rc - q * q)));
        }
        break;
    }
    case Shape::holder:
        break;
    }
    for (float v : p.table)
        if (v > p.top) p.top = v;
    p.beyond.assign(p.table.size(), kOutsideCutter);
    float highest = kOutsideCutter;
    for (std::size_t i = p.table.size(); i-- > 0;) p.beyond[i] = highest = std::max(highest, p.table[i]);
}

struct RZ {
    float r = 0.0f, z = 0.0f;
};

// The profile moved by d along the outward and downward normals, with mitred inner corners; empty
// when a segment has no length or the profile folds back on itself.
std::vector<RZ> offset_profile(const std::vector<tvk::HolderPoint>& pts, float d) {
    const std::size_t n = pts.size();
    std::vector<RZ> dir(n - 1), nor(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const float dr = pts[i + 1].r - pts[i].r, dz = pts[i + 1].z - pts[i].z;
        const float len = fsqrt(dr * dr + dz * dz);
        if (!(len > 1e-6f)) return {};
        dir[i] = {dr / len, dz / len};
        nor[i] = {dz / len, -dr / len};
    }
    std::vector<RZ> out(n);
    out[0] = {pts[0].r + d * nor[0].r, pts[0].z + d * nor[0].z};
    out[n - 1] = {pts[n - 1].r + d * nor[n - 2].r, pts[n - 1].z + d * nor[n - 2].z};
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const RZ ub = dir[i - 1], nb = nor[i - 1], ua = dir[i];
        // Unit directions in line can give a cosine a little above 1: it is 1, no corner.
        const float c = std::min(ua.r * ub.r + ua.z * ub.z, 1.0f);
        if (!(1.0f + c > 1e-6f)) return {};
        float t = fsqrt((1.0f - c) / (1.0f + c));
        if (ua.z * ub.r - ua.r * ub.z < 0.0f) t = -t;
        out[i] = {pts[i].r + d * (nb.r + t * ub.r), pts[i].z + d * (nb.z + t * ub.z)};
    }
    return out;
}

bool build_holder(Profile& p, float cell) {
    const float d = p.clearance + cell;
    const std::vector<RZ> off = offset_profile(p.raw, d);
    if (off.empty()) return false;
    p.radius = off.back().r;
    p.table.assign(static_cast<std::size_t>(std::max(table_length(p.radius, cell), 0)), kOutsideHolder);
    const int len = static_cast<int>(p.table.size());
    for (std::size_t s = 0; s + 1 < off.size(); ++s) {
        const RZ a = off[s], b = off[s + 1];
        if (!(b.r - a.r > 0.001f)) continue;
        const float slope = (b.z - a.z) / (b.r - a.r);
        const int lo = std::max(rnd(a.r * a.r * 1000.0f), 0), hi = std::min(rnd(b.r * b.r * 1000.0f), len - 1);
        for (int i = lo; i <= hi; ++i)
            p.table[static_cast<std::size_t>(i)] =
                a.z + slope * (fsqrt(static_cast<float>(i) / 1000.0f) - a.r) + p.base - d;
    }
    return true;
}

bool build(Profile& p, float cell) {
    try {
        if (p.shape == Shape::holder) return build_holder(p, cell);
        build_cutter(p, cell);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// A change of the cell size rebuilds every registered table for it.
void rebuild_profiles(Grid& s) {
    for (auto* list : {&s.cutters, &s.holders})
        for (Profile& p : *list)
            if (p.live && !build(p, s.cell)) {
                p.live = false;
                p.table = {};
            }
}

int register_profile(std::array<Profile, kMaxProfiles>& list, int& count, float cell, Profile p) {
    if (!build(p, cell)) return -1;
    p.live = true;
    list[static_cast<std::size_t>(count)] = std::move(p);
    return count++;
}

// The profile of a holder file: section 2 gives (0, 0), (w, 0), (w, h); section 1 its points up to
// the widest one (the last of equal radii).
bool read_holder(const std::string& file, std::vector<tvk::HolderPoint>& pts) {
    int section = -1;
    if (tvk::holder_file_exists_path(file, section) != 1) return false;
    if (section == 2) {
        float w = 0.0f, h = 0.0f;
        if (tvk::holder_dimensions_path(file, w, h, 1.0f) != 1) return false;
        pts = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}};
    } else {
        int count = 0;
        if (tvk::holder_profile_pairs(file, pts, count, 1.0f) != 1 || pts.empty()) return false;
        std::size_t widest = 0;
        for (std::size_t i = 1; i < pts.size(); ++i)
            if (pts[i].r >= pts[widest].r) widest = i;
        pts.resize(widest + 1);
    }
    return pts.size() >= 2;
}

void free_profile(std::array<Profile, kMaxProfiles>& list, int k) {
    if (k < 0 || k >= kMaxProfiles) return;
    list[static_cast<std::size_t>(k)].live = false;
    list[static_cast<std::size_t>(k)].table = {};
}

// ---- files --------------------------------------------------------------------------------------

// A real in a field of the width with 3 decimals; a value too wide for it keeps one blank before it,
// so that the fields stay apart for free-form readers.
void put_field(std::string& line, float v, int width, const char* fmt) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, width, static_cast<double>(v));
    if (text[0] != ' ') line += ' ';
    line += text;
}

void put_point_line(std::FILE* f, float x, float y, float z, int code) {
    std::string line;
    put_field(line, x, 10, "%*.3f");
    put_field(line, y, 10, "%*.3f");
    put_field(line, z, 10, "%*.3f");
    char text[32];
    std::snprintf(text, sizeof text, "%6d", code);
    if (text[0] != ' ') line += ' ';
    line += text;
    line += '\n';
    std::fputs(line.c_str(), f);
}

void put_separator(std::FILE* f) { put_point_line(f, kNoValue, kNoValue, kNoValue, 9999); }

float height_at(const Grid& s, int i, int j) {
    return s.cells[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(s.nx)];
}

// The columns i0..i1 and rows j0..j1 (already inside the grid) as sections.
void sections(const Grid& s, const std::string& file, int i0, int i1, int j0, int j1, int type, int code) {
    tvk::UniqueFile f = tvk::open_file(file.c_str(), "w");
    if (!f) return;
    std::fprintf(f.get(), "%10.3f%10d%10d%6d\n", 10.0, 0, 0, 0);
    if (!have_grid(s)) return;
    i0 = std::max(i0, 0);
    i1 = std::min(i1, s.nx - 1);
    j0 = std::max(j0, 0);
    j1 = std::min(j1, s.ny - 1);
    if (i0 > i1 || j0 > j1) return;
    const float xs = s.x0 + static_cast<float>(i0) * s.cell;
    const float ys = s.y0 + static_cast<float>(j0) * s.cell;
    if (type == 1 || type == 3) {
        float cx = xs;
        for (int i = i0; i <= i1; ++i, cx += s.cell) {
            float cy = ys;
            for (int j = j0; j <= j1; ++j, cy += s.cell) put_point_line(f.get(), cx, cy, height_at(s, i, j), code);
            put_separator(f.get());
        }
    }
    if (type == 2 || type == 3) {
        float cy = ys;
        for (int j = j0; j <= j1; ++j, cy += s.cell) {
            float cx = xs;
            for (int i = i0; i <= i1; ++i, cx += s.cell) put_point_line(f.get(), cx, cy, height_at(s, i, j), code);
            put_separator(f.get());
        }
    }
}

void mesh(const Grid& s, const std::string& file, int i0, int i1, int j0, int j1) {
    tvk::UniqueFile f = tvk::open_file(file.c_str(), "w");
    if (!f) return;
    std::fprintf(f.get(), "1 0 * mesh\n");
    i0 = std::max(i0, 0);
    i1 = std::min(i1, s.nx - 1);
    j0 = std::max(j0, 0);
    j1 = std::min(j1, s.ny - 1);
    if (!have_grid(s) || i0 > i1 || j0 > j1) {
        std::fprintf(f.get(), "%d %d\n", 0, 0);
        return;
    }
    std::fprintf(f.get(), "%d %d\n", j1 - j0 + 1, i1 - i0 + 1);
    float cy = s.y0 + static_cast<float>(j0) * s.cell;
    for (int j = j0; j <= j1; ++j, cy += s.cell) {
        float cx = s.x0 + static_cast<float>(i0) * s.cell;
        for (int i = i0; i <= i1; ++i, cx += s.cell)
            std::fprintf(f.get(), "%f %f %f\n", static_cast<double>(cx), static_cast<double>(cy),
                         static_cast<double>(height_at(s, i, j)));
    }
}

std::string name_of(const char* file, int length) { return std::string(tvk::padded_view(file, length)); }

}  // namespace

// ---- the z-buffer --------------------------------------------------------------------------------

ZBuffer::ZBuffer() : state_(std::make_unique<State>()) {}
ZBuffer::~ZBuffer() = default;
ZBuffer::ZBuffer(ZBuffer&&) noexcept = default;
ZBuffer& ZBuffer::operator=(ZBuffer&&) noexcept = default;

int ZBuffer::create_grid(float cell, float xmin, float xmax, float ymin, float ymax, float margin, float height) {
    Grid& s = *state_;
    s.cells = {};
    s.nx = s.ny = 0;
    // An inverted box or a cell that is not a positive size makes no usable grid.
    if (!(cell > 0.0f) || !std::isfinite(cell) || !(xmin <= xmax) || !(ymin <= ymax) || !std::isfinite(margin))
        return -1;
    const float m = margin + cell;
    const float x0 = xmin - m, y0 = ymin - m;
    const int nx = trunc_int((xmax + m - x0) / cell) + 1;
    const int ny = trunc_int((ymax + m - y0) / cell) + 1;
    if (nx < 1 || ny < 1) return -1;
    try {
        s.cells.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), height);
    } catch (const std::bad_alloc&) {
        s.cells = {};
        return -1;
    } catch (const std::length_error&) {
        s.cells = {};
        return -1;
    }
    const bool cell_changed = s.cell != cell;
    s.xmin = xmin;
    s.xmax = xmax;
    s.ymin = ymin;
    s.ymax = ymax;
    s.x0 = x0;
    s.y0 = y0;
    s.cell = cell;
    s.nx = nx;
    s.ny = ny;
    refresh_all_tops(s);
    if (cell_changed) rebuild_profiles(s);
    return 0;
}

void ZBuffer::fill_rect(float height) {
    Grid& s = *state_;
    if (!have_grid(s)) return;
    for_cells(s, ix_of(s, s.xmin), ix_of(s, s.xmax), iy_of(s, s.ymin), iy_of(s, s.ymax),
              [height](float& h, float, float) { h = height; });
    refresh_all_tops(s);
}

void ZBuffer::raise_segment(float x1, float y1, float z1, float x2, float y2, float z2) {
    Grid& s = *state_;
    if (!have_grid(s)) return;
    const float step = s.cell / 2.0f;
    const float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    const int n = trunc_int(fsqrt(dx * dx + dy * dy + dz * dz) / step);
    raise_point(s, x1, y1, z1);
    if (n > 1) {
        const float fn = static_cast<float>(n);
        for (int k = 1; k < n; ++k) {
            const float fk = static_cast<float>(k);
            raise_point(s, x1 + dx * fk / fn, y1 + dy * fk / fn, z1 + dz * fk / fn);
        }
    }
    raise_point(s, x2, y2, z2);
}

void ZBuffer::free_grid() {
    state_->cells = {};
    state_->tops = {};
}

int ZBuffer::add_cutter(float corner_radius, float radius) {
    Grid& s = *state_;
    if (!(s.cell > 0.0f) || s.cutter_count >= kMaxProfiles) return -1;
    Profile p;
    p.rc = corner_radius;
    p.r = radius;
    if (corner_radius == 0.0f) {
        p.shape = Shape::flat;
        p.radius = radius;
    } else if (radius == 0.0f) {
        p.shape = Shape::ball;
        p.radius = corner_radius;
    } else {
        p.shape = Shape::torus;
        p.radius = radius;
    }
    return register_profile(s.cutters, s.cutter_count, s.cell, std::move(p));
}

int ZBuffer::add_holder(const std::string& file, float base_height, float clearance) {
    Grid& s = *state_;
    if (!(s.cell > 0.0f) || s.holder_count >= kMaxProfiles) return -1;
    Profile p;
    p.shape = Shape::holder;
    p.base = base_height;
    p.clearance = clearance;
    if (!read_holder(file, p.raw)) return -1;
    return register_profile(s.holders, s.holder_count, s.cell, std::move(p));
}

void ZBuffer::free_cutter(int k) { free_profile(state_->cutters, k); }
void ZBuffer::free_holder(int k) { free_profile(state_->holders, k); }

void ZBuffer::cut_point(float x, float y, float z, int k) {
    Grid& s = *state_;
    const Profile* p = profile(s.cutters, k);
    if (!p || !have_grid(s)) return;
    const float r = p->radius;
    const float* t = p->table.data();
    const int len = static_cast<int>(p->table.size());
    const int i0 = ix_of(s, x - r), i1 = ix_of(s, x + r), j0 = iy_of(s, y - r), j1 = iy_of(s, y + r);
    for_cells(s, i0, i1, j0, j1, [=](float& h, float cx, float cy) {
        const float ddx = cx - x, ddy = cy - y;
        const int i = table_index((ddx * ddx + ddy * ddy) * 1000.0f);
        if (i >= len) return;
        const float v = z - t[i];
        if (v < h) h = v;
    });
    // The cut blocks' tops come down with their cells, so that the queries pass over them.
    if (std::max(i0, 0) <= std::min(i1, s.nx - 1) && std::max(j0, 0) <= std::min(j1, s.ny - 1))
        refresh_tops(s, std::max(i0, 0), std::min(i1, s.nx - 1), std::max(j0, 0), std::min(j1, s.ny - 1));
}

void ZBuffer::cut_segment(float x1, float y1, float z1, float x2, float y2, float z2, int k) {
    const Grid& s = *state_;
    if (!profile(s.cutters, k) || !have_grid(s)) return;
    const float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    int n = trunc_int(fsqrt(dx * dx + dy * dy + dz * dz) / s.cell);
    if (n <= 1) n = 1;
    const float fn = static_cast<float>(n);
    for (int j = 0; j <= n; ++j) {
        const float fj = static_cast<float>(j);
        cut_point(x1 + fj * dx / fn, y1 + fj * dy / fn, z1 + fj * dz / fn, k);
    }
}

float ZBuffer::max_in_disc(float x, float y, float r) const {
    const Grid& s = *state_;
    float best = kZbufNone;
    if (!have_grid(s)) return best;
    const float rho = r + s.cell;
    const float rho2 = rho * rho;
    for_cells(s, ix_of(s, x - rho), ix_of(s, x + rho), iy_of(s, y - rho), iy_of(s, y + rho), [&](float h, float cx, float cy) {
        const float ddx = cx - x, ddy = cy - y;
        if (ddx * ddx + ddy * ddy <= rho2 && h > best) best = h;
    });
    return best;
}

namespace {

// The highest of the samples half a cell apart over the disc of radius r + cell swept from (x1, y1) to
// (x2, y2), a line across the sweep at a time. With `prune` the lines are taken in stretches of a few
// samples, and a stretch whose cells all lie in blocks no higher than the best so far is passed over:
// it cannot raise it. The highest of the samples does not depend on the order they are taken in, so
// both give the same bits.
float swept_disc_max(const Grid& s, float x1, float y1, float x2, float y2, float len, float r, bool prune) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float ux = dx / len, uy = dy / len;
    const float nx = -uy, ny = ux;
    const float rho = r + s.cell;
    float best = kZbufNone;
    auto sample = [&](float px, float py) {
        const int ix = ix_of(s, px), iy = iy_of(s, py);
        if (ix < 0 || ix >= s.nx || iy < 0 || iy >= s.ny) return;
        const float h = s.cells[static_cast<std::size_t>(ix) + static_cast<std::size_t>(iy) * static_cast<std::size_t>(s.nx)];
        if (h > best) best = h;
    };
    // Samples one cell apart along a slanted segment fall between some cells, and a cell that no sample
    // lands in is missed however high it is; half a cell apart, every cell of the swept disc is met.
    const float step = s.cell / 2.0f;
    // A running coordinate that the step no longer moves ends its loop.
    auto next = [step](float& v) {
        const float w = v + step;
        if (w == v) return false;
        v = w;
        return true;
    };
    // No sample rises above the highest block the sweep meets: once the best is that high, the rest
    // cannot change it.
    const float ceiling = prune ? highest_top(s, ix_of(s, std::min(x1, x2) - rho) - 1, ix_of(s, std::max(x1, x2) + rho) + 1,
                                              iy_of(s, std::min(y1, y2) - rho) - 1, iy_of(s, std::max(y1, y2) + rho) + 1)
                                : std::numeric_limits<float>::infinity();
    // The samples (bx + t nx, by + t ny) for t from lo by the step while t <= hi.
    constexpr int kStretch = 16;
    auto line = [&](float bx, float by, float lo, float hi) {
        float t = lo;
        bool more = t <= hi;
        while (more && !(best >= ceiling)) {
            float ts[kStretch];
            int n = 0;
            while (n < kStretch && more) {
                ts[n++] = t;
                more = next(t) && t <= hi;
            }
            if (prune) {
                // The samples run from one end's cell to the other's; a cell either side is spare.
                const float xa = bx + ts[0] * nx, xb = bx + ts[n - 1] * nx;
                const float ya = by + ts[0] * ny, yb = by + ts[n - 1] * ny;
                const float top = highest_top(s, ix_of(s, std::min(xa, xb)) - 1, ix_of(s, std::max(xa, xb)) + 1,
                                              iy_of(s, std::min(ya, yb)) - 1, iy_of(s, std::max(ya, yb)) + 1);
                if (!(top > best)) continue;
            }
            for (int k = 0; k < n; ++k) sample(bx + ts[k] * nx, by + ts[k] * ny);
        }
    };
    // The half discs at both ends, then the band between them.
    for (const int end : {1, 2}) {
        for (float f = 0.0f; f <= rho;) {
            const float h = fsqrt(rho * rho - f * f);
            if (end == 1)
                line(x1 - f * ux, y1 - f * uy, -h, h);
            else
                line(x2 + f * ux, y2 + f * uy, -h, h);
            if (!next(f)) break;
        }
    }
    for (float gg = 0.0f; gg <= len;) {
        line(x1 + gg * ux, y1 + gg * uy, -rho, rho);
        if (!next(gg)) break;
    }
    return best;
}

}  // namespace

float ZBuffer::max_along_segment(float x1, float y1, float x2, float y2, float r) const {
    const Grid& s = *state_;
    if (!have_grid(s)) return kZbufNone;
    const float dx = x2 - x1, dy = y2 - y1;
    const float len2 = dx * dx + dy * dy;
    if (len2 <= s.cell) {
        // A short segment answers with one disc at its midpoint, widened where the disc would not
        // reach the segment's ends (cells below 0.25).
        const float half = fsqrt(len2) / 2.0f;
        return max_in_disc((x1 + x2) / 2.0f, (y1 + y2) / 2.0f, r + std::max(0.0f, half - s.cell));
    }
    return swept_disc_max(s, x1, y1, x2, y2, fsqrt(len2), r, true);
}

// Every sample read, the reference of the one above.
float ZBuffer::max_along_segment_reference(float x1, float y1, float x2, float y2, float r) const {
    const Grid& s = *state_;
    const float dx = x2 - x1, dy = y2 - y1;
    const float len2 = dx * dx + dy * dy;
    if (!have_grid(s) || len2 <= s.cell) return max_along_segment(x1, y1, x2, y2, r);
    return swept_disc_max(s, x1, y1, x2, y2, fsqrt(len2), r, false);
}

namespace {

// The running coordinates that for_cells gives the cells first..last of a window that starts at cell
// start, bit for bit; out holds last - first + 1 values.
void running_coordinates(float origin, float cell, int start, int first, int last, float* out) {
    float c = running_start(origin, cell, start, first);
    for (int i = first; i <= last; ++i) {
        *out++ = c;
        c += cell;
    }
}

// Room for the running coordinates of a window: on the stack for the footprints of the tools.
class Coordinates {
public:
    explicit Coordinates(int n) : heap_(n > kOnStack ? static_cast<std::size_t>(n) : 0) {}
    float* data() { return heap_.empty() ? stack_ : heap_.data(); }

private:
    static constexpr int kOnStack = 512;
    float stack_[kOnStack];
    std::vector<float> heap_;
};

// The highest of profile entry plus cell height over the cutter's footprint, a block of cells at a
// time, the block under the axis first. With `prune` a block whose top with the profile's highest entry
// does not rise above the best so far is passed over: a sum with lower terms is never higher. The
// highest of a set of sums does not depend on the order they are taken in, so both give the same bits.
float drop_over_blocks(const Grid& s, const Profile& p, float x, float y, bool prune) {
    float best = kZbufNone;
    const float r = p.radius;
    const float* t = p.table.data();
    const int len = static_cast<int>(p.table.size());
    const int i0 = ix_of(s, x - r), i1 = ix_of(s, x + r), j0 = iy_of(s, y - r), j1 = iy_of(s, y + r);
    const int ci0 = std::max(i0, 0), ci1 = std::min(i1, s.nx - 1);
    const int cj0 = std::max(j0, 0), cj1 = std::min(j1, s.ny - 1);
    if (ci0 > ci1 || cj0 > cj1) return best;
    Coordinates xc(ci1 - ci0 + 1), yc(cj1 - cj0 + 1);
    float* const xs = xc.data();
    float* const ys = yc.data();
    running_coordinates(s.x0, s.cell, i0, ci0, ci1, xs);
    running_coordinates(s.y0, s.cell, j0, cj0, cj1, ys);
    auto block = [&](int a, int b) {
        const int bi0 = std::max(ci0, a * kBlock), bi1 = std::min(ci1, a * kBlock + kBlock - 1);
        const int bj0 = std::max(cj0, b * kBlock), bj1 = std::min(cj1, b * kBlock + kBlock - 1);
        if (prune) {
            // The block's cells lie no nearer the axis than its nearest row and column: no entry of
            // theirs is above the highest entry from that distance on.
            const float dx = std::max({0.0f, xs[bi0 - ci0] - x, x - xs[bi1 - ci0]});
            const float dy = std::max({0.0f, ys[bj0 - cj0] - y, y - ys[bj1 - cj0]});
            const int e = table_index((dx * dx + dy * dy) * 1000.0f);
            if (e >= len) return;
            const float top = s.tops[static_cast<std::size_t>(a) + static_cast<std::size_t>(b) * static_cast<std::size_t>(s.bx)];
            if (!(top + p.beyond[static_cast<std::size_t>(e)] > best)) return;
        }
        for (int j = bj0; j <= bj1; ++j) {
            const float* row = s.cells.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(s.nx);
            const float ddy = ys[j - cj0] - y;
            for (int i = bi0; i <= bi1; ++i) {
                const float ddx = xs[i - ci0] - x;
                const int e = table_index((ddx * ddx + ddy * ddy) * 1000.0f);
                if (e >= len) continue;
                const float v = t[e] + row[i];
                if (v > best) best = v;
            }
        }
    };
    const int ca = std::clamp(ix_of(s, x), ci0, ci1) / kBlock, cb = std::clamp(iy_of(s, y), cj0, cj1) / kBlock;
    block(ca, cb);
    for (int b = cj0 / kBlock; b <= cj1 / kBlock; ++b)
        for (int a = ci0 / kBlock; a <= ci1 / kBlock; ++a)
            if (a != ca || b != cb) block(a, b);
    return best;
}

}  // namespace

float ZBuffer::drop_cutter(float x, float y, int k) const {
    const Grid& s = *state_;
    const Profile* p = profile(s.cutters, k);
    return p && have_grid(s) ? drop_over_blocks(s, *p, x, y, true) : kZbufNone;
}

// Every cell of the footprint read, the reference of the one above.
float ZBuffer::drop_cutter_reference(float x, float y, int k) const {
    const Grid& s = *state_;
    const Profile* p = profile(s.cutters, k);
    return p && have_grid(s) ? drop_over_blocks(s, *p, x, y, false) : kZbufNone;
}

namespace {

// Calls f(cell height, profile entry) over holder k's footprint clipped to the creation box; false
// when the holder's square does not meet the box.
template <class F>
bool holder_cells(const Grid& s, float x, float y, int k, F&& f) {
    const Profile* p = profile(s.holders, k);
    if (!p || !have_grid(s)) return false;
    const float r = p->radius;
    if (x - r > s.xmax || x + r < s.xmin || y - r > s.ymax || y + r < s.ymin) return false;
    const float* t = p->table.data();
    const int len = static_cast<int>(p->table.size());
    for_cells(s, ix_of(s, std::max(s.xmin, x - r)), ix_of(s, std::min(s.xmax, x + r)),
              iy_of(s, std::max(s.ymin, y - r)), iy_of(s, std::min(s.ymax, y + r)), [&](float h, float cx, float cy) {
                  const float ddx = cx - x, ddy = cy - y;
                  const int i = table_index((ddx * ddx + ddy * ddy) * 1000.0f);
                  f(h, i < len ? t[i] : kOutsideHolder);
              });
    return true;
}

}  // namespace

float ZBuffer::drop_holder(float x, float y, int k) const {
    float best = kZbufNone;
    holder_cells(*state_, x, y, k, [&](float h, float e) {
        if (h - e > best) best = h - e;
    });
    return best;
}

float ZBuffer::holder_collision(float x, float y, float z, int k) const {
    float depth = 0.0f;
    holder_cells(*state_, x, y, k, [&](float h, float e) {
        const float v = h - (e + z);
        if (v > depth) depth = v;
    });
    return depth;
}

int ZBuffer::save_grid(const std::string& file) const {
    const Grid& s = *state_;
    tvk::UniqueFile f = tvk::open_file(file.c_str(), "wb");
    if (!f) return -1;
    const bool cells = have_grid(s);
    unsigned char head[kHeaderSize];
    tvk::store_f32(head + kXmin.offset, s.xmin, kSwapped);
    tvk::store_f32(head + kXmax.offset, s.xmax, kSwapped);
    tvk::store_f32(head + kYmin.offset, s.ymin, kSwapped);
    tvk::store_f32(head + kYmax.offset, s.ymax, kSwapped);
    tvk::store_f32(head + kX0.offset, s.x0, kSwapped);
    tvk::store_f32(head + kY0.offset, s.y0, kSwapped);
    tvk::store_f32(head + kCell.offset, s.cell, kSwapped);
    tvk::store_i32(head + kNx.offset, cells ? s.nx : 0, kSwapped);
    tvk::store_i32(head + kNy.offset, cells ? s.ny : 0, kSwapped);
    std::string out;
    out.reserve(kHeaderSize + 4 * s.cells.size());
    out.append(reinterpret_cast<const char*>(head), kHeaderSize);
    if (cells) {
        if constexpr (!kSwapped) {
            out.append(reinterpret_cast<const char*>(s.cells.data()), 4 * s.cells.size());
        } else {
            char bytes[4];
            for (float v : s.cells) {
                tvk::store_f32(bytes, v, kSwapped);
                out.append(bytes, 4);
            }
        }
    }
    if (std::fwrite(out.data(), 1, out.size(), f.get()) != out.size()) return -1;
    return tvk::close_file(f) ? 0 : -1;
}

int ZBuffer::load_grid(const std::string& file) {
    tvk::UniqueFile f = tvk::open_file(file.c_str(), "rb");
    if (!f) return -1;
    unsigned char head[kHeaderSize];
    if (std::fread(head, 1, kHeaderSize, f.get()) != kHeaderSize) return -1;
    const float cell = tvk::load_f32(head + kCell.offset, kSwapped);
    const std::int32_t nx = tvk::load_i32(head + kNx.offset, kSwapped), ny = tvk::load_i32(head + kNy.offset, kSwapped);
    // The file has no magic: its sizes must agree with its length before anything is allocated.
    if (nx < 1 || ny < 1 || !(cell > 0.0f) || !std::isfinite(cell)) return -1;
    const auto count = static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny);
    if (count > std::numeric_limits<std::size_t>::max() / 8) return -1;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f.get());
    if (size < 0 || static_cast<std::uint64_t>(size) != kHeaderSize + 4 * count) return -1;
    if (std::fseek(f.get(), kHeaderSize, SEEK_SET) != 0) return -1;
    std::vector<float> cells;
    try {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(4 * count));
        if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return -1;
        cells.resize(static_cast<std::size_t>(count));
        if constexpr (!kSwapped)
            std::memcpy(cells.data(), bytes.data(), bytes.size());
        else
            for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = tvk::load_f32(bytes.data() + 4 * i, kSwapped);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    Grid& s = *state_;
    const bool cell_changed = s.cell != cell;
    s.xmin = tvk::load_f32(head + kXmin.offset, kSwapped);
    s.xmax = tvk::load_f32(head + kXmax.offset, kSwapped);
    s.ymin = tvk::load_f32(head + kYmin.offset, kSwapped);
    s.ymax = tvk::load_f32(head + kYmax.offset, kSwapped);
    s.x0 = tvk::load_f32(head + kX0.offset, kSwapped);
    s.y0 = tvk::load_f32(head + kY0.offset, kSwapped);
    s.cell = cell;
    s.nx = nx;
    s.ny = ny;
    s.cells = std::move(cells);
    refresh_all_tops(s);
    if (cell_changed) rebuild_profiles(s);
    return 0;
}

void ZBuffer::write_sections(const std::string& file, float xmin, float xmax, float ymin, float ymax, int type,
                             int code) const {
    const Grid& s = *state_;
    if (!have_grid(s)) {
        sections(s, file, 0, -1, 0, -1, type, code);
        return;
    }
    sections(s, file, ix_of(s, xmin), ix_of(s, xmax), iy_of(s, ymin), iy_of(s, ymax), type, code);
}

void ZBuffer::write_sections_all(const std::string& file, int type, int code) const {
    const Grid& s = *state_;
    sections(s, file, 0, s.nx - 1, 0, s.ny - 1, type, code);
}

void ZBuffer::write_window_mesh(const std::string& file, float xmin, float xmax, float ymin, float ymax) const {
    const Grid& s = *state_;
    if (!have_grid(s)) {
        mesh(s, file, 0, -1, 0, -1);
        return;
    }
    mesh(s, file, trunc_int((xmin - s.x0) / s.cell), trunc_int((xmax - s.x0) / s.cell),
         trunc_int((ymin - s.y0) / s.cell), trunc_int((ymax - s.y0) / s.cell));
}

void ZBuffer::write_mesh(const std::string& file) const {
    const Grid& s = *state_;
    mesh(s, file, 0, s.nx - 1, 0, s.ny - 1);
}

void ZBuffer::get_box(float& xmin, float& xmax, float& ymin, float& ymax) const {
    const Grid& s = *state_;
    xmin = s.xmin;
    xmax = s.xmax;
    ymin = s.ymin;
    ymax = s.ymax;
}

float ZBuffer::get_step() const { return state_->cell; }

void ZBuffer::set_step(float cell) {
    Grid& s = *state_;
    if (s.cell == cell) return;
    s.cell = cell;
    if (cell > 0.0f) rebuild_profiles(s);
}

ZbufView ZBuffer::view() const {
    const Grid& s = *state_;
    return {s.x0, s.y0, s.cell, have_grid(s) ? s.nx : 0, have_grid(s) ? s.ny : 0,
            have_grid(s) ? s.cells.data() : nullptr};
}

int ZBuffer::cutter_table_length(int k) const {
    const Profile* p = profile(state_->cutters, k);
    return p ? static_cast<int>(p->table.size()) : 0;
}

float ZBuffer::cutter_entry(int k, int i) const {
    const Profile* p = profile(state_->cutters, k);
    return p && i >= 0 && i < static_cast<int>(p->table.size()) ? p->table[static_cast<std::size_t>(i)] : kOutsideCutter;
}

int ZBuffer::holder_table_length(int k) const {
    const Profile* p = profile(state_->holders, k);
    return p ? static_cast<int>(p->table.size()) : 0;
}

float ZBuffer::holder_entry(int k, int i) const {
    const Profile* p = profile(state_->holders, k);
    return p && i >= 0 && i < static_cast<int>(p->table.size()) ? p->table[static_cast<std::size_t>(i)] : kOutsideHolder;
}

// ---- value forms --------------------------------------------------------------------------------

namespace {

// The z-buffer of the zbuf_ and wf_ forms.
ZBuffer& zbuf() {
    static ZBuffer z;
    return z;
}

}  // namespace

int zbuf_create_grid(float cell, float xmin, float xmax, float ymin, float ymax, float margin, float height) {
    return zbuf().create_grid(cell, xmin, xmax, ymin, ymax, margin, height);
}
void zbuf_fill_rect(float height) { zbuf().fill_rect(height); }
void zbuf_raise_segment(float x1, float y1, float z1, float x2, float y2, float z2) {
    zbuf().raise_segment(x1, y1, z1, x2, y2, z2);
}
void zbuf_free_grid() { zbuf().free_grid(); }
int zbuf_add_cutter(float corner_radius, float radius) { return zbuf().add_cutter(corner_radius, radius); }
int zbuf_add_holder(const std::string& file, float base_height, float clearance) {
    return zbuf().add_holder(file, base_height, clearance);
}
void zbuf_free_cutter(int k) { zbuf().free_cutter(k); }
void zbuf_free_holder(int k) { zbuf().free_holder(k); }
void zbuf_cut_point(float x, float y, float z, int k) { zbuf().cut_point(x, y, z, k); }
void zbuf_cut_segment(float x1, float y1, float z1, float x2, float y2, float z2, int k) {
    zbuf().cut_segment(x1, y1, z1, x2, y2, z2, k);
}
float zbuf_max_in_disc(float x, float y, float r) { return zbuf().max_in_disc(x, y, r); }
float zbuf_max_along_segment(float x1, float y1, float x2, float y2, float r) {
    return zbuf().max_along_segment(x1, y1, x2, y2, r);
}
float zbuf_drop_cutter(float x, float y, int k) { return zbuf().drop_cutter(x, y, k); }
float zbuf_drop_holder(float x, float y, int k) { return zbuf().drop_holder(x, y, k); }
float zbuf_holder_collision(float x, float y, float z, int k) { return zbuf().holder_collision(x, y, z, k); }
int zbuf_save_grid(const std::string& file) { return zbuf().save_grid(file); }
int zbuf_load_grid(const std::string& file) { return zbuf().load_grid(file); }
void zbuf_write_sections(const std::string& file, float xmin, float xmax, float ymin, float ymax, int type,
                         int code) {
    zbuf().write_sections(file, xmin, xmax, ymin, ymax, type, code);
}
void zbuf_write_sections_all(const std::string& file, int type, int code) {
    zbuf().write_sections_all(file, type, code);
}
void zbuf_write_window_mesh(const std::string& file, float xmin, float xmax, float ymin, float ymax) {
    zbuf().write_window_mesh(file, xmin, xmax, ymin, ymax);
}
void zbuf_write_mesh(const std::string& file) { zbuf().write_mesh(file); }
void zbuf_get_box(float& xmin, float& xmax, float& ymin, float& ymax) { zbuf().get_box(xmin, xmax, ymin, ymax); }
float zbuf_get_step() { return zbuf().get_step(); }
void zbuf_set_step(float cell) { zbuf().set_step(cell); }
ZbufView zbuf_view() { return zbuf().view(); }
int zbuf_cutter_table_length(int k) { return zbuf().cutter_table_length(k); }
float zbuf_cutter_entry(int k, int i) { return zbuf().cutter_entry(k, i); }
int zbuf_holder_table_length(int k) { return zbuf().holder_table_length(k); }
float zbuf_holder_entry(int k, int i) { return zbuf().holder_entry(k, i); }

void zbuf_reset() { zbuf() = ZBuffer(); }

const bool state_registered =
    tvk::register_module_state("calc/lib/zbuf1", zbuf_reset, tvk::ResetOrder::program);

// ---- by-reference forms -------------------------------------------------------------------------

void wf_create_grid(const float& cell, const float& xmin, const float& xmax, const float& ymin, const float& ymax,
                    const float& margin, const float& height, int& status) {
    status = zbuf_create_grid(cell, xmin, xmax, ymin, ymax, margin, height);
}
void wf_fill_rect(const float& height) { zbuf_fill_rect(height); }
void wf_raise_segment(const float& x1, const float& y1, const float& z1, const float& x2, const float& y2,
                      const float& z2) {
    zbuf_raise_segment(x1, y1, z1, x2, y2, z2);
}
void wf_add_cutter(const float& corner_radius, const float& radius, int& index) {
    index = zbuf_add_cutter(corner_radius, radius);
}
void wf_add_holder(const char* file, const int& file_length, const float& base_height, const float& clearance,
                   int& index) {
    index = zbuf_add_holder(name_of(file, file_length), base_height, clearance);
}
void wf_cut_point(const float& x, const float& y, const float& z, const int& k) { zbuf_cut_point(x, y, z, k); }
void wf_cut_segment(const float& x1, const float& y1, const float& z1, const float& x2, const float& y2,
                    const float& z2, const int& k) {
    zbuf_cut_segment(x1, y1, z1, x2, y2, z2, k);
}
void wf_max_in_disc(const float& x, const float& y, const float& r, float& height) {
    height = zbuf_max_in_disc(x, y, r);
}
void wf_max_along_segment(const float& x1, const float& y1, const float& x2, const float& y2, const float& r,
                          float& height) {
    height = zbuf_max_along_segment(x1, y1, x2, y2, r);
}
void wf_drop_cutter(const float& x, const float& y, const int& k, float& height) { height = zbuf_drop_cutter(x, y, k); }
void wf_drop_holder(const float& x, const float& y, const int& k, float& height) { height = zbuf_drop_holder(x, y, k); }
void wf_holder_collision(const float& x, const float& y, const float& z, const int& k, float& depth) {
    depth = zbuf_holder_collision(x, y, z, k);
}
void wf_save_grid(const char* file, const int& file_length, int& status) {
    status = zbuf_save_grid(name_of(file, file_length));
}
void wf_load_grid(const char* file, const int& file_length, int& status) {
    status = zbuf_load_grid(name_of(file, file_length));
}
void wf_write_sections(const char* file, const int& file_length, const float& xmin, const float& xmax,
                       const float& ymin, const float& ymax, const int& type, const int& code) {
    zbuf_write_sections(name_of(file, file_length), xmin, xmax, ymin, ymax, type, code);
}
void wf_write_window_mesh(const char* file, const int& file_length, const float& xmin, const float& xmax,
                          const float& ymin, const float& ymax) {
    zbuf_write_window_mesh(name_of(file, file_length), xmin, xmax, ymin, ymax);
}
void wf_free_grid() { zbuf_free_grid(); }
void wf_free_cutter(const int& k) { zbuf_free_cutter(k); }
void wf_free_holder(const int& k) { zbuf_free_holder(k); }
void wf_get_box(float& xmin, float& xmax, float& ymin, float& ymax) { zbuf_get_box(xmin, xmax, ymin, ymax); }
void wf_get_step(float& cell) { cell = zbuf_get_step(); }
void wf_set_step(const float& cell) { zbuf_set_step(cell); }

}  // namespace calc
