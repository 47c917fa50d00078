#include "testkit/fieldgen.h"

#include "calc/lib/threads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace testkit {

struct FieldMap::Raster {
    float cell = 0.05f;
    int pad = 2;                 // samples outside the box on every side
    int nx = 0, ny = 0;          // samples
    int bx = 0, by = 0;          // samples inside the box
    float ox = 0.0f, oy = 0.0f;  // the first sample's centre
    std::vector<float> height;   // +inf: always part, -inf: never
    float lowest = 0.0f;         // the lowest height inside the box

    float x(int i) const { return ox + static_cast<float>(i) * cell; }
    float y(int j) const { return oy + static_cast<float>(j) * cell; }
};

namespace {

using Raster = FieldMap::Raster;

constexpr double kInf = 1e20;
constexpr float kFarAway = 1e9f;

std::shared_ptr<const Raster> make_raster(const FieldScene& s) {
    if (!s.height || !(s.cell > 0.0f) || !(s.x1 > s.x0) || !(s.y1 > s.y0) || !(s.step > 0.0f) || !(s.level_step > 0.0f))
        throw std::invalid_argument("fieldgen: a scene needs a height field, a box, a cell and steps above 0");
    auto r = std::make_shared<Raster>();
    r->cell = s.cell;
    // In an open scene the reach round a part at the box's edge must stay on the raster.
    r->pad = s.open ? static_cast<int>(std::ceil((s.tool.reach() + std::max(0.0f, s.lead_out)) / s.cell)) + 3 : 2;
    r->bx = std::max(1, static_cast<int>(std::ceil((s.x1 - s.x0) / s.cell - 1e-4f)));
    r->by = std::max(1, static_cast<int>(std::ceil((s.y1 - s.y0) / s.cell - 1e-4f)));
    r->nx = r->bx + 2 * r->pad;
    r->ny = r->by + 2 * r->pad;
    r->ox = s.x0 + (0.5f - static_cast<float>(r->pad)) * s.cell;
    r->oy = s.y0 + (0.5f - static_cast<float>(r->pad)) * s.cell;
    r->height.assign(static_cast<std::size_t>(r->nx) * static_cast<std::size_t>(r->ny), 0.0f);
    const float outside = s.open ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    // Rows in bands, one band a thread; the lowest height is the lowest of the bands'.
    const std::size_t bands = static_cast<std::size_t>(std::max(1, std::min(s.threads, r->ny)));
    std::vector<float> lowest(bands, std::numeric_limits<float>::infinity());
    calc::parallel_for(bands, [&](std::size_t b) {
        const int j0 = static_cast<int>(b * static_cast<std::size_t>(r->ny) / bands);
        const int j1 = static_cast<int>((b + 1) * static_cast<std::size_t>(r->ny) / bands);
        for (int j = j0; j < j1; ++j) {
            for (int i = 0; i < r->nx; ++i) {
                const bool inside = i >= r->pad && i < r->pad + r->bx && j >= r->pad && j < r->pad + r->by;
                float h = outside;
                if (inside) {
                    h = s.height(r->x(i), r->y(j));
                    lowest[b] = std::min(lowest[b], h);
                }
                r->height[static_cast<std::size_t>(j) * static_cast<std::size_t>(r->nx) + static_cast<std::size_t>(i)] = h;
            }
        }
    }, s.threads);
    r->lowest = *std::min_element(lowest.begin(), lowest.end());
    return r;
}

// Exact squared distance transform of one line: the lower envelope of the parabolas of the samples
// that are part; none of them gives kInf everywhere.
void distance_1d(const std::vector<double>& f, std::vector<double>& d, std::vector<int>& v, std::vector<double>& z) {
    const int n = static_cast<int>(f.size());
    int k = -1;
    for (int q = 0; q < n; ++q) {
        const double fq = f[static_cast<std::size_t>(q)];
        if (fq >= kInf)
            continue;
        double s = -kInf;
        while (k >= 0) {
            const int p = v[static_cast<std::size_t>(k)];
            s = ((fq + static_cast<double>(q) * q) - (f[static_cast<std::size_t>(p)] + static_cast<double>(p) * p)) /
                (2.0 * (q - p));
            if (s > z[static_cast<std::size_t>(k)])
                break;
            --k;
        }
        ++k;
        v[static_cast<std::size_t>(k)] = q;
        z[static_cast<std::size_t>(k)] = k == 0 ? -kInf : s;
        z[static_cast<std::size_t>(k) + 1] = kInf;
    }
    if (k < 0) {
        std::fill(d.begin(), d.end(), kInf);
        return;
    }
    for (int q = 0, j = 0; q < n; ++q) {
        while (z[static_cast<std::size_t>(j) + 1] < q)
            ++j;
        const int p = v[static_cast<std::size_t>(j)];
        d[static_cast<std::size_t>(q)] = (q - p) * static_cast<double>(q - p) + f[static_cast<std::size_t>(p)];
    }
}

double signed_area(const GenLoop& loop) {
    double a = 0.0;
    for (std::size_t i = 0; i + 1 < loop.size(); ++i)
        a += static_cast<double>(loop[i].x) * loop[i + 1].y - static_cast<double>(loop[i + 1].x) * loop[i].y;
    return a / 2.0;
}

bool closed(const GenLoop& loop) {
    return loop.size() >= 4 && loop.front().x == loop.back().x && loop.front().y == loop.back().y;
}

bool inside(const GenPoint& p, const GenLoop& loop) {
    bool in = false;
    for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const GenPoint& a = loop[i];
        const GenPoint& b = loop[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

double segment_distance(const GenPoint& p, const GenPoint& a, const GenPoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double q = dx * dx + dy * dy;
    double t = q > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / q : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Douglas-Peucker: the points kept within the tolerance; the ends always.
GenLoop simplify(const GenLoop& pts, double tolerance) {
    if (pts.size() <= 2)
        return pts;
    std::vector<bool> keep(pts.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, pts.size() - 1}};
    // A closed loop is first split at its farthest point from its start.
    if (closed(pts)) {
        std::size_t far = 1;
        double best = -1.0;
        for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
            const double d = std::hypot(pts[i].x - pts[0].x, pts[i].y - pts[0].y);
            if (d > best)
                best = d, far = i;
        }
        keep[far] = true;
        stack = {{0, far}, {far, pts.size() - 1}};
    }
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        double best = -1.0;
        std::size_t at = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double d = segment_distance(pts[i], pts[a], pts[b]);
            if (d > best)
                best = d, at = i;
        }
        if (best > tolerance) {
            keep[at] = true;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
    GenLoop out;
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (keep[i])
            out.push_back(pts[i]);
    return out;
}

// The parts of a polyline inside the box; a closed loop wholly inside stays closed.
std::vector<GenLoop> clip_to_box(const GenLoop& line, float x0, float x1, float y0, float y1) {
    auto in_box = [&](const GenPoint& p) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; };
    std::vector<GenLoop> parts;
    GenLoop current;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const GenPoint a = line[i], b = line[i + 1];
        // Liang-Barsky: the stretch [t0, t1] of ab inside the box.
        double t0 = 0.0, t1 = 1.0;
        const double dx = b.x - a.x, dy = b.y - a.y;
        bool visible = true;
        for (const auto& [p, q] : {std::pair{-dx, static_cast<double>(a.x - x0)}, std::pair{dx, static_cast<double>(x1 - a.x)},
                                   std::pair{-dy, static_cast<double>(a.y - y0)}, std::pair{dy, static_cast<double>(y1 - a.y)}}) {
            if (p == 0.0) {
                if (q < 0.0)
                    visible = false;
                continue;
            }
            const double t = q / p;
            if (p < 0.0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        if (!visible || t0 > t1) {
            if (current.size() >= 2)
                parts.push_back(current);
            current.clear();
            continue;
        }
        const GenPoint pa{static_cast<float>(a.x + t0 * dx), static_cast<float>(a.y + t0 * dy)};
        const GenPoint pb{static_cast<float>(a.x + t1 * dx), static_cast<float>(a.y + t1 * dy)};
        if (t0 > 0.0 && current.size() >= 2)
            parts.push_back(current);
        if (t0 > 0.0 || current.empty())
            current = {t0 > 0.0 ? pa : a};
        current.push_back(t1 < 1.0 ? pb : b);
        if (t1 < 1.0) {
            if (current.size() >= 2)
                parts.push_back(current);
            current.clear();
        }
    }
    if (current.size() >= 2)
        parts.push_back(current);
    // A loop cut open joins its last part to its first.
    if (closed(line) && parts.size() >= 2 && in_box(line.front())) {
        GenLoop joined = parts.back();
        joined.insert(joined.end(), parts.front().begin() + 1, parts.front().end());
        parts.front() = joined;
        parts.pop_back();
    }
    return parts;
}

}  // namespace

FieldMap::FieldMap(const FieldScene& scene, float z) : FieldMap(scene, make_raster(scene), z) {}

FieldMap::FieldMap(const FieldScene& s, std::shared_ptr<const Raster> raster, float z)
    : raster_(std::move(raster)), x0_(s.x0), x1_(s.x1), y0_(s.y0), y1_(s.y1), open_(s.open),
      lead_out_(std::max(0.0f, s.lead_out)), tolerance_(s.tolerance), threads_(std::max(1, s.threads)) {
    const Raster& r = *raster_;
    const std::size_t nx = static_cast<std::size_t>(r.nx), ny = static_cast<std::size_t>(r.ny);
    // Part where it stands higher than the tool tip less the allowance.
    const float limit = z - s.tool.allowance + 1e-4f;
    std::vector<double> grid(nx * ny);
    for (std::size_t k = 0; k < grid.size(); ++k)
        grid[k] = r.height[k] > limit ? 0.0 : kInf;
    // The columns, then the rows, each line on its own: in bands of lines, one band a thread.
    auto lines = [&](std::size_t count, std::size_t length, std::size_t along, std::size_t across) {
        const std::size_t bands = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(1, threads_)));
        calc::parallel_for(bands, [&](std::size_t b) {
            std::vector<double> f(length), d(length), zz(length + 1);
            std::vector<int> v(length);
            for (std::size_t line = b * count / bands; line < (b + 1) * count / bands; ++line) {
                for (std::size_t k = 0; k < length; ++k)
                    f[k] = grid[k * along + line * across];
                distance_1d(f, d, v, zz);
                for (std::size_t k = 0; k < length; ++k)
                    grid[k * along + line * across] = d[k];
            }
        }, threads_);
    };
    lines(nx, ny, nx, 1);
    lines(ny, nx, 1, nx);
    // From sample centres to the part's edge, half a cell nearer.
    const float reach = s.tool.reach();
    dist_.resize(grid.size());
    for (std::size_t k = 0; k < grid.size(); ++k) {
        const double sq = grid[k];
        const float dist = sq >= kInf ? kFarAway
                           : sq == 0.0 ? -0.5f * r.cell
                                       : static_cast<float>(std::sqrt(sq)) * r.cell - 0.5f * r.cell;
        dist_[k] = dist - reach;
    }
}

