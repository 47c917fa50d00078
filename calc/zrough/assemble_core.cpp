// The order of zones and passes in stock mode, the links between them and the stock cut along them.

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "calc/lib/maths.h"
#include "calc/zrough/assemble_detail.h"
#include "calc/zrough/assemble_index.h"
#include "calc/zrough/loops.h"

namespace zrough::detail {
namespace {

constexpr int kNeighbours = 10000;  // blocker: the pass waits for its neighbours at its level

calc::Point flat(const ZonePoint& p) { return {p.x, p.y, 0.0f}; }
float plane_distance(float x1, float y1, float x2, float y2) {
    return calc::point_distance({x1, y1, 0.0f}, {x2, y2, 0.0f});
}

// One pass of a zone: a run of records between rapids and separators.
struct Pass {
    std::size_t first = 0, end = 0;  // its points, first to end inclusive
    bool written = false;            // taken for writing
    bool approach_bounded = false;   // second and last-but-one points are approaches
    bool closed = false;             // some point comes back exactly, more than two points later
    int blocker = 1;                 // 0 free, a pass number it waits for, or kNeighbours
    int side_minus = 0, side_plus = 0;  // with kNeighbours: the neighbours on either side
    float first_cut_z = 10000000.0f;    // z of its first cut; 1e7 without one
    float xmin = 10000000.0f, xmax = -10000000.0f, ymin = 10000000.0f, ymax = -10000000.0f;  // box
};

// The current position of the tool.
struct Position {
    float x = calc::kNoValue, y = calc::kNoValue, z = calc::kNoValue;
};

bool boxes_overlap(const Pass& a, const Pass& b, float margin) {
    return a.xmax + margin >= b.xmin && a.xmin - margin <= b.xmax && a.ymax + margin >= b.ymin &&
           a.ymin - margin <= b.ymax;
}

class Assembler {
public:
    Assembler(const AssemblyInput& in, AssemblySink& sink)
        : in_(in), sink_(sink), half_step_(0.5f * in.args.pass_step) {}

    void run() {
        const int zone_count = static_cast<int>(in_.args.zones.size());
        std::vector<bool> written(in_.args.zones.size() + 1, false);
        std::vector<int> waits_for(in_.args.zones.size() + 1, 1);
        int done = 0;
        sink_.progress(zone_count, 0);
        for (;;) {
            for (int k = 1; k <= zone_count; ++k)
                if (!written[k] && waits_for[k] != 0) waits_for[k] = zone_above_overlapping(k, written);
            int k = nearest_free_zone(written, waits_for);
            if (k == 0) break;
            written[k] = true;
            std::optional<std::vector<ZonePoint>> records = sink_.read_zone(k);
            if (!records) continue;
            if (!assemble_zone(*records)) return;
            sink_.progress(zone_count, ++done);
        }
        sink_.write({pos_.x, pos_.y, in_.args.safe_z, in_.args.rapid_code});
        sink_.progress(zone_count, zone_count);
    }

private:
    int zone_above_overlapping(int k, const std::vector<bool>& written) const {
        const ZoneBox& a = in_.args.zones[k - 1];
        for (int i = 1; i <= static_cast<int>(in_.args.zones.size()); ++i) {
            const ZoneBox& b = in_.args.zones[i - 1];
            if (i == k || written[i] || !(b.z > a.z)) continue;
            if (a.meets(b)) return i;
        }
        return 0;
    }

    int nearest_free_zone(const std::vector<bool>& written, const std::vector<int>& waits_for) const {
        int best = 0;
        float best_d = 1e10f;
        for (int k = 1; k <= static_cast<int>(in_.args.zones.size()); ++k) {
            if (written[k] || waits_for[k] != 0) continue;
            const ZoneBox& b = in_.args.zones[k - 1];
            // A zone without a pocket point is taken at the origin, where its unset box of +-1e7 put it.
            const bool unset = b.empty();
            float d = plane_distance(pos_.x, pos_.y, unset ? 0.0f : (b.xmin + b.xmax) * 0.5f,
                                     unset ? 0.0f : (b.ymin + b.ymax) * 0.5f);
            // "of equal distances the higher zone index wins"
            if (d <= best_d) {
                best_d = d;
                best = k;
            }
        }
        if (best) return best;
        for (int k = 1; k <= static_cast<int>(in_.args.zones.size()); ++k)
            if (!written[k]) return k;
        return 0;
    }

