/*
 * Checks a roughing result by replaying its toolpath against a model of the stock and the part,
 * and gathers what it finds as readable faults. read_res_file parses the file and compares each
 * line with its fixed layout. check_rough_result takes those records through format, move order,
 * bounds and level order, then moves a Cutter through a StockGrid to find gouges, cuts that are
 * too deep, steep entries, rapids through material and stock left standing. check_rough_side_files
 * looks at the other files of the run. A record's height is that of the tool's corner centre, so
 * the tip lies one corner radius lower.
 */
#include "testkit/roughcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "calc/lib/points.h"

namespace testkit {
namespace {

// The codes follow each other without a gap. The range check on move codes takes the separator as
// its lower end and the rapid as its upper end, so a new code outside that range would be
// reported.
constexpr int kRapid = -1001, kApproach = -1002, kCut = -1003, kSeparator = -1004;
constexpr double kPi = 3.14159265358979323846;

std::string fmt(const char* f, double a, double b = 0, double c = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

bool is_point(const ResRecord& r) { return r.code != kSeparator && !calc::is_separator(r.x); }

// Adds a fault, keeping the list short enough to read.
struct Faults {
    std::vector<std::string>& list;
    std::size_t count = 0;
    void add(const std::string& what) {
        // Counting goes on after the list is full: the first 20 faults are listed, the 21st adds
        // the notice, and later ones only raise the count.
        if (++count <= 20) list.push_back(what);
        else if (count == 21) list.push_back("(further faults left out)");
    }
};

// The tool as the checker sees it: its bottom at distance d from its axis, above the tip.
struct Cutter {
    double rc = 0, radius = 0;
    // Flat out to radius less rc, then a quarter circle that rises to rc at the rim. With rc 2 and
    // radius 5, a distance of 3 gives 0, 4.2 gives 2 - sqrt(4 - 1.44) = 0.4, and 5 gives 2. The
    // clamps keep a distance past the rim at rc and the root off negative numbers.
    double bottom(double d) const {
        double q = radius - rc;
        if (d <= q) return 0.0;
        double e = std::min(d - q, rc);
        return rc - std::sqrt(std::max(0.0, rc * rc - e * e));
    }
};

// The stock on a regular grid of cell centres.
class StockGrid {
public:
    // The cell counts are rounded up, so the grid may reach past x1 and y1 by part of a cell: a
    // width of 10 at cell 0.3 makes 34 cells, 10.2 wide.
    StockGrid(double x0, double x1, double y0, double y1, double cell, double top)
        : x0_(x0), y0_(y0), cell_(cell),
          nx_(static_cast<int>(std::ceil((x1 - x0) / cell))), ny_(static_cast<int>(std::ceil((y1 - y0) / cell))),
          h_(static_cast<std::size_t>(nx_) * ny_, top) {}

    int nx() const { return nx_; }
    int ny() const { return ny_; }
    double cx(int i) const { return x0_ + (i + 0.5) * cell_; }
    double cy(int j) const { return y0_ + (j + 0.5) * cell_; }
    double& at(int i, int j) { return h_[static_cast<std::size_t>(j) * nx_ + i]; }

    // Calls f(height, tip, d) for every cell under the tool swept from a to b, the tool's tip running
    // from za to zb: the tip's height and the distance d of the axis where it passes nearest the cell.
    template <class F>
    void sweep(double ax, double ay, double za, double bx, double by, double zb, const Cutter& c, F f) {
        const double r = c.radius;
        // Only cells the tool's disc can touch are visited. For a move wholly off the grid the
        // clamped lower index ends up above the upper one, and the loops do nothing.
        int i0 = std::max(0, static_cast<int>(std::floor((std::min(ax, bx) - r - x0_) / cell_)));
        int i1 = std::min(nx_ - 1, static_cast<int>(std::floor((std::max(ax, bx) + r - x0_) / cell_)));
        int j0 = std::max(0, static_cast<int>(std::floor((std::min(ay, by) - r - y0_) / cell_)));
        int j1 = std::min(ny_ - 1, static_cast<int>(std::floor((std::max(ay, by) + r - y0_) / cell_)));
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
                const double px = cx(i), py = cy(j);
                // For a move from (0, 0) to (10, 0) and a cell centre at (3, 2), t is 0.3 and d is
                // 2; a tip that goes from 5 to 0 is then at 3.5. A move without length in the
                // plane would divide by zero, so it takes t as 0.
                double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
                t = std::clamp(t, 0.0, 1.0);
                const double d = std::hypot(px - (ax + t * dx), py - (ay + t * dy));
                if (d > r) continue;
                // A move straight down reaches its lower end over every cell of its disc.
                f(at(i, j), len2 > 0 ? za + t * (zb - za) : std::min(za, zb), d);
            }
        }
    }

private:
    double x0_, y0_, cell_;
    // These must stay declared before h_, whose size is worked out from them in the constructor.
    int nx_, ny_;
    std::vector<double> h_;
};

// The stock over the box grown by the margin, up to top; in_box: nothing (none) outside the box.
StockGrid stock_grid(double x0, double x1, double y0, double y1, double margin, double cell, double top, bool in_box,
                     double none) {
    StockGrid stock(x0 - margin, x1 + margin, y0 - margin, y1 + margin, cell, top);
    // The cell's centre decides, and a centre right on the box edge keeps its stock.
    if (in_box)
        for (int j = 0; j < stock.ny(); ++j)
            for (int i = 0; i < stock.nx(); ++i)
                if (stock.cx(i) < x0 || stock.cx(i) > x1 || stock.cy(j) < y0 || stock.cy(j) > y1) stock.at(i, j) = none;
    return stock;
}

// Calls move(i, a, b) for every move a -> b of the records, b being record i. A separator ends no
// move: the tool goes on from the position before it to the one after it.
template <class F>
void each_move(const std::vector<ResRecord>& r, F&& move) {
    const ResRecord* last = nullptr;
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (!is_point(r[i])) continue;
        // Makes this point the last one and hands back the one before. The first point has none,
        // so it starts no move.
        const ResRecord* before = std::exchange(last, &r[i]);
        if (before) move(i, *before, r[i]);
    }
}

