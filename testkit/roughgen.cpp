/*
 * Builds the input files of a roughing run from a simple analytic part. For each level height
 * region_at gives the area open to the tool's centre, boundary turns it into closed loops, and
 * generate_levels shrinks it step by step into the contours of each piece. write_rough_fixture
 * keeps these levels in a fixture, looks for the plunge point and hands over to write_chain_files,
 * which writes the point streams, the order of the pieces and the text files. centre_clearance
 * asks the same region_at, so the contours and that clearance rest on one geometry. Inside the
 * geometry a height is the tool tip's, while GenLevel holds it raised by the corner radius.
 */
#include "testkit/roughgen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <stdexcept>

#include "calc/lib/points.h"
#include "testkit/recstream.h"
#include "testkit/textfile.h"

namespace testkit {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kChord = 0.005;  // chord tolerance of sampled arcs
constexpr float kEnd = calc::kNoValue;  // x of an end record and a separator
constexpr float kKeep = 99998.0f; // z of an end record that forbids collapse

// Coordinates stay in double until to_gen narrows them: near compares to 1e-6, and floats around
// 100 are already about 7.6e-6 apart.
struct P2 {
    double x, y;
};

// The region where the tool centre may be at one level: a rectangle, less a disc (hole), or a disc.
struct Region {
    bool disc_only = false;      // bowl: the disc itself
    double rx0 = 0, rx1 = 0, ry0 = 0, ry1 = 0;  // rectangle
    bool hole = false;           // a disc is taken out of the rectangle
    double cx = 0, cy = 0, r = 0;  // the disc
    double arc_spacing = 0;      // length between the points of its arcs; 0: by the chord tolerance