    // Reads the passes of a zone; false when it must be copied as it stands.
    bool read_passes(const std::vector<ZonePoint>& records) {
        points_.clear();
        passes_.clear();
        Pass current;
        bool open = false;
        auto close_pass = [&] {
            if (!open) return;
            std::size_t n = current.end - current.first + 1;
            current.approach_bounded = n >= 2 && points_[current.first + 1].code == in_.args.approach_code &&
                                       points_[current.end - 1].code == in_.args.approach_code;
            passes_.push_back(current);
            current = Pass{};
            open = false;
        };
        for (const ZonePoint& r : records) {
            if (calc::is_separator(r.x) || r.code == in_.args.rapid_code) {
                close_pass();
                continue;
            }
            if (!open) {
                current.first = points_.size();
                open = true;
            }
            points_.push_back(r);
            if (points_.size() > in_.point_limit || passes_.size() + 1 > in_.pass_limit) return false;
            current.end = points_.size() - 1;
            current.xmin = std::min(current.xmin, r.x);
            current.xmax = std::max(current.xmax, r.x);
            current.ymin = std::min(current.ymin, r.y);
            current.ymax = std::max(current.ymax, r.y);
            if (current.first_cut_z == 10000000.0f && r.code == in_.args.cut_code) current.first_cut_z = r.z;
        }
        close_pass();
        return true;
    }

    std::span<const ZonePoint> points_of(const Pass& p) const {
        return std::span(points_).subspan(p.first, p.end - p.first + 1);
    }

    bool is_closed(const Pass& p) const {
        // Same x and y more than two points apart: the widest span of each position decides.
        std::map<std::pair<float, float>, std::pair<std::size_t, std::size_t>> seen;
        for (std::size_t i = p.first; i <= p.end; ++i) {
            auto [it, fresh] = seen.try_emplace({points_[i].x, points_[i].y}, i, i);
            if (!fresh) it->second.second = i;
            if (it->second.second - it->second.first > 2) return true;
        }
        return false;
    }

    bool cut_segments_near(const Pass& a, const Pass& b, float limit) const {
        for (std::size_t i = a.first; i < a.end; ++i) {
            if (points_[i].code != in_.args.cut_code || points_[i + 1].code != in_.args.cut_code) continue;
            for (std::size_t k = b.first; k < b.end; ++k) {
                if (points_[k].code != in_.args.cut_code || points_[k + 1].code != in_.args.cut_code) continue;
                if (calc::segments_near(flat(points_[i]), flat(points_[i + 1]), flat(points_[k]),
                                        flat(points_[k + 1]), limit))
                    return true;
            }
        }
        return false;
    }

    // What pass j (from 0) waits for.
    void contour_blocker(std::size_t j) {
        Pass& J = passes_[j];
        J.side_minus = J.side_plus = 0;
        const float reach = in_.args.reach;
        const float tol_box = std::max(half_step_, reach);
        const float tol_same = std::max(2.0f * reach, 4.0f * half_step_);
        for (std::size_t i = 0; i < passes_.size(); ++i) {
            const Pass& other = passes_[i];
            if (i == j || other.written || !(other.first_cut_z >= J.first_cut_z)) continue;
            bool above = std::fabs(other.first_cut_z - J.first_cut_z) >= 0.01f;
            float limit = above ? 2.0f * reach : tol_same;
            if (!boxes_overlap(J, other, above ? tol_box : tol_same)) continue;
            if (!(indexed_ ? cut_segments_near_indexed(points_of(J), points_of(other), segments(i), in_.args.cut_code, limit)
                           : cut_segments_near(J, other, limit)))
                continue;
            if (above) {
                J.blocker = static_cast<int>(i) + 1;
                return;
            }
            Gap g = indexed_ ? contour_gap_below(1, points_of(J), segments(j), points_of(other), segments(i), limit)
                             : contour_gap(1, points_of(J), points_of(other), limit);
            if (!(g.gap < limit)) continue;
            (g.side == 1 ? J.side_plus : J.side_minus) = static_cast<int>(i) + 1;
            if ((J.side_minus && J.side_plus) || J.approach_bounded) {
                J.blocker = kNeighbours;
                return;
            }
        }
        J.blocker = 0;
        J.side_minus = J.side_plus = 0;
    }