// An angle near zero means a straight plunge, and one between 45 and 90 is held at 45: 0 gives 90,
// 30 stays 30, 60 gives 45. A result of 90 turns off the entry check in check_rough_result and
// turns on the plunge point check in check_rough_side_files.
float effective_ramp_angle(float a) {
    if (a < 0.05f) return 90.0f;
    if (a > 45.0f && a < 90.0f) return 45.0f;
    return a;
}

// Box of the stock the part sits in.
void stock_box(const RoughScene& s, double& x0, double& x1, double& y0, double& y1) {
    if (s.part == RoughPart::bowl) {
        x0 = s.cx - s.radius, x1 = s.cx + s.radius, y0 = s.cy - s.radius, y1 = s.cy + s.radius;
    } else {
        x0 = s.x0, x1 = s.x1, y0 = s.y0, y1 = s.y1;
    }
}

}  // namespace

ResFile read_res_file(const std::string& path) {
    ResFile f;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        f.faults.push_back("no result file " + path);
        return f;
    }
    std::string line;
    bool header = true;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        if (header) {
            int a = 0, b = 0, c = 0;
            if (!(words >> f.tool_size >> a >> b >> c)) f.faults.push_back("header does not read: " + line);
            f.header_ints = {a, b, c};
            // The numbers read are printed again and compared with the line, which catches wrong
            // widths and decimals that reading by blanks would let pass. The integers go through a
            // real format because fmt takes doubles.
            if (line != fmt("%10.2f", f.tool_size) + fmt("%10.0f%10.0f", a, b) + fmt("%6.0f", c))
                f.faults.push_back("header layout: '" + line + "'");
            header = false;
            continue;
        }
        double x = 0, y = 0, z = 0;
        int code = 0;
        if (!(words >> x >> y >> z >> code)) {
            f.faults.push_back("line " + std::to_string(n) + " does not read: " + line);
            continue;
        }
        f.records.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), code});
        // Three decimals inside the layout's thresholds, two outside.
        bool wide = x <= -10000 || y <= -10000 || z <= -10000 || z >= 90000;
        // With three decimals, -10000.000 would fill all ten places and run into the field before
        // it; with two it keeps a blank. A separator falls under the wide layout through its z of
        // 99999.
        std::string expected = fmt(wide ? "%10.2f%10.2f%10.2f" : "%10.3f%10.3f%10.3f", x, y, z) + fmt("%6.0f", code);
        if (line != expected) f.faults.push_back("line " + std::to_string(n) + " layout: '" + line + "'");
    }
    // Still waiting for the header means that not one line was read.
    if (header) f.faults.push_back("empty result file " + path);
    return f;
}