float FieldMap::clearance(float x, float y) const {
    const Raster& r = *raster_;
    const float fx = std::clamp((x - r.ox) / r.cell, 0.0f, static_cast<float>(r.nx - 1));
    const float fy = std::clamp((y - r.oy) / r.cell, 0.0f, static_cast<float>(r.ny - 1));
    const int i = std::min(static_cast<int>(fx), r.nx - 2);
    const int j = std::min(static_cast<int>(fy), r.ny - 2);
    const float u = fx - static_cast<float>(i), w = fy - static_cast<float>(j);
    auto at = [&](int a, int b) {
        return dist_[static_cast<std::size_t>(b) * static_cast<std::size_t>(r.nx) + static_cast<std::size_t>(a)];
    };
    return (1 - u) * (1 - w) * at(i, j) + u * (1 - w) * at(i + 1, j) + u * w * at(i + 1, j + 1) + (1 - u) * w * at(i, j + 1);
}

std::vector<GenLoop> FieldMap::iso_lines(float c, bool cut_at_box) const {
    return iso_line_sets({c}, cut_at_box).front();
}

std::vector<std::vector<GenLoop>> FieldMap::iso_line_sets(const std::vector<float>& cs, bool cut_at_box) const {
    const Raster& r = *raster_;
    const int nx = r.nx, ny = r.ny;
    auto value = [&](int i, int j) {
        return dist_[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i)];
    };
    // Edges: 2 (j nx + i) from sample (i, j) to (i + 1, j), and + 1 to (i, j + 1).
    auto edge_point = [&](long e, float c) {
        const int base = static_cast<int>(e / 2);
        const int i = base % nx, j = base / nx;
        const bool vertical = e % 2 == 1;
        const float v0 = value(i, j);
        const float v1 = vertical ? value(i, j + 1) : value(i + 1, j);
        const float t = (c - v0) / (v1 - v0);
        return vertical ? GenPoint{r.x(i), r.y(j) + t * r.cell} : GenPoint{r.x(i) + t * r.cell, r.y(j)};
    };
    struct Seg {
        long from, to;
    };
    // One pass over the squares for all the levels (ascending). A sample's band is the number of levels
    // at or below its value; a square crosses the levels from its lowest band to below its highest.
    const float* d = dist_.data();
    std::vector<int> band(dist_.size());
    const std::size_t chunks = static_cast<std::size_t>(std::max(1, threads_));
    calc::parallel_for(chunks, [&](std::size_t c) {
        for (std::size_t k = c * band.size() / chunks; k < (c + 1) * band.size() / chunks; ++k)
            band[k] = static_cast<int>(std::upper_bound(cs.begin(), cs.end(), d[k]) - cs.begin());
    }, threads_);
    const int* bd = band.data();
    // Rows in bands, one band a thread, each with segments of its own, joined in row order.
    const std::size_t rows = static_cast<std::size_t>(std::max(0, ny - 1));
    const std::size_t row_bands = std::max<std::size_t>(1, std::min(rows, chunks));
    std::vector<std::vector<std::vector<Seg>>> band_segs(row_bands, std::vector<std::vector<Seg>>(cs.size()));
    calc::parallel_for(row_bands, [&](std::size_t rb) {
        std::vector<std::vector<Seg>>& segs = band_segs[rb];
        for (int j = static_cast<int>(rb * rows / row_bands); j < static_cast<int>((rb + 1) * rows / row_bands); ++j) {
            const std::size_t row = static_cast<std::size_t>(j) * static_cast<std::size_t>(nx);
            for (int i = 0; i + 1 < nx; ++i) {
                const std::size_t a = row + static_cast<std::size_t>(i);
                const std::size_t up = a + static_cast<std::size_t>(nx);
                const int b[4] = {bd[a], bd[a + 1], bd[up + 1], bd[up]};
                const int lo = std::min(std::min(b[0], b[1]), std::min(b[2], b[3]));
                const int hi = std::max(std::max(b[0], b[1]), std::max(b[2], b[3]));
                if (lo == hi)
                    continue;
                const float v[4] = {d[a], d[a + 1], d[up + 1], d[up]};
                const long base = 2L * (static_cast<long>(j) * nx + i);
                // The square's edges counter-clockwise: bottom, right, top, left.
                const long edges[4] = {base, 2L * (static_cast<long>(j) * nx + i + 1) + 1,
                                       2L * (static_cast<long>(j + 1) * nx + i), base + 1};
                for (int level = lo; level < hi; ++level) {
                    const float c = cs[static_cast<std::size_t>(level)];
                    const bool in[4] = {v[0] >= c, v[1] >= c, v[2] >= c, v[3] >= c};
                    long edge[4];
                    bool exit[4];  // from inside to outside, going round
                    std::size_t n = 0;
                    for (int k = 0; k < 4; ++k) {
                        if (in[k] != in[(k + 1) % 4]) {
                            edge[n] = edges[k];
                            exit[n++] = in[k];
                        }
                    }
                    // The region on the left: from where it is left to where it is entered. A saddle joins
                    // the inside corners when its middle is inside.
                    const bool middle_in = (v[0] + v[1] + v[2] + v[3]) / 4.0f >= c;
                    for (std::size_t k = 0; k < n; ++k) {
                        if (exit[k])
                            segs[static_cast<std::size_t>(level)].push_back(
                                {edge[k], n == 2 || middle_in ? edge[(k + 1) % n] : edge[(k + n - 1) % n]});
                    }
                }
            }
        }
    }, threads_);
    std::vector<std::vector<Seg>> segs(cs.size());
    for (std::vector<std::vector<Seg>>& b : band_segs)
        for (std::size_t l = 0; l < cs.size(); ++l)
            segs[l].insert(segs[l].end(), b[l].begin(), b[l].end());

    std::vector<std::vector<GenLoop>> out(cs.size());
    // Each level's lines on their own.
    calc::parallel_for(cs.size(), [&](std::size_t l) {
        const std::vector<Seg>& ss = segs[l];
        const float c = cs[l];
        std::unordered_map<long, std::size_t> starting;
        std::unordered_map<long, bool> ending;
        for (std::size_t k = 0; k < ss.size(); ++k) {
            starting[ss[k].from] = k;
            ending[ss[k].to] = true;
        }
        std::vector<bool> used(ss.size(), false);
        std::vector<GenLoop> lines;
        auto follow = [&](std::size_t k) {
            GenLoop line{edge_point(ss[k].from, c)};
            while (!used[k]) {
                used[k] = true;
                const GenPoint p = edge_point(ss[k].to, c);
                if (p.x != line.back().x || p.y != line.back().y)
                    line.push_back(p);
                const auto next = starting.find(ss[k].to);
                if (next == starting.end())
                    break;
                k = next->second;
            }
            return line;
        };
        // Lines that leave the raster first, then the loops.
        for (std::size_t k = 0; k < ss.size(); ++k)
            if (!used[k] && !ending.count(ss[k].from))
                lines.push_back(follow(k));
        for (std::size_t k = 0; k < ss.size(); ++k)
            if (!used[k])
                lines.push_back(follow(k));
        for (const GenLoop& line : lines) {
            const GenLoop simple = simplify(line, tolerance_);
            if (simple.size() < 2 || (closed(line) && simple.size() < 4))
                continue;
            if (!open_ || !cut_at_box) {
                out[l].push_back(simple);
                continue;
            }
            for (GenLoop& part : clip_to_box(simple, x0_ - lead_out_, x1_ + lead_out_, y0_ - lead_out_, y1_ + lead_out_))
                if (part.size() >= 2)
                    out[l].push_back(std::move(part));
        }
    }, threads_);
    return out;
}