    // Moves every boundary inwards by d, so a hole grows while the rectangle or the lone disc gets
    // smaller. A rectangle 0 to 20 with a central disc of radius 4 becomes, for d = 6, 6 to 14
    // with radius 10. The result may be turned inside out, which empty() and boundary sort out.
    Region shrunk(double d) const {
        Region s = *this;
        if (disc_only) {
            s.r -= d;
        } else {
            s.rx0 += d, s.rx1 -= d, s.ry0 += d, s.ry1 -= d;
            if (hole) s.r += d;
        }
        return s;
    }
    // Judges the rectangle or the lone disc by itself; a hole that swallows the whole rectangle is
    // found in boundary. Both limits mean the same half width of 0.01, and widths gone negative by
    // shrinking count as empty too.
    bool empty() const {
        if (disc_only) return r <= 0.01;
        return rx1 - rx0 <= 0.02 || ry1 - ry0 <= 0.02;
    }
};

// The first point is repeated as the last, bit for bit, and the direction tells the side of the
// region: it lies to the left of the travel, for islands as well.
struct Loop {
    std::vector<P2> pts;  // closed
    bool island = false;
};

// Largest angle between two points of an arc whose chord stays within kChord of it, from r * (1 -
// cos(step / 2)) = kChord. For r = 10 this is about 0.0632 rad, so a full circle gets 100
// segments. The cap of kPi / 8 takes over below a radius of about 0.26, and radii up to 2 * kChord
// take a fixed coarse step.
double arc_step(double r) {
    if (r <= 2 * kChord) return kPi / 4;
    return std::min(kPi / 8, 2.0 * std::acos(1.0 - kChord / r));
}

// Points of the arc from angle a to angle b (either way round), both ends included.
std::vector<P2> arc(double cx, double cy, double r, double a, double b, double spacing) {
    // Rounding the count up keeps the segments no longer than asked. The 1e-9 stops a ratio that
    // is whole but for rounding from gaining one more segment, and at least two segments keep the
    // middle of the arc in the result.
    const int n = spacing > 0 ? std::max(2, static_cast<int>(std::ceil(std::abs(b - a) * r / spacing - 1e-9)))
                              : std::max(2, static_cast<int>(std::ceil(std::abs(b - a) / arc_step(r))));
    std::vector<P2> pts;
    for (int i = 0; i <= n; ++i) {
        const double t = a + (b - a) * i / n;
        pts.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return pts;
}

std::vector<P2> circle(double cx, double cy, double r, bool clockwise, double spacing) {
    auto pts = clockwise ? arc(cx, cy, r, 2 * kPi, 0.0, spacing) : arc(cx, cy, r, 0.0, 2 * kPi, spacing);
    // The sine of 2 * kPi is not exactly zero in floating point, so the closing point is copied
    // rather than computed.
    pts.back() = pts.front();
    return pts;
}

std::vector<P2> rectangle(const Region& g) {
    return {{g.rx0, g.ry0}, {g.rx1, g.ry0}, {g.rx1, g.ry1}, {g.rx0, g.ry1}, {g.rx0, g.ry0}};
}

// The tolerance joins points reached in two ways: a crossing on a side comes from the quadratic in
// cut_rectangle, the end of an arc at the same spot from sine and cosine.
bool near(const P2& a, const P2& b) { return std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-6; }

// The boundary loops of a rectangle less a disc that crosses its sides: pieces of sides outside the
// disc (counter-clockwise) and arcs inside the rectangle (clockwise round the disc), chained end to start.
std::vector<Loop> cut_rectangle(const Region& g) {
    const P2 corner[5] = {{g.rx0, g.ry0}, {g.rx1, g.ry0}, {g.rx1, g.ry1}, {g.rx0, g.ry1}, {g.rx0, g.ry0}};
    auto outside_disc = [&](const P2& p) { return std::hypot(p.x - g.cx, p.y - g.cy) > g.r; };
    auto inside_rect = [&](const P2& p) {
        return p.x > g.rx0 && p.x < g.rx1 && p.y > g.ry0 && p.y < g.ry1;
    };
    std::vector<std::vector<P2>> pieces;
    // Directions from the disc's centre to each crossing with a side; between two neighbours in
    // sorted order the disc's rim does not change sides of the rectangle.
    std::vector<double> angles;
    for (int e = 0; e < 4; ++e) {
        const P2 a = corner[e], b = corner[e + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double fx = a.x - g.cx, fy = a.y - g.cy;
        // Coefficients of A t^2 + B t + C = 0, whose roots are where the side a + t (b - a) meets
        // the rim. For a side from (0, 0) to (10, 0) and a disc at (5, 3) of radius 5 they are
        // 100, -100 and 9, giving t = 0.1 and 0.9.
        const double A = dx * dx + dy * dy, B = 2 * (fx * dx + fy * dy), C = fx * fx + fy * fy - g.r * g.r;
        std::vector<double> ts{0.0};
        const double disc = B * B - 4 * A * C;
        // A side that merely touches the disc has a zero discriminant and stays in one piece.
        if (disc > 0) {
            // A is positive, so the smaller root comes first and ts stays in ascending order
            // without a sort.
            for (double t : {(-B - std::sqrt(disc)) / (2 * A), (-B + std::sqrt(disc)) / (2 * A)}) {
                if (t > 0 && t < 1) {
                    ts.push_back(t);
                    angles.push_back(std::atan2(a.y + t * dy - g.cy, a.x + t * dx - g.cx));
                }
            }
        }
        ts.push_back(1.0);
        for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
            const P2 p{a.x + ts[i] * dx, a.y + ts[i] * dy}, q{a.x + ts[i + 1] * dx, a.y + ts[i + 1] * dy};
            // A stretch between neighbouring cuts lies wholly on one side of the rim, so its
            // middle decides for it. The ends cannot be asked, since they may lie on the rim
            // itself. In the example above the middle (5, 0) is 3 from the centre and that stretch
            // is dropped.
            if (outside_disc({(p.x + q.x) / 2, (p.y + q.y) / 2})) pieces.push_back({p, q});
        }
    }
    std::sort(angles.begin(), angles.end());
    for (std::size_t i = 0; i < angles.size(); ++i) {
        const double lo = angles[i];
        // The last arc wraps round to the first crossing, one full turn further on, so that hi
        // stays above lo and the middle falls on the right arc.
        const double hi = i + 1 < angles.size() ? angles[i + 1] : angles[0] + 2 * kPi;
        const double mid = (lo + hi) / 2;
        if (inside_rect({g.cx + g.r * std::cos(mid), g.cy + g.r * std::sin(mid)})) {
            // Runs from hi down to lo, clockwise, which keeps the region on the left as the
            // counter-clockwise sides do; the other way round the ends would not meet the starts
            // of the sides.
            auto pts = arc(g.cx, g.cy, g.r, hi, lo, g.arc_spacing);
            pieces.push_back(std::move(pts));
        }
    }
    // Chain: every piece's end is some piece's start; pieces of one side meet at corners too.
    std::vector<Loop> loops;
    std::vector<bool> used(pieces.size(), false);
    // Each unused piece starts a new loop, because a disc that cuts right across the rectangle
    // leaves separate areas, each with a loop of its own.
    for (std::size_t s = 0; s < pieces.size(); ++s) {
        if (used[s]) continue;
        Loop loop;
        std::size_t cur = s;
        while (!used[cur]) {
            used[cur] = true;
            for (const auto& p : pieces[cur]) {
                // Neighbouring pieces share their joint, so a point equal to the last one is left
                // out.
                if (loop.pts.empty() || !near(loop.pts.back(), p)) loop.pts.push_back(p);
            }
            std::size_t next = pieces.size();
            for (std::size_t j = 0; j < pieces.size(); ++j) {
                // The starting piece is accepted although it is used: reaching it again closes the
                // loop, and the while condition then ends the walk.
                if (near(pieces[j].front(), pieces[cur].back()) && (!used[j] || j == s)) {
                    next = j;
                    break;
                }
            }
            if (next == pieces.size()) throw std::logic_error("roughgen: open boundary chain");
            cur = next;
        }
        if (!near(loop.pts.back(), loop.pts.front())) loop.pts.push_back(loop.pts.front());
        // The last point may differ from the first by rounding within near's tolerance; copying it
        // makes the loop exactly closed.
        loop.pts.back() = loop.pts.front();
        loops.push_back(std::move(loop));
    }
    return loops;
}

// The boundary loops of a region: outer loops counter-clockwise, islands clockwise.
std::vector<Loop> boundary(const Region& g) {
    if (g.empty()) return {};
    if (g.disc_only) return {{circle(g.cx, g.cy, g.r, false, g.arc_spacing), false}};
    if (!g.hole || g.r <= 0) return {{rectangle(g), false}};
    // Distance from the disc's centre to the nearest side, negative when the centre lies outside
    // the rectangle. Larger than the radius, it means that the disc is an island touching no side.
    const double margin = std::min({g.cx - g.rx0, g.rx1 - g.cx, g.cy - g.ry0, g.ry1 - g.cy});
    if (margin > g.r) return {{rectangle(g), false}, {circle(g.cx, g.cy, g.r, true, g.arc_spacing), true}};
    bool all_corners_inside = true;
    for (const P2& c : {P2{g.rx0, g.ry0}, P2{g.rx1, g.ry0}, P2{g.rx1, g.ry1}, P2{g.rx0, g.ry1}}) {
        if (std::hypot(c.x - g.cx, c.y - g.cy) >= g.r) all_corners_inside = false;
    }
    // A disc is convex, so one that holds all four corners covers the rectangle and leaves no room
    // for the tool.
    if (all_corners_inside) return {};
    // dx and dy span the gap from the disc's centre to the closest point of the rectangle, zero in
    // a direction where the centre is within its range. A disc whose radius does not bridge that
    // gap takes nothing away.
    const double dx = std::max({g.rx0 - g.cx, 0.0, g.cx - g.rx1});
    const double dy = std::max({g.ry0 - g.cy, 0.0, g.cy - g.ry1});
    if (std::hypot(dx, dy) >= g.r) return {{rectangle(g), false}};
    return cut_rectangle(g);
}

bool point_in_loop(const P2& p, const std::vector<P2>& loop) {
    bool in = false;
    for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const P2& a = loop[i];
        const P2& b = loop[j];
        // Counts the edges crossed by a ray towards larger x; an odd count means inside. Comparing
        // both ends with the same strict test counts a shared corner once and skips level edges,
        // the repeated closing point included, before the division by b.y - a.y.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Radius of the island of the dome at tool height z for the tool; negative when it does not reach.
double dome_island(const RoughScene& s, double z) {
    const double rc = s.tool.corner, a = s.tool.allowance, R = s.tool.outer_radius();
    // Radius of the flat part of the tool's bottom, which is also the distance of the corner
    // tube's centre circle from the axis. It is zero for a tool with a full ball end.
    const double q2 = R - rc;
    double rho = -1.0;
    const double ht = z + rc - s.floor, rt = s.radius + rc + a;  // the tube's centre circle
    // The tube clears the dome when its centre circle stays rt from the dome's centre, which lies
    // at floor height. With floor 0, radius 10, corner 2, tool radius 5, allowance 1 and z = 3, ht
    // is 5 and rt is 13, so the axis must stay 3 + 12 = 15 away.
    if (ht < rt) rho = std::max(rho, q2 + std::sqrt(rt * rt - ht * ht));
    const double hf = z - s.floor, rf = s.radius + a;  // the flat bottom
    // The rim of the flat bottom is held off separately and the larger distance wins; in the same
    // example it asks for about 13.6, so the tube decides.
    if (hf < rf) rho = std::max(rho, q2 + std::sqrt(rf * rf - hf * hf));
    return rho;
}

// Largest distance of the tool axis from the bowl's axis at tool height z; negative when none.
double bowl_radius(const RoughScene& s, double z) {
    const double rc = s.tool.corner, a = s.tool.allowance, R = s.tool.outer_radius();
    const double q2 = R - rc;
    // The bowl's centre is at the height of the top, and the tube's centre circle has to stay
    // within rt of it. With radius 18, corner 2, tool radius 5, allowance 3 and a tip 7 under the
    // top, rt is 13 and h is 5, which leaves 12 - 3 = 9 for the axis.
    const double rt = s.radius - rc - a, h = s.top - z - rc;
    if (rt <= 0 || std::abs(h) >= rt) return -1.0;
    return std::sqrt(rt * rt - h * h) - q2;
}

Region region_at(const RoughScene& s, double z) {
    Region g;
    g.arc_spacing = s.arc_spacing;
    const double o = s.tool.reach();
    if (s.part == RoughPart::bowl) {
        g.disc_only = true;
        g.cx = s.cx, g.cy = s.cy, g.r = bowl_radius(s, z);
        return g;
    }
    g.rx0 = s.x0 + o, g.rx1 = s.x1 - o, g.ry0 = s.y0 + o, g.ry1 = s.y1 - o;
    g.cx = s.cx, g.cy = s.cy;
    // The boss counts as an obstacle until the tip is its allowance above the boss's top; from
    // there on the tool may pass over it and the whole rectangle is open.
    if (s.part == RoughPart::boss && z < s.boss_top + s.tool.allowance) {
        g.hole = true;
        g.r = s.radius + o;
    } else if (s.part == RoughPart::dome) {
        const double r = dome_island(s, z);
        if (r > 0) g.hole = true, g.r = r;
    }
    return g;
}

// Closed loops stay closed here, since equal doubles narrow to equal floats.
GenLoop to_gen(const std::vector<P2>& pts) {
    GenLoop out;
    out.reserve(pts.size());
    for (const auto& p : pts) out.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    return out;
}

// Depth of the middle of a region without a hole: half the rectangle's smaller side or the radius.
double middle_depth(const Region& g) {
    return g.disc_only ? g.r : std::min(g.rx1 - g.rx0, g.ry1 - g.ry0) / 2;
}

// Whether offset d keeps 0.1 away from every whole multiple of the step, seen from every side.
bool clear_of_multiples(const Region& g, double d, double step) {
    // An offset is also measured from the opposite sides, because the rings coming from there lie
    // at multiples of the step too. On a square of 34 with step 6, offset 14.5 is 19.5 from the
    // far side; the remainders 2.5 and 1.5 both pass.
    std::vector<double> ds{d};
    if (g.disc_only) {
        ds.push_back(2 * g.r - d);
    } else {
        ds.push_back(g.rx1 - g.rx0 - d);
        ds.push_back(g.ry1 - g.ry0 - d);
    }
    for (double v : ds) {
        const double m = std::fmod(v, step);
        if (m < 0.1 || step - m < 0.1) return false;
    }
    return true;
}

void write_text(const std::string& path, const std::string& text) { write_file(path, text); }

std::string fmt(const char* f, double v) {
    // Output beyond 63 characters would be cut off, so the formats passed in must stay short.
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Each contour is followed by an end record, recognised by its x; the z of that record carries the
// contour's keep flag. The points have z 0, as the level's height travels in the section file and
// the level list.
std::vector<XYZ> piece_records(const GenPiece& piece) {
    std::vector<XYZ> recs;
    for (const auto& c : piece.contours) {
        for (const auto& p : c.points) recs.push_back({p.x, p.y, 0.0f});
        recs.push_back({kEnd, kEnd, c.keep ? kKeep : kEnd});
    }
    return recs;
}

std::vector<XYZ> section_records(const GenLevel& level) {
    std::vector<XYZ> recs;
    for (const auto& loop : level.section) {
        for (const auto& p : loop) recs.push_back({p.x, p.y, level.z});
        recs.push_back({kEnd, kEnd, kEnd});
    }
    return recs;
}

}  // namespace

// Taking the larger value keeps outer_radius() - corner from going negative when a ball tool is
// given with a radius smaller than its corner.
float RoughTool::outer_radius() const { return std::max(corner, radius); }
float RoughTool::reach() const { return allowance + outer_radius(); }

std::string gen_piece_name(int level, int piece) {
    return "pm" + std::to_string(level) + "." + std::to_string(piece);
}
std::string gen_section_name(int level) { return "niv" + std::to_string(level) + ".tmp"; }

std::vector<GenLevel> generate_levels(const RoughScene& s) {
    const double bottom = s.part == RoughPart::bowl ? s.top - s.radius + s.tool.allowance
                                                    : s.floor + s.tool.allowance;
    // The first level at first_depth under the top when it is set, the others evenly spaced under it.
    const double first = s.first_depth > 0.0f ? s.top - s.first_depth : s.top;
    // The count is rounded up so that no step exceeds level_step, and dz then spreads the levels
    // to end exactly on the bottom. From 0 down to -9.5 with a step of 3 this gives 4 levels of
    // 2.375. At least one level is made.
    const int n = std::max(1, static_cast<int>(std::ceil((first - bottom) / s.level_step - 1e-9)));
    const double dz = (first - bottom) / n;
    std::vector<double> heights;
    // The loop below starts one dz under first, so a first level set by first_depth has to be
    // added here; without one, first is the top itself and gives no level.
    if (first < s.top) heights.push_back(first);
    for (int i = 1; i <= n; ++i) heights.push_back(first - i * dz);
    std::vector<GenLevel> levels;
    for (std::size_t i = 0; i < heights.size() && static_cast<int>(levels.size()) < s.max_levels; ++i) {
        // The heights are the tool tip's; a level is the height of the tool's reference point, the
        // tip plus the corner radius, as the roughing run and the z-buffer take it.
        const double z = heights[i];
        const Region g0 = region_at(s, z);
        const auto loops0 = boundary(g0);
        // A height with no room for the tool is passed over before numbering, so level numbers
        // stay consecutive and max_levels counts the levels kept.
        if (loops0.empty()) continue;
        GenLevel level;
        level.number = static_cast<int>(levels.size()) + 1;
        level.z = static_cast<float>(z + s.tool.corner);
        // Components: an island belongs with the loop round it; otherwise every loop is one piece.
        std::vector<GenPiece> pieces;
        // Runs parallel to pieces: the index that owner finds here is used to pick the piece. The
        // pointers refer to loops0, which must stay unchanged while they are in use.
        std::vector<const Loop*> outers;
        for (const auto& l : loops0) {
            level.section.push_back(to_gen(l.pts));
            if (l.island) continue;
            outers.push_back(&l);
            GenPiece p;
            p.number = static_cast<int>(pieces.size()) + 1;
            pieces.push_back(p);
        }
        // Index of the piece in whose outer loop a shrunken loop lies, or -1. A single outer loop
        // needs no test; with several, the first point is enough, as a shrunken loop stays within
        // one area.
        auto owner = [&](const Loop& l) -> int {
            for (std::size_t c = 0; c < outers.size(); ++c) {
                if (outers.size() == 1 || point_in_loop(l.pts.front(), outers[c]->pts)) return static_cast<int>(c);
                // a point on the outer loop itself
                if (near(l.pts.front(), outers[c]->pts.front())) return static_cast<int>(c);
            }
            return -1;
        };
        double last_d = 0.0;
        for (int k = 0;; ++k) {
            // Each ring is measured from the full region rather than from the ring before, so
            // errors do not add up. The loop ends when nothing is left of the region, which
            // requires a positive step.
            const double d = k * s.step;
            const auto loops = k == 0 ? loops0 : boundary(g0.shrunk(d));
            if (loops.empty()) break;
            std::size_t outer_index = 0;
            for (const auto& l : loops) {
                GenContour gc;
                gc.points = to_gen(l.pts);
                gc.ring = k;
                gc.offset = static_cast<float>(d);
                gc.island = l.island;
                if (k == 0 && !l.island) {
                    // Ring 0 of the outer loop goes to the front, so a piece's first contour is
                    // its outer boundary.
                    auto& first = pieces[outer_index++].contours;
                    first.insert(first.begin(), gc);
                } else {
                    // At ring 0 an island comes from boundary together with a single outer loop,
                    // so it belongs to the first piece.
                    const int c = k == 0 ? 0 : owner(l);
                    if (c >= 0) pieces[static_cast<std::size_t>(c)].contours.push_back(gc);
                }
            }
            last_d = d;
        }
        // The small last ring, where the middle lies farther than half the tool's radius from the last ring.
        if (s.small_last_ring && !g0.hole && pieces.size() == 1) {
            const double m = middle_depth(g0);
            const double R = s.tool.outer_radius();
            if (m - last_d > R / 2) {
                // Half of what is left, but at most half the tool's radius, is the distance of the
                // extra ring from the middle. For a 34 by 34 region, step 6 and tool radius 5 the
                // last ring is at 12 and the middle at 17, so delta is 2.5 and the ring lies at
                // 14.5.
                double delta = std::min(R, m - last_d) / 2;
                while (delta > 0.05 && !clear_of_multiples(g0, m - delta, s.step)) delta *= 0.9;
                const auto loops = boundary(g0.shrunk(m - delta));
                for (const auto& l : loops) {
                    GenContour gc;
                    gc.points = to_gen(l.pts);
                    // Marks the extra ring, which has no place in the count of whole steps.
                    gc.ring = -1;
                    gc.offset = static_cast<float>(m - delta);
                    pieces[0].contours.push_back(gc);
                }
            }
        }
        // Integer division groups the levels: with 3 per zone, levels 1 to 3 are zone 1 and level
        // 4 opens zone 2.
        if (s.levels_per_zone > 0)
            for (auto& p : pieces) p.zone = 1 + (level.number - 1) / s.levels_per_zone;
        level.pieces = std::move(pieces);
        levels.push_back(std::move(level));
    }
    return levels;
}

float centre_clearance(const RoughScene& s, float z, float x, float y) {
    if (z >= s.top) return 1.0e6f;
    // A bowl has no flat floor; its region closes by itself towards the bottom, so the floor test
    // is switched off with a very low value.
    const double bottom = s.part == RoughPart::bowl ? -1e9 : s.floor + s.tool.allowance;
    if (z < bottom - 1e-3) return static_cast<float>(z - bottom);  // below the floor's allowance
    double c = 1.0e6;
    const Region g = region_at(s, z);
    const double dc = std::hypot(x - g.cx, y - g.cy);
    if (g.disc_only) return static_cast<float>(g.r - dc);
    // The nearest limit decides, negative when it is overstepped. Beyond a corner this is the
    // larger of the two oversteps, not the straight distance to the corner.
    c = std::min({c, x - g.rx0, g.rx1 - x, y - g.ry0, g.ry1 - y});
    if (g.hole) c = std::min(c, dc - g.r);
    return static_cast<float>(c);
}

std::map<int, float> scene_parameters(const RoughScene& s) {
    std::map<int, float> v{{1, 1.0f},
                           {2, static_cast<float>(s.tool_number)},
                           {3, s.tool.corner},
                           {4, s.tool.radius},
                           {7, s.step},
                           {10, s.tool.allowance},
                           {18, s.top + 10.0f},  // a clearance height above the stock
                           {20, s.approach},
                           {27, 3.0f},
                           {42, s.ramp_angle}};
    // The scene's own values come last, so they replace the defaults above and may add further
    // entries.
    for (const auto& [k, val] : s.values) v[k] = val;
    return v;
}

// Writes all 140 entries in order, with 0 for a number the map lacks. A numeric line has the value
// first and the entry's number after the colon, a text line the number first and nothing after it.
// Entry 44 is written as 3 whatever the map holds.
std::string parameter_file_text(const std::map<int, float>& values) {
    auto is_text = [](int i) { return (i >= 61 && i <= 69) || (i >= 81 && i <= 90) || i >= 131; };
    std::string out;
    for (int i = 1; i <= 140; ++i) {
        char buf[64];
        if (is_text(i)) {
            std::snprintf(buf, sizeof buf, "%3d : ", i);
        } else {
            auto it = values.find(i);
            const double v = i == 44 ? 3.0 : (it == values.end() ? 0.0 : it->second);
            std::snprintf(buf, sizeof buf, "%14.5f   : %3d", v, i);
        }
        out += buf;
        out += "\r\n";
    }
    return out;
}

RoughFixture write_rough_fixture(const RoughScene& s, const std::string& tmp, const std::string& zone,
                                 const std::string& expected) {
    RoughFixture fx;
    fx.scene = s;
    fx.levels = generate_levels(s);
    fx.tmp = tmp, fx.zone = zone, fx.expected = expected;

    // The zone's plunge point: the deepest point of the first level's region, on a grid.
    if (!fx.levels.empty()) {
        // Takes the corner radius off again, because centre_clearance expects the height of the
        // tip.
        const float z = fx.levels.front().z - s.tool.corner;
        float best = -1e9f;
        const float gx0 = s.part == RoughPart::bowl ? s.cx - s.radius : s.x0;
        const float gx1 = s.part == RoughPart::bowl ? s.cx + s.radius : s.x1;
        const float gy0 = s.part == RoughPart::bowl ? s.cy - s.radius : s.y0;
        const float gy1 = s.part == RoughPart::bowl ? s.cy + s.radius : s.y1;
        for (int i = 0; i <= 64; ++i) {
            for (int j = 0; j <= 64; ++j) {
                const float x = gx0 + (gx1 - gx0) * static_cast<float>(i) / 64.0f;
                const float y = gy0 + (gy1 - gy0) * static_cast<float>(j) / 64.0f;
                const float c = centre_clearance(s, z, x, y);
                // The strict comparison keeps the first of several equally deep grid points, the
                // one with the lowest x and then the lowest y. Without levels the plunge point
                // keeps its initial value.
                if (c > best) best = c, fx.plunge = {x, y};
            }
        }
    }

    std::string head;
    auto kind = [&] {
        switch (s.part) {
            case RoughPart::box: return "box";
            case RoughPart::boss: return "boss";
            case RoughPart::dome: return "dome";
            case RoughPart::bowl: return "bowl";
        }
        return "";
    };
    head += std::string("part = ") + kind() + "\n";
    head += "top = " + fmt("%.4f", s.top) + "\nfloor = " + fmt("%.4f", s.floor) + "\n";
    head += "pocket = " + fmt("%.4f", s.x0) + " " + fmt("%.4f", s.x1) + " " + fmt("%.4f", s.y0) + " " +
            fmt("%.4f", s.y1) + "\n";
    head += "feature = " + fmt("%.4f", s.cx) + " " + fmt("%.4f", s.cy) + " " + fmt("%.4f", s.radius) + " " +
            fmt("%.4f", s.boss_top) + "\n";
    head += "tool = " + fmt("%.4f", s.tool.corner) + " " + fmt("%.4f", s.tool.radius) + " " +
            fmt("%.4f", s.tool.allowance) + "\nstep = " + fmt("%.4f", s.step) + "\n";
    write_chain_files(fx, head);
    return fx;
}

void write_chain_files(const RoughFixture& fx, const std::string& scene_head, bool parameter_file) {
    namespace fs = std::filesystem;
    const RoughScene& s = fx.scene;
    const std::string& tmp = fx.tmp;
    const std::string& expected = fx.expected;
    fs::create_directories(tmp);
    fs::create_directories(fx.zone);
    if (!expected.empty()) fs::create_directories(expected);

    std::string levels_text, scene_text = scene_head;
    std::vector<StreamRecord> order;
    // Zero stands for no record yet, so the order does not open with a zone end. Pieces in zones
    // 1, 1, 2 give two piece records, an end, one piece record and the final end; this needs the
    // pieces of a zone to follow one another.
    int zone_written = 0;  // zone of the last ordering record
    for (const auto& level : fx.levels) {
        levels_text += std::to_string(level.number) + " " + fmt("%.5f", level.z) + "\n";
        scene_text += "level " + std::to_string(level.number) + " = " + fmt("%.5f", level.z) + "\n";
        write_point_stream(tmp + "/" + gen_section_name(level.number), section_records(level));
        for (const auto& piece : level.pieces) {
            const std::string name = gen_piece_name(level.number, piece.number);
            // The bytes are made once and written to both places, so the copy in the expected
            // directory matches the input exactly and outlasts a run that consumes its piece
            // files.
            const std::string bytes = point_stream_bytes(piece_records(piece));
            write_file(tmp + "/" + name, bytes);
            if (!expected.empty()) write_file(expected + "/" + name, bytes);
            // A zone end record between zones.
            if (zone_written != 0 && piece.zone != zone_written) order.push_back(StreamRecord().i32(9999).i32(0).i32(0));
            zone_written = piece.zone;
            order.push_back(StreamRecord().i32(level.number).i32(piece.number).i32(piece.zone));
            scene_text += "piece " + std::to_string(level.number) + " " + std::to_string(piece.number) + " = " +
                          std::to_string(piece.contours.size()) + "\n";
            for (std::size_t c = 0; c < piece.contours.size(); ++c) {
                const auto& gc = piece.contours[c];
                scene_text += "contour " + std::to_string(level.number) + " " + std::to_string(piece.number) +
                              " " + std::to_string(c + 1) + " = ring " + std::to_string(gc.ring) + " offset " +
                              fmt("%.4f", gc.offset) + (gc.island ? " island" : " outer") + " points " +
                              std::to_string(gc.points.size()) + "\n";
            }
        }
    }
    // Closes the last zone, and is written even when there are no pieces.
    order.push_back(StreamRecord().i32(9999).i32(0).i32(0));
    write_file(tmp + "/optimiz.tmp", record_stream_bytes(order));
    write_text(tmp + "/level.tmp", levels_text);
    write_text(tmp + "/opt02", "0.0 0 0 " + fmt("%.5f", s.step) + "\n");
    // With parameter_file false an outil.par already in the directory is left as it is.
    if (parameter_file) write_text(tmp + "/outil.par", parameter_file_text(scene_parameters(s)));
    write_file(tmp + "/percage.tmp",
               record_stream_bytes({StreamRecord().i32(1).f32(0).f32(0).f32(fx.plunge.x).f32(fx.plunge.y).f32(s.top)}));
    scene_text += "plunge = " + fmt("%.4f", fx.plunge.x) + " " + fmt("%.4f", fx.plunge.y) + "\n";
    if (!s.drill_points.empty()) {
        std::string per;
        for (const auto& p : s.drill_points) per += fmt("%.4f", p.x) + " " + fmt("%.4f", p.y) + " 0.0\n";
        write_text(fx.zone + "/outil" + std::to_string(s.tool_number) + ".per", per);
    }
    if (!expected.empty()) write_text(expected + "/scene.txt", scene_text);
}

// Puts one piece file and the section of its level back from the levels held in the fixture,
// leaving the expected copy and the order file alone. The section is written even if no piece has
// that number; an unknown level writes nothing.
void rewrite_piece(const RoughFixture& fx, int level, int piece) {
    for (const auto& l : fx.levels) {
        if (l.number != level) continue;
        write_point_stream(fx.tmp + "/" + gen_section_name(level), section_records(l));
        for (const auto& p : l.pieces) {
            if (p.number == piece) write_point_stream(fx.tmp + "/" + gen_piece_name(level, piece), piece_records(p));
        }
    }
}

}  // namespace testkit