// Replays the moves on a fresh grid and reports each rapid that would enter the material left by
// the moves before it, beyond the spare depth allowed.
std::vector<std::string> rapids_through_stock(const std::vector<ResRecord>& r, const StockReplay& st) {
    std::vector<std::string> out;
    Faults faults{out};
    const Cutter cutter{st.corner, st.radius};
    StockGrid stock = stock_grid(st.x0, st.x1, st.y0, st.y1, st.margin + cutter.radius, st.cell, st.top, st.in_box, -1.0e30);
    const double rc = st.corner;
    each_move(r, [&](std::size_t i, const ResRecord& a, const ResRecord& b) {
        if (b.code == kRapid) {
            // The start value stays in place when the rapid passes over no cell, or only over
            // cells marked as empty, so no fault arises there.
            double depth = -1e9;
            stock.sweep(a.x, a.y, a.z - rc, b.x, b.y, b.z - rc, cutter,
                        [&](double& h, double tip, double d) { depth = std::max(depth, h - (tip + cutter.bottom(d))); });
            if (depth > st.spare)
                faults.add(fmt("record %.0f: a rapid meets the stock, %.3f deep", i + 1, depth) +
                           fmt(", from (%.3f, %.3f)", a.x, a.y) + fmt(" to (%.3f, %.3f, %.3f)", b.x, b.y, b.z));
        }
        // The cut comes after the test, or the rapid would be measured against stock it had just
        // removed. Rapids cut too, so material hit once is not reported again by the next rapid
        // through it.
        stock.sweep(a.x, a.y, a.z - rc, b.x, b.y, b.z - rc, cutter,
                    [&](double& h, double tip, double d) { h = std::min(h, tip + cutter.bottom(d)); });
    });
    return out;
}