float FieldMap::highest() const { return *std::max_element(dist_.begin(), dist_.end()); }

namespace {

// The limits of the roughing run's tables.
constexpr std::size_t kSectionPoints = 5000;
constexpr std::size_t kContourPoints = 5000;
constexpr std::size_t kPiecePoints = 50000;
constexpr std::size_t kPieceContours = 1000;
constexpr std::size_t kPieces = 99;

// A level that holds more than the tables take: what it holds, without the level's number, which is
// known only once the levels above it are kept.
struct TooMuch {
    std::string what;
};

void check(bool ok, const char* what) {
    if (!ok)
        throw TooMuch{what};
}

RoughScene chain_scene(const FieldScene& s) {
    RoughScene rs;
    rs.top = s.top;
    rs.x0 = s.x0, rs.x1 = s.x1, rs.y0 = s.y0, rs.y1 = s.y1;
    rs.tool = s.tool;
    rs.step = s.step;
    rs.level_step = s.level_step;
    rs.max_levels = s.max_levels;
    rs.approach = s.approach;
    rs.ramp_angle = s.ramp_angle;
    rs.tool_number = s.tool_number;
    rs.values = s.values;
    if (s.open && !rs.values.count(27))
        rs.values[27] = 0.0f;
    return rs;
}

}  // namespace