    // The segment grid of pass j, made when first asked for.
    const PassSegments& segments(std::size_t j) const {
        if (segments_.size() != passes_.size()) segments_.assign(passes_.size(), std::nullopt);
        if (!segments_[j]) segments_[j].emplace(points_of(passes_[j]));
        return *segments_[j];
    }

    bool pass_written(int number) const { return number >= 1 && passes_[number - 1].written; }

    int nearest_free_contour() const {
        int best = 0;
        float best_d = 10000000.0f;
        for (std::size_t j = 0; j < passes_.size(); ++j) {
            const Pass& p = passes_[j];
            if (p.written || p.blocker != 0) continue;
            float d = std::min(plane_distance(pos_.x, pos_.y, points_[p.first].x, points_[p.first].y),
                               plane_distance(pos_.x, pos_.y, points_[p.end].x, points_[p.end].y));
            // "of equal distances the higher pass index wins"
            if (d <= best_d) {
                best_d = d;
                best = static_cast<int>(j) + 1;
            }
        }
        if (best) return best;
        for (std::size_t j = 0; j < passes_.size(); ++j)
            if (!passes_[j].written) return static_cast<int>(j) + 1;
        return 0;
    }

    void reexamine_blockers() {
        for (std::size_t j = 0; j < passes_.size(); ++j) {
            const Pass& p = passes_[j];
            if (p.closed || p.written || p.blocker == 0) continue;
            bool again = p.blocker == kNeighbours
                             ? (p.side_minus == 0 || p.side_plus == 0 || pass_written(p.side_minus) ||
                                pass_written(p.side_plus))
                             : pass_written(p.blocker);
            if (again) contour_blocker(j);
        }
    }

    // Writes pass number n with its link; returns the lowest z of the pass.
    float write_pass(int n) {
        const Pass& p = passes_[n - 1];
        std::size_t s = p.first, e = p.end;
        bool reverse = false;
        if (in_.args.direction_mode >= 3 && !p.closed && points_[s].z == points_[e].z &&
            plane_distance(pos_.x, pos_.y, points_[s].x, points_[s].y) >
                plane_distance(pos_.x, pos_.y, points_[e].x, points_[e].y)) {
            std::swap(s, e);
            reverse = true;
        }
        const ZonePoint& start = points_[s];
        LinkRequest link{pos_.x, pos_.y, start.x, start.y, start.z, 0.0f, -99999.0f};
        link.top = in_.args.approach_height + (calc::is_separator(pos_.z) ? start.z : std::max(pos_.z, start.z));
        if (sink_.has_stock() && !(pos_.x > 90000.0f) && !(start.x > 90000.0f)) {
            std::optional<float> h = sink_.stock_max(pos_.x, pos_.y, start.x, start.y);
            link.stock_floor = in_.args.approach_height + in_.tool_radius + (h ? *h : -90000.0f);
        }
        if (sink_.link(link) && !calc::is_separator(pos_.z)) {
            float z = std::max(pos_.z, start.z);
            sink_.write({start.x, start.y, z, in_.args.approach_code});
            if (z != start.z) sink_.write({start.x, start.y, start.z, in_.args.approach_code});
        }
        pos_ = {start.x, start.y, 9999.0f};
        float lowest = 10000000.0f;
        for (std::size_t k = s;; k = reverse ? k - 1 : k + 1) {
            const ZonePoint& q = points_[k];
            if (!(q.x == pos_.x && q.y == pos_.y && q.z == pos_.z)) sink_.write(q);
            lowest = std::min(lowest, q.z);
            if (sink_.has_stock() && k != s) sink_.cut({pos_.x, pos_.y, pos_.z, q.code}, q);
            pos_ = {q.x, q.y, q.z};
            if (k == e) break;
        }
        return lowest;
    }

    // The free pass at height z with the smallest gap to pass w, when it is below half a step.
    int chain_candidate(const Pass& w, float z) const {
        int best = 0;
        float best_gap = 0.0f;
        for (std::size_t j = 0; j < passes_.size(); ++j) {
            const Pass& p = passes_[j];
            if (p.written || p.blocker != 0 || !(std::fabs(p.first_cut_z - z) <= 0.01f)) continue;
            // Gaps of half a step or more are never taken: the indexed form looks only below it.
            float g = indexed_ ? contour_gap_below(0, points_of(p), segments(j), points_of(w),
                                                   segments(static_cast<std::size_t>(&w - passes_.data())), half_step_)
                                     .gap
                               : contour_gap(0, points_of(p), points_of(w), 9999.0f).gap;
            if (!best || g <= best_gap) {
                best = static_cast<int>(j) + 1;
                best_gap = g;
            }
        }
        return best && best_gap < half_step_ ? best : 0;
    }