// Runs its stages in file order, and all of them add to one Faults. The limit of 20 therefore
// holds for the whole check, and many faults in an early stage can push later ones out of the
// list. The stock replay near the end also supplies the grid from which the cleared share is
// worked out.
RoughCheck check_rough_result(const RoughFixture& fx, const RoughRun& run) {
    RoughCheck out;
    Faults faults{out.faults};
    const RoughScene& s = fx.scene;
    ResFile res = read_res_file(run.res);
    for (const std::string& f : res.faults) faults.add(f);
    const std::vector<ResRecord>& r = res.records;
    // Heights and positions are usually printed with three decimals, so 0.0005 covers their
    // rounding.
    const double tol = run.tolerance + 0.0005;
    const Cutter cutter{s.tool.corner, s.tool.outer_radius()};
    // The run's own function goes before the one for the scene. A negative result means that the
    // tool with its tip there cuts into the part by that amount.
    auto clearance = [&](float tip, float x, float y) {
        return run.clearance ? run.clearance(tip, x, y) : centre_clearance(s, tip, x, y);
    };
    std::vector<float> level_z;
    for (const GenLevel& l : fx.levels) level_z.push_back(l.z);
    // The steps below read the last record and take the lowest and highest level, so they need at
    // least one of each. The summary and the cleared share keep their initial values here.
    if (level_z.empty() || r.empty()) {
        if (r.empty()) faults.add("no records");
        return out;
    }

    // Format.
    const float tool_size = std::max(s.tool.corner + s.tool.allowance, 0.2f);
    // The header holds two decimals, so the comparison leaves room for that rounding. A tool with
    // no corner radius and no allowance is expected as 0.2, not 0.
    if (std::fabs(res.tool_size - tool_size) > 0.006f) faults.add(fmt("header tool size %.3f, not %.3f", res.tool_size, tool_size));
    if (res.header_ints != std::vector<int>{0, 0, 0}) faults.add("header integers are not 0 0 0");
    for (const ResRecord& p : r) {
        if (p.code < kSeparator || p.code > kRapid) faults.add(fmt("move code %.0f", p.code));
        if (p.code == kSeparator && !(p.x == calc::kNoValue && p.y == calc::kNoValue && p.z == calc::kNoValue))
            faults.add("a separator off 99999");
    }
    auto near_z = [&](float a, float b) { return std::fabs(a - b) <= 0.001f + run.tolerance; };
    if (run.stock_mode) {
        if (r.back().code != kRapid || !near_z(r.back().z, run.safe_z)) faults.add("stock mode: no final rapid at the safe height");
        for (const ResRecord& p : r)
            if (p.code == kSeparator) {
                faults.add("stock mode: a separator");
                break;
            }
    } else if (r.size() < 2 || r.back().code != kSeparator || r[r.size() - 2].code != kRapid ||
               !near_z(r[r.size() - 2].z, run.safe_z)) {
        faults.add("no final retract at the safe height followed by a separator");
    }

    // Grammar.
    for (std::size_t i = 0; i < r.size(); ++i) {
        // The place before the first record counts as a separator, so a file that opens with a cut
        // or an approach is reported.
        const int prev = i ? r[i - 1].code : kSeparator;
        const int code = r[i].code;
        if (prev == kSeparator && code != kRapid && code != kSeparator) faults.add(fmt("record %.0f: a separator not followed by a rapid", i + 1));
        if (prev == kRapid && code == kCut) faults.add(fmt("record %.0f: a cut straight after a rapid", i + 1));
        if (code == kApproach && prev == kRapid && r[i - 1].z < r[i].z - tol)
            faults.add(fmt("record %.0f: a rapid ends below the approach after it (%.3f < %.3f)", i + 1, r[i - 1].z, r[i].z));
        // A run of rapids counts as one link, the opening one included: rapid, rapid, approach,
        // cut, rapid gives 2.
        if (code == kRapid && prev != kRapid) ++out.summary.links;
    }

    // Bounds.
    double bx0, bx1, by0, by1;
    stock_box(s, bx0, bx1, by0, by1);
    const double margin = s.tool.reach() + 2 * s.approach + tol;
    const float zlo = *std::min_element(level_z.begin(), level_z.end());
    const float zhi = *std::max_element(level_z.begin(), level_z.end());
    // Outside stock mode, a safe height of 50 and an approach of 2 put the limit at 52.2. In stock
    // mode the links may also rise to the stock top plus the tool radius and the approach, if that
    // is higher.
    const float rapid_top = run.stock_mode
                                ? std::max(run.safe_z, s.approach + s.tool.outer_radius() + s.top) + s.approach + 0.2f
                                : run.safe_z + s.approach + 0.2f;
    RoughSummary& sum = out.summary;
    sum.records = static_cast<int>(r.size());
    bool first_point = true;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const ResRecord& p = r[i];
        if (!is_point(p)) continue;
        if (first_point) {
            sum.xmin = sum.xmax = p.x, sum.ymin = sum.ymax = p.y, sum.zmin = sum.zmax = p.z;
            first_point = false;
        }
        sum.xmin = std::min(sum.xmin, p.x), sum.xmax = std::max(sum.xmax, p.x);
        sum.ymin = std::min(sum.ymin, p.y), sum.ymax = std::max(sum.ymax, p.y);
        sum.zmin = std::min(sum.zmin, p.z), sum.zmax = std::max(sum.zmax, p.z);
        if (p.x < bx0 - margin || p.x > bx1 + margin || p.y < by0 - margin || p.y > by1 + margin)
            faults.add(fmt("record %.0f: (%.3f, %.3f) outside the stock box", i + 1, p.x, p.y));
        if (p.code == kCut && (p.z < zlo - tol || p.z > zhi + tol))
            faults.add(fmt("record %.0f: a cut at %.3f outside the levels", i + 1, p.z));
        if (p.code == kRapid && p.z > rapid_top) faults.add(fmt("record %.0f: a rapid at %.3f above the links", i + 1, p.z));
    }

    // Levels: every cut at a level height; the heights in the order of the ordering file.
    std::vector<float> cut_heights;
    for (const ResRecord& p : r) {
        if (p.code != kCut) continue;
        if (!run.stock_mode &&
            std::none_of(level_z.begin(), level_z.end(), [&](float z) { return std::fabs(z - p.z) <= 0.001f; }))
            faults.add(fmt("a cut at %.3f, at no level", p.z));
        // Neighbouring cuts at one height make a single entry, but a height that the path comes
        // back to is entered again, which the order check below needs.
        if (cut_heights.empty() || cut_heights.back() != p.z) cut_heights.push_back(p.z);
    }
    {
        std::vector<float> sorted = cut_heights;
        std::sort(sorted.begin(), sorted.end());
        // Sorted first, so that equal heights lie side by side and a height cut at several times
        // counts as one level.
        sorted.erase(std::unique(sorted.begin(), sorted.end(), [](float a, float b) { return std::fabs(a - b) < 0.001f; }),
                     sorted.end());
        sum.levels = static_cast<int>(sorted.size());
    }
    if (!run.stock_mode) {
        std::vector<float> order;
        for (const GenLevel& l : fx.levels)
            for (std::size_t k = 0; k < l.pieces.size(); ++k)
                if (order.empty() || order.back() != l.z) order.push_back(l.z);
        // The position only moves forward, so levels may be skipped but not returned to. With the
        // order 30, 20, 10, cuts at 30 and 10 pass, while 30, 10, 20 runs off the end at 20. A
        // level without pieces is not in the order.
        std::size_t at = 0;
        for (float z : cut_heights) {
            while (at < order.size() && std::fabs(order[at] - z) > 0.001f) ++at;
            if (at == order.size()) {
                faults.add(fmt("cut heights leave the order of the levels at %.3f", z));
                break;
            }
        }
    }

    // Gouges and the stock, move by move.
    StockGrid stock = stock_grid(bx0, bx1, by0, by1, margin + cutter.radius, run.cell, s.top, run.stock_in_box, zlo - 1000.0);
    const double ramp = effective_ramp_angle(s.ramp_angle);
    const double rc = s.tool.corner;
    // The step down from the level above, or for the top level from the stock. With the top at 20,
    // rc 1 and levels 18 and 15, both steps are 3; rc is added because level heights are corner
    // centres while the stock top is a surface. This relies on the levels being listed from the
    // top down. A height at no level gives 0.
    auto allowed_depth = [&](float z) {
        for (std::size_t i = 0; i < level_z.size(); ++i)
            if (std::fabs(level_z[i] - z) <= 0.001f) return static_cast<double>(i ? level_z[i - 1] : s.top + rc) - z;
        return 0.0;
    };
    each_move(r, [&](std::size_t i, const ResRecord& a, const ResRecord& b) {
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        // Approaches count towards the length as well as cuts, and height differences are
        // included.
        if (b.code != kRapid) sum.cut_length += std::hypot(len, static_cast<double>(b.z - a.z));
        // No gouge of the part by the tool with its allowance.
        const int samples = std::max(1, static_cast<int>(std::ceil(std::hypot(len, double(b.z - a.z)) / 0.05)));
        // Both ends are tested, with samples at most 0.05 apart: a move of length 1 is tested at
        // 21 places. The first gouge ends the loop, so a move is reported once at most.
        for (int k = 0; k <= samples; ++k) {
            const double t = static_cast<double>(k) / samples;
            const float x = static_cast<float>(a.x + t * (b.x - a.x)), y = static_cast<float>(a.y + t * (b.y - a.y));
            const float tip = static_cast<float>(a.z + t * (b.z - a.z) - rc);
            // When the run supplies a lowest tip height, that test takes the place of the
            // clearance test.
            if (run.lowest_tip) {
                const double low = run.lowest_tip(x, y);
                if (tip < low - (tol + run.chord)) {
                    faults.add(fmt("record %.0f: gouge by %.3f", i + 1, low - tip) + fmt(" at (%.3f, %.3f, %.3f)", x, y, tip + rc));
                    break;
                }
                continue;
            }
            const float c = clearance(tip, x, y);
            if (c < -(tol + run.chord)) {
                faults.add(fmt("record %.0f: gouge by %.3f", i + 1, -c) + fmt(" at (%.3f, %.3f, %.3f)", x, y, tip + rc));
                break;
            }
        }
        // The stock before the move: no rapid into material, no cut deeper than one level step, and
        // entries that go down no steeper than the ramp where they meet material.
        // The passes along one wall lie where the region's edge was found, to within the chord: a lower
        // level's pass that much nearer the wall than the one above it shaves a sliver of the allowance
        // with the tool's side, as high as all the levels above. The depth of a cut is that of the tool
        // less that rim.
        double depth = -1e9, level_depth = -1e9;
        // Both depths are taken in one pass, before the cut further down. For level_depth the
        // distance is pushed outward by the chord, which drops the outermost ring of cells and
        // measures the others against a slightly higher tool bottom.
        stock.sweep(a.x, a.y, a.z - rc, b.x, b.y, b.z - rc, cutter, [&](double& h, double tip, double d) {
            depth = std::max(depth, h - (tip + cutter.bottom(d)));
            if (d + run.chord <= cutter.radius) level_depth = std::max(level_depth, h - (tip + cutter.bottom(d + run.chord)));
        });
        const double step = tol + 0.01;
        // Level cuts are held to the step between levels. Moves that go down, approaches among
        // them, are held to the ramp angle instead, and only where they meet material.
        if (b.code == kCut && std::fabs(b.z - a.z) < 0.001f) {
            const double allowed = allowed_depth(b.z);
            if (level_depth > allowed + step)
                faults.add(fmt("record %.0f: cut %.3f deep where a level step is %.3f", i + 1, level_depth, allowed) +
                           fmt(" at (%.3f, %.3f)", b.x, b.y));
        } else if (b.code != kRapid && b.z < a.z && depth > step && ramp < 90.0) {
            // The two heights are printed to 0.0005 each: short moves need that room.
            const double drop = static_cast<double>(a.z - b.z);
            // At a ramp of 3 degrees a move 10 long may drop about 0.61, the tangent of 3.5
            // degrees times 10; the half degree is slack. A ramp of 90 does not get here, as its
            // tangent has no usable value.
            if (drop - 0.001 > std::tan((ramp + 0.5) * kPi / 180.0) * len)
                faults.add(fmt("record %.0f: entry at %.1f degrees into material", i + 1,
                               std::atan2(drop, len) * 180.0 / kPi));
        }
        // Must stay after the depth tests, which need the stock as the earlier moves left it.
        stock.sweep(a.x, a.y, a.z - rc, b.x, b.y, b.z - rc, cutter,
                    [&](double& h, double tip, double d) { h = std::min(h, tip + cutter.bottom(d)); });
    });

    // No rapid meets the stock the moves before it left.
    StockReplay replay{static_cast<float>(bx0), static_cast<float>(bx1), static_cast<float>(by0), static_cast<float>(by1),
                       s.top, run.stock_in_box, s.tool.corner, s.tool.outer_radius(), static_cast<float>(margin), run.cell,
                       static_cast<float>(tol)};
    // The replay builds its own full block, since the grid here has by now been cut by the whole
    // path.
    for (const std::string& f : rapids_through_stock(r, replay)) faults.add(f);

    // The stock left: cleared to the lowest level whose region, widened by the tool, covers the cell.
    // Near the region a cell is covered when some allowed centre lies within the tool's radius.
    auto within_reach = [&](float tip, double x, double y) {
        // Tries 64 tool centres on a circle one cell smaller than the tool's radius, which leaves
        // room for the size of the cell. One centre that keeps clear of the part is enough.
        const double rho = cutter.radius - run.cell;
        for (int k = 0; k < 64; ++k) {
            const double a = 2 * kPi * k / 64;
            if (clearance(tip, static_cast<float>(x + rho * std::cos(a)), static_cast<float>(y + rho * std::sin(a))) >= 0)
                return true;
        }
        return false;
    };
    std::size_t covered = 0, cleared = 0;
    std::string first_left;  // the first cell left, for the report
    for (int j = 0; j < stock.ny(); ++j) {
        for (int i = 0; i < stock.nx(); ++i) {
            const double x = stock.cx(i), y = stock.cy(j);
            // Goes from the lowest level up, and the first one that covers the cell decides: break
            // ends the search, while continue tries the next level above.
            for (auto l = fx.levels.rbegin(); l != fx.levels.rend(); ++l) {
                const float tip = static_cast<float>(l->z - rc);
                const double c = clearance(tip, static_cast<float>(x), static_cast<float>(y));
                // With a radius of 5 and a cell of 0.5, a clearance of -4.6 is out of reach at
                // once, -2 has to be settled by the circle of centres, and 1 counts as covered
                // directly. The first test spares the costly search for cells far from the region.
                if (c < -cutter.radius + run.cell || (c < 0 && !within_reach(tip, x, y))) continue;
                ++covered;
                // The region's edge is known to within the chord: the corner rises steeply near it.
                const double want = tip + cutter.bottom(std::max(0.0, -c + run.chord)) + tol + 0.01;
                // The height wanted follows the tool's bottom at the cell's distance from the
                // region, so stock under the rounded corner is not held against the path. The
                // difference of the two counts is 1 only at the first cell left, which is how that
                // one gets into the report.
                if (stock.at(i, j) <= want) ++cleared;
                else if (covered - cleared == 1) first_left = fmt("(%.3f, %.3f): ", x, y) + fmt("%.3f above %.3f", stock.at(i, j), want);
                break;
            }
        }
    }
    // When no cell is covered there is nothing to clear, and the share is 1 instead of a division
    // by zero.
    out.cleared = covered ? static_cast<double>(cleared) / covered : 1.0;
    if (out.cleared < run.min_cleared)
        faults.add(fmt("only %.1f %% of the stock the tool reaches was cleared, first left at ", 100.0 * out.cleared) + first_left);
    return out;
}