namespace {

// The deepest point of the map's region on a grid of 65 by 65 points of the box.
GenPoint deepest_point(const FieldScene& s, const FieldMap& map) {
    GenPoint at;
    float best = -1e30f;
    for (int i = 0; i <= 64; ++i) {
        for (int j = 0; j <= 64; ++j) {
            const float x = s.x0 + (s.x1 - s.x0) * static_cast<float>(i) / 64.0f;
            const float y = s.y0 + (s.y1 - s.y0) * static_cast<float>(j) / 64.0f;
            const float c = map.clearance(x, y);
            if (c > best)
                best = c, at = {x, y};
        }
    }
    return at;
}

// The section and pieces of the level with its tip at z, numbered 0; no pieces when it holds nothing.
GenLevel field_level(const FieldScene& s, const std::shared_ptr<const Raster>& raster, float z) {
    const FieldMap map(s, raster, z);
    GenLevel level;
    level.z = z + s.tool.corner;
    // The section: the region's edge, whole.
    level.section = map.iso_lines(0.0f, false);
    if (level.section.empty())
        return level;
    std::size_t section_points = 0;
    for (const GenLoop& l : level.section)
        section_points += l.size() + 1;
    check(section_points <= kSectionPoints, "section of more than 5000 points");

    // Pieces: one per outer loop of the region's edge, with the islands inside it; in an open scene
    // also the open region round the part, first.
    const std::vector<GenLoop> edge = map.iso_lines(0.0f);
    std::vector<GenLoop> outers;
    for (const GenLoop& l : edge)
        if (closed(l) && signed_area(l) > 0.0)
            outers.push_back(l);
    std::vector<GenPiece> pieces(outers.size() + (s.open ? 1 : 0));
    const std::size_t open_piece = outers.size();
    // The piece of a line: the innermost outer loop round its first point (an outer loop of ring 0
    // is its own), else the open region.
    auto owner = [&](const GenLoop& l) -> std::optional<std::size_t> {
        std::optional<std::size_t> best;
        double best_area = 1e300;
        for (std::size_t o = 0; o < outers.size(); ++o) {
            const bool own = l.front().x == outers[o].front().x && l.front().y == outers[o].front().y;
            const double a = signed_area(outers[o]);
            if (a < best_area && (own || inside(l.front(), outers[o]))) {
                best = o;
                best_area = a;
            }
        }
        if (!best && s.open)
            return open_piece;
        return best;
    };
    // Rings at whole steps as far as the field reaches.
    std::vector<float> offsets;
    for (int k = 0; k <= 1000 && static_cast<float>(k) * s.step <= map.highest(); ++k)
        offsets.push_back(static_cast<float>(k) * s.step);
    const std::vector<std::vector<GenLoop>> rings = map.iso_line_sets(offsets, true);
    for (int k = 0; k < static_cast<int>(rings.size()); ++k) {
        const float offset = offsets[static_cast<std::size_t>(k)];
        const std::vector<GenLoop>& lines = rings[static_cast<std::size_t>(k)];
        if (lines.empty())
            break;
        // Outer loops of ring 0 come first in their pieces.
        for (int pass = 0; pass < 2; ++pass) {
            for (const GenLoop& l : lines) {
                const bool outer = closed(l) && signed_area(l) > 0.0;
                if ((pass == 0) != (k == 0 && outer))
                    continue;
                const std::optional<std::size_t> o = owner(l);
                if (!o)
                    continue;
                GenContour gc;
                gc.points = l;
                gc.ring = k;
                gc.offset = offset;
                gc.island = closed(l) && signed_area(l) < 0.0;
                pieces[*o].contours.push_back(std::move(gc));
            }
        }
    }
    if (s.open && !pieces.empty()) {
        // The open region first.
        std::rotate(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(open_piece), pieces.end());
    }
    std::vector<GenPiece> kept;
    for (GenPiece& p : pieces) {
        if (p.contours.empty())
            continue;
        p.number = static_cast<int>(kept.size()) + 1;
        std::size_t points = 0;
        for (const GenContour& gc : p.contours) {
            check(gc.points.size() <= kContourPoints, "contour of more than 5000 points");
            points += gc.points.size();
        }
        check(points <= kPiecePoints, "piece of more than 50000 points");
        check(p.contours.size() <= kPieceContours, "piece of more than 1000 contours");
        kept.push_back(std::move(p));
    }
    check(kept.size() <= kPieces, "more than 99 pieces");
    level.pieces = std::move(kept);
    // Its deepest point, for the plunge point of a chain that begins with it: on the map of its own
    // height as the chain finds it from the level's (the tip back from the reference point).
    const float tip = level.z - s.tool.corner;
    level.deepest = tip == z ? deepest_point(s, map) : deepest_point(s, FieldMap(s, raster, tip));
    return level;
}

// The raster's samples one level holds at once while it is made: its distance field with the lines'
// bands and the double field it is made from.
constexpr double kLevelBytesPerSample = 20.0;
constexpr double kLevelBytes = 2.0e9;  // levels made at once take at most about this much

}  // namespace