    // The passes of one zone; false when the program stopped.
    bool assemble_zone(const std::vector<ZonePoint>& records) {
        if (!read_passes(records)) {
            copy_zone(records);
            return true;
        }
        separator_counter_ = 1;
        sink_.separator_counter(separator_counter_);
        segments_.clear();
        for (Pass& p : passes_) p.closed = is_closed(p);
        for (std::size_t j = 0; j < passes_.size(); ++j)
            if (!passes_[j].closed) contour_blocker(j);
        const int level_count = static_cast<int>(in_.args.level_z.size());
        for (int n = nearest_free_contour(); n != 0;) {
            passes_[n - 1].written = true;
            reexamine_blockers();
            float lowest = write_pass(n);
            int i0 = level_index_of_z(in_.args.level_z, lowest);
            if (i0 == 0) {
                sink_.stop("i0 = 0");
                return false;
            }
            int next = 0;
            if (i0 != level_count) {
                sink_.separator_counter(++separator_counter_);
                const Pass& w = passes_[n - 1];
                if (!w.closed) {
                    next = chain_candidate(w, w.first_cut_z);
                    if (!next) next = chain_candidate(w, in_.args.level_z[i0]);
                }
            }
            n = next ? next : nearest_free_contour();
        }
        return true;
    }

    // A zone too large to assemble goes to the result as it stands, entered at the safe height.
    void copy_zone(const std::vector<ZonePoint>& records) {
        bool placed = !(pos_.x > 90000.0f);
        for (const ZonePoint& r : records) {
            if (placed && r.code == -1001 && r.x < 90000.0f) {
                sink_.write({pos_.x, pos_.y, in_.args.safe_z, in_.args.rapid_code});
                sink_.write({r.x, r.y, in_.args.safe_z, in_.args.rapid_code});
                placed = false;
            } else {
                sink_.write(r);
            }
            // The next link starts where the copy ended, not where the tool was before it.
            if (!calc::is_separator(r.x)) pos_ = {r.x, r.y, r.z};
        }
    }

    const AssemblyInput& in_;
    AssemblySink& sink_;
    float half_step_;                // half the pass step: chaining distance
    Position pos_;                   // current position
    std::vector<ZonePoint> points_;  // points of the zone being assembled
    std::vector<Pass> passes_;       // its passes
    int separator_counter_ = 1;      // read by the link writer
    bool indexed_ = !reference_loops();                            // the indexed blocker and gap tests
    mutable std::vector<std::optional<PassSegments>> segments_;  // segment grids of the passes
};

}  // namespace

int level_index_of_z(std::span<const float> level_z, float z) {
    for (std::size_t i = 0; i < level_z.size(); ++i)
        if (std::fabs(z - level_z[i]) < 0.01f) return static_cast<int>(i) + 1;
    return 0;
}

Gap contour_gap(int mode, std::span<const ZonePoint> a, std::span<const ZonePoint> b, float limit) {
    Gap g;
    for (int half = 0; half < 2; ++half) {
        std::span<const ZonePoint> from = half == 0 ? a : b;
        std::span<const ZonePoint> to = half == 0 ? b : a;
        for (const ZonePoint& p : from) {
            const calc::Point pp = flat(p);
            for (std::size_t k = 0; k + 1 < to.size(); ++k) {
                const calc::Point s1 = flat(to[k]), s2 = flat(to[k + 1]);
                std::optional<calc::Point> foot = calc::segment_projection(pp, s1, s2);
                float d = calc::point_distance(pp, foot ? *foot : s1);
                if (!(d < g.gap)) continue;
                g.gap = d;
                if (mode != 1 || !foot) continue;
                int side = calc::turn_sign(s1, s2, pp);
                g.side = half == 0 ? side : -side;
                if (g.side != 0 && g.gap < limit) return g;
            }
        }
    }
    return g;
}

void assemble(const AssemblyInput& input, AssemblySink& sink) { Assembler(input, sink).run(); }

}  // namespace zrough::detail
