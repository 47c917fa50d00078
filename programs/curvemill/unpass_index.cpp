// `unpass` through a grid of the piece ends: the same choices as the plain search over every piece
// (table order, tie rules, the 0.2 rules), found among the ends near the chain end first.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "calc/lib/maths.h"
#include "programs/curvemill/passes.h"
#include "programs/curvemill/unpass_detail.h"

namespace curvemill {
namespace {

using detail::Piece;
using detail::PieceTable;

// The ends of the unwritten pieces, by grid cell of their x and y. Distances are in space, so the
// plane distance of a cell bounds them from below.
class EndGrid {
public:
    EndGrid(const PieceTable& t) : t_(t) {
        if (t.pieces.empty()) return;
        float xmin = t.at(t.pieces[0].first).x, xmax = xmin, ymin = t.at(t.pieces[0].first).y, ymax = ymin;
        for (const Piece& p : t.pieces)
            for (int i : {p.first, p.last}) {
                xmin = std::min(xmin, t.at(i).x), xmax = std::max(xmax, t.at(i).x);
                ymin = std::min(ymin, t.at(i).y), ymax = std::max(ymax, t.at(i).y);
            }
        x0_ = xmin, y0_ = ymin;
        const double area = std::max(1e-6, (static_cast<double>(xmax) - xmin) * (static_cast<double>(ymax) - ymin));
        cell_ = static_cast<float>(std::max(0.2, std::sqrt(area / static_cast<double>(t.pieces.size()))));
        span_ = static_cast<int>(std::max(xmax - xmin, ymax - ymin) / cell_) + 2;
        for (std::size_t k = 0; k < t.pieces.size(); ++k) {
            cells_[key(t.at(t.pieces[k].first))].push_back(static_cast<int>(k));
            const std::int64_t last = key(t.at(t.pieces[k].last));
            if (last != key(t.at(t.pieces[k].first))) cells_[last].push_back(static_cast<int>(k));
        }
    }

    // Every unwritten piece with an end in the cells within reach of q, each once (k may repeat).
    template <typename F>
    void near(const Point& q, float reach, F&& visit) const {
        const int r = static_cast<int>(reach / cell_) + 1;
        ring_range(q, 0, r, visit);
    }

    // Cells of the rings lo..hi (Chebyshev distance from q's cell).
    template <typename F>
    void ring_range(const Point& q, int lo, int hi, F&& visit) const {
        const int cx = ix(q.x), cy = iy(q.y);
        for (int dx = -hi; dx <= hi; ++dx)
            for (int dy = -hi; dy <= hi; ++dy) {
                if (std::max(std::abs(dx), std::abs(dy)) < lo) continue;
                auto it = cells_.find(pack(cx + dx, cy + dy));
                if (it == cells_.end()) continue;
                for (int k : it->second)
                    if (!t_.pieces[static_cast<std::size_t>(k)].written) visit(k);
            }
    }

    float cell() const { return cell_; }
    int span() const { return span_; }

private:
    int ix(float x) const { return static_cast<int>(std::floor((x - x0_) / cell_)); }
    int iy(float y) const { return static_cast<int>(std::floor((y - y0_) / cell_)); }
    static std::int64_t pack(int x, int y) { return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::uint32_t>(y); }
    std::int64_t key(const Point& p) const { return pack(ix(p.x), iy(p.y)); }

    const PieceTable& t_;
    float x0_ = 0.0f, y0_ = 0.0f;  // grid origin
    float cell_ = 1.0f;            // cell side
    int span_ = 1;                 // rings that cover every end from anywhere inside the box
    std::unordered_map<std::int64_t, std::vector<int>> cells_;  // pieces with an end in the cell
};

}  // namespace

std::vector<Record> unpass_order(std::span<const Record> in, int p) {
    PieceTable t = detail::read_pieces(in);
    std::vector<Record> out{kSeparatorRecord};
    int current = detail::leftmost_piece(t);
    if (current < 0) return out;
    bool backwards = detail::first_backwards(t, current, p);
    const float join = static_cast<float>(p) * 0.1f;
    const int count = static_cast<int>(t.pieces.size());
    auto piece = [&](int k) -> Piece& { return t.pieces[static_cast<std::size_t>(k)]; };
    EndGrid grid(t);
    int lowest = 0;  // every piece below it is written
    int left = count;
    std::vector<int> unwritten(static_cast<std::size_t>(count));  // compacted when scanned
    for (int k = 0; k < count; ++k) unwritten[static_cast<std::size_t>(k)] = k;
    for (;;) {
        Point end;
        detail::write_piece(t, piece(current), backwards, out, end);
        --left;
        while (lowest < count && piece(lowest).written) ++lowest;
        // Step 5: the first piece in table order with an end closer than the join distance.
        int next = -1;
        grid.near(end, join, [&](int k) {
            if ((next < 0 || k < next) && (calc::point_distance(t.at(piece(k).first), end) < join ||
                                           calc::point_distance(t.at(piece(k).last), end) < join))
                next = k;
        });
        if (next >= 0) {
            current = next;
            backwards = !(calc::point_distance(t.at(piece(next).first), end) < join);
            continue;
        }
        out.push_back(kSeparatorRecord);
        if (left == 0) return out;
        // Step 6: the nearest end, the later piece on a tie, searched ring by ring.
        float best = std::numeric_limits<float>::infinity();
        int chosen = -1;
        bool chosen_back = false;
        auto consider = [&](int k) {
            const float df = calc::point_distance(t.at(piece(k).first), end);
            const float dl = calc::point_distance(t.at(piece(k).last), end);
            const bool back = dl <= df;
            const float d = back ? dl : df;
            if (d < best || (d == best && k > chosen)) best = d, chosen = k, chosen_back = back;
        };
        for (int ring = 0;; ++ring) {
            // Rings cost more than the pieces left: those pieces, one by one.
            if (static_cast<long>(2 * ring + 1) * (2 * ring + 1) > 4L * left + 16 || ring > grid.span()) {
                std::erase_if(unwritten, [&](int k) { return piece(k).written; });
                for (int k : unwritten) consider(k);
                break;
            }
            grid.ring_range(end, ring, ring, consider);
            // Ends of the rings further out lie at least (ring) cells away; one ring of margin.
            if (chosen >= 0 && best < static_cast<float>(ring - 1) * grid.cell()) break;
        }
        current = chosen, backwards = chosen_back;
        if (best <= 0.2f) continue;
        const Point& entry = t.at(chosen_back ? piece(chosen).last : piece(chosen).first);
        bool crowded = false;
        grid.near(entry, 0.2f, [&](int k) {
            crowded = crowded || (k != chosen && calc::point_distance(t.at(piece(k).last), entry) < 0.2f);
        });
        if (crowded) current = lowest, backwards = false;
    }
}

}  // namespace curvemill