std::vector<GenLevel> generate_field_levels(const FieldScene& s) {
    const auto raster = make_raster(s);
    const double bottom = raster->lowest + s.tool.allowance;
    std::vector<GenLevel> levels;
    if (!(s.top > bottom))
        return levels;
    // The first level at first_depth under the top when it is set, the others evenly spaced under it.
    const double first = s.first_depth > 0.0f && s.top - s.first_depth > bottom ? s.top - s.first_depth : s.top;
    const int n = std::max(1, static_cast<int>(std::ceil((first - bottom) / s.level_step - 1e-9)));
    const double dz = (first - bottom) / n;
    std::vector<double> tips;
    if (first < s.top) tips.push_back(first);
    for (int i = 1; i <= n; ++i) tips.push_back(first - i * dz);
    // The levels are made at once, as many as the threads and the memory allow, each level's lines
    // with the threads left over; then they are kept in order from the top, numbered as they are kept.
    const int threads = std::max(1, s.threads);
    const double samples = static_cast<double>(raster->height.size());
    const int by_memory = static_cast<int>(std::max(1.0, kLevelBytes / (kLevelBytesPerSample * samples)));
    const int at_once = std::max(1, std::min({threads, by_memory, static_cast<int>(tips.size())}));
    FieldScene inner = s;
    inner.threads = std::max(1, threads / at_once);
    struct Made {
        GenLevel level;
        std::string too_much;  // what the level holds beyond the tables, when it does
    };
    std::vector<Made> made(tips.size());
    calc::parallel_for(tips.size(), [&](std::size_t i) {
        try {
            // z is the tool tip's height; the level is that of the tool's reference point (tip plus corner).
            made[i].level = field_level(inner, raster, static_cast<float>(tips[i]));
        } catch (const TooMuch& e) {
            made[i].too_much = e.what;
        }
    }, at_once);
    for (std::size_t i = 0; i < made.size() && static_cast<int>(levels.size()) < s.max_levels; ++i) {
        const int number = static_cast<int>(levels.size()) + 1;
        if (!made[i].too_much.empty())
            throw std::length_error("fieldgen: level " + std::to_string(number) + ": " + made[i].too_much);
        if (made[i].level.pieces.empty())
            continue;
        made[i].level.number = number;
        levels.push_back(std::move(made[i].level));
    }
    return levels;
}