// Looks at what the run left in its temporary directory: sections must remain, while piece files,
// the run marker and zone work files must be gone. The caller reads the error report before the
// run and passes it in, so that an older entry in it does not count as a fault.
std::vector<std::string> check_rough_side_files(const RoughFixture& fx, const RoughRun& run,
                                                const std::string& error_report_before) {
    namespace fs = std::filesystem;
    std::vector<std::string> faults;
    for (const GenLevel& l : fx.levels) {
        if (!fs::exists(fx.tmp + "/" + gen_section_name(l.number))) faults.push_back("section of level " + std::to_string(l.number) + " gone");
        for (const GenPiece& p : l.pieces)
            if (fs::exists(fx.tmp + "/" + gen_piece_name(l.number, p.number)))
                faults.push_back("piece file " + gen_piece_name(l.number, p.number) + " left");
    }
    if (fs::exists(fx.tmp + "/erreur.tmp")) faults.push_back("the run marker is left");
    std::string report;
    // A report that does not exist reads as empty text, so a run without one matches an empty
    // report from before.
    if (std::ifstream in{fx.tmp + "/tvkerror.prg", std::ios::binary}) report.assign(std::istreambuf_iterator<char>(in), {});
    if (report != error_report_before) faults.push_back("the error report changed: " + report);
    for (const auto& e : fs::directory_iterator(fx.tmp)) {
        const std::string name = e.path().filename().string();
        // More than 8 characters means something stands between the two parts: zone1.tmp is
        // reported, zone.tmp is not.
        if (name.rfind("zone", 0) == 0 && name.size() > 8 && name.substr(name.size() - 4) == ".tmp")
            faults.push_back("zone work file " + name + " left");
    }
    // Plunged pockets: one zone plunge point (kind 0) listed per piece with rings, at its level.
    if (effective_ramp_angle(fx.scene.ramp_angle) == 90.0f && fx.scene.drill_points.empty()) {
        std::size_t expected = 0;
        for (const GenLevel& l : fx.levels)
            for (const GenPiece& p : l.pieces)
                if (!p.contours.empty()) ++expected;
        std::size_t listed = 0;
        if (std::ifstream in{fx.tmp + "/list.tmp", std::ios::binary}) {
            // The loop step counts each line, also one that is reported. A line that ends before
            // its kind keeps -1 and so becomes a fault.
            for (std::string line; std::getline(in, line); ++listed) {
                std::istringstream words(line);
                float x = 0, y = 0, z = 0;
                int kind = -1;
                words >> x >> y >> z >> kind;
                if (kind != 0 || std::none_of(fx.levels.begin(), fx.levels.end(),
                                              [&](const GenLevel& l) { return std::fabs(l.z - z) <= 0.006f; }))
                    faults.push_back("list.tmp: '" + line + "'");
            }
        } else {
            faults.push_back("no list.tmp");
        }
        if (listed != expected)
            faults.push_back("list.tmp holds " + std::to_string(listed) + " plunge points, not " + std::to_string(expected));
    }
    // Journal lines 6 to 8: top level less 0.05, bottom level, safe height.
    std::vector<std::string> lines;
    if (std::ifstream in{fx.tmp + "/journal.tmp", std::ios::binary}) {
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    // The eighth line is read below, as are the first and last level, so a shorter journal ends
    // the check here.
    if (lines.size() < 8 || fx.levels.empty()) {
        faults.push_back("journal.tmp too short");
        return faults;
    }
    const float expected[3] = {fx.levels.front().z - 0.05f, fx.levels.back().z, run.safe_z};
    for (int k = 0; k < 3; ++k) {
        const std::string& line = lines[5 + k];
        // The value is taken from the last nine characters. On a shorter line the start position
        // would wrap round, so such a line gets a number that matches no height.
        float v = line.size() >= 9 ? std::strtof(line.substr(line.size() - 9).c_str(), nullptr) : -1e9f;
        if (line.size() != 34 || std::fabs(v - expected[k]) > 0.006f)
            faults.push_back("journal line " + std::to_string(6 + k) + ": '" + line + "'");
    }
    return faults;
}

}  // namespace testkit