FieldClearance::FieldClearance(const FieldScene& scene) : scene_(scene), raster_(make_raster(scene)) {}

float FieldClearance::operator()(float tip, float x, float y) {
    if (tip >= scene_.top) return 1.0e6f;
    auto& map = maps_[tip];
    if (!map) map = std::make_unique<FieldMap>(scene_, raster_, tip);
    return map->clearance(x, y);
}

RoughFixture field_chain(const FieldScene& s, std::vector<GenLevel> levels) {
    RoughFixture chain;
    chain.scene = chain_scene(s);
    chain.levels = std::move(levels);
    // The zone's plunge point: the deepest point of the first level's region inside the box.
    if (!chain.levels.empty())
        chain.plunge = chain.levels.front().deepest ? *chain.levels.front().deepest
                                                    : deepest_point(s, FieldMap(s, chain.levels.front().z - s.tool.corner));
    return chain;
}

std::string field_scene_head(const FieldScene& s) {
    char head[256];
    std::snprintf(head, sizeof head, "part = field\nopen = %d\nbox = %.4f %.4f %.4f %.4f\ntop = %.4f\ncell = %.4f\n",
                  s.open ? 1 : 0, s.x0, s.x1, s.y0, s.y1, s.top, s.cell);
    return head;
}

FieldFixture write_field_fixture(const FieldScene& s, const std::string& tmp, const std::string& zone,
                                 const std::string& expected) {
    FieldFixture fx;
    fx.scene = s;
    fx.chain = field_chain(s, generate_field_levels(s));
    fx.chain.tmp = tmp, fx.chain.zone = zone, fx.chain.expected = expected;
    write_chain_files(fx.chain, field_scene_head(s));
    return fx;
}

}  // namespace testkit
