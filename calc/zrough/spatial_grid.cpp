/*
 * Finds which of a set of boxes may touch a point or a rectangle, using a uniform grid. The
 * constructor files each non-empty box's number under every cell it covers, in one packed array
 * with a start offset per cell. Lookups turn coordinates into cells with the same clamping as the
 * filing, so a box that overlaps the request shares a cell with it. The answers are candidates in
 * ascending order, and the caller makes the exact test.
 */
#include "calc/zrough/spatial_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zrough {
namespace {

constexpr int kMostCellsPerSide = 2048;

}  // namespace

calc::Box segment_box(float x1, float y1, float x2, float y2, float margin) {
    return {std::min(x1, x2) - margin, std::max(x1, x2) + margin, std::min(y1, y2) - margin,
            std::max(y1, y2) + margin};
}

// Grows with both the distance and the coordinates, as float spacing does: d 2 at magnitude 100
// gives 0.0002 + 0.00101 + 0.000001 = 0.001211.
float rounding_margin(float d, float magnitude) {
    return std::fabs(d) * 1.0e-4f + 1.0e-5f * (1.0f + std::fabs(magnitude)) + 1.0e-6f;
}

BoxGrid::BoxGrid(std::span<const calc::Box> boxes, const calc::Box& extent, float min_cell) {
    calc::Box ext = extent;
    if (ext.empty() || !std::isfinite(ext.xmin) || !std::isfinite(ext.xmax) || !std::isfinite(ext.ymin) ||
        !std::isfinite(ext.ymax))
        ext = {0.0f, 1.0f, 0.0f, 1.0f};
    const double w = std::max(1.0e-3, static_cast<double>(ext.xmax) - ext.xmin);
    const double h = std::max(1.0e-3, static_cast<double>(ext.ymax) - ext.ymin);
    const double n = static_cast<double>(std::max<std::size_t>(boxes.size(), 1));
    // Aims at about one cell per box: 200 boxes over 100 by 50 give cells of 5, so 20 by 10,
    // unless min_cell is larger. The next line enlarges the cells of a long extent to bound the
    // memory.
    double c = std::max({std::sqrt(w * h / n), static_cast<double>(min_cell), 1.0e-3});
    c = std::max({c, w / kMostCellsPerSide, h / kMostCellsPerSide});
    cell_ = static_cast<float>(c);
    x0_ = ext.xmin, y0_ = ext.ymin;
    nx_ = std::max(1, static_cast<int>(std::ceil(w / c)));
    ny_ = std::max(1, static_cast<int>(std::ceil(h / c)));
    const std::size_t cells = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
    std::vector<int> count(cells + 1, 0);
    auto each_cell = [&](const calc::Box& b, auto&& f) {
        const int i0 = col(b.xmin), i1 = col(b.xmax), j0 = row(b.ymin), j1 = row(b.ymax);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) f(static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) + i);
    };
    for (const calc::Box& b : boxes)
        if (!b.empty()) each_cell(b, [&](std::size_t cell) { ++count[cell + 1]; });
    // Running sums turn counts into offsets: cells holding 2, 0 and 3 items start at 0, 2 and 2,
    // with 5 as the end. start_ must be copied before the fill below, which advances count as its
    // write position.
    for (std::size_t k = 1; k <= cells; ++k) count[k] += count[k - 1];
    start_ = count;
    items_.resize(static_cast<std::size_t>(count[cells]));
    // Filling in id order leaves each cell's list ascending, which the first-match search over
    // at() relies on.
    for (std::size_t id = 0; id < boxes.size(); ++id)
        if (!boxes[id].empty())
            each_cell(boxes[id], [&](std::size_t cell) { items_[static_cast<std::size_t>(count[cell]++)] = static_cast<int>(id); });
    seen_.assign(boxes.size(), 0);
    count_ = boxes.size();
}

// Coordinates outside the grid go to the border columns. The negated comparisons also send NaN to
// column 0, before a conversion to int that would be undefined.
int BoxGrid::col(float x) const {
    const double v = (static_cast<double>(x) - x0_) / cell_;
    if (!(v >= 0.0)) return 0;
    if (!(v < nx_)) return nx_ - 1;
    return static_cast<int>(v);
}

int BoxGrid::row(float y) const {
    const double v = (static_cast<double>(y) - y0_) / cell_;
    if (!(v >= 0.0)) return 0;
    if (!(v < ny_)) return ny_ - 1;
    return static_cast<int>(v);
}

std::span<const int> BoxGrid::at(float x, float y) const {
    if (start_.empty()) return {};
    const std::size_t cell = static_cast<std::size_t>(row(y)) * static_cast<std::size_t>(nx_) + col(x);
    return std::span<const int>(items_).subspan(static_cast<std::size_t>(start_[cell]),
                                                static_cast<std::size_t>(start_[cell + 1] - start_[cell]));
}

void BoxGrid::query(const calc::Box& r, std::vector<int>& out) const {
    out.clear();
    if (start_.empty() || r.empty()) return;
    // A new stamp makes all earlier marks stale without clearing them; only when the counter wraps
    // to 0 must they be reset. This changes the grid's own state, so queries on one grid must not
    // run at the same time.
    if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0u);
        stamp_ = 1;
    }
    const int i0 = col(r.xmin), i1 = col(r.xmax), j0 = row(r.ymin), j1 = row(r.ymax);
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            const std::size_t cell = static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) + i;
            for (int k = start_[cell]; k < start_[cell + 1]; ++k) {
                const int id = items_[static_cast<std::size_t>(k)];
                if (seen_[static_cast<std::size_t>(id)] == stamp_) continue;
                seen_[static_cast<std::size_t>(id)] = stamp_;
                out.push_back(id);
            }
        }
    }
    std::sort(out.begin(), out.end());
}

// The items of the cells are marked, then read off the marks in ascending order: each once, with no
// sort of the cells' lists.
void BoxGrid::query_shared(const calc::Box& r, std::vector<int>& out, std::vector<std::uint64_t>& marks) const {
    out.clear();
    if (start_.empty() || r.empty()) return;
    // The marks belong to the caller, one bit per box, and must arrive all zero; id 70 is bit 6 of
    // word 1.
    if (marks.size() < (count_ + 63) / 64) marks.assign((count_ + 63) / 64, 0u);
    std::size_t lo = marks.size(), hi = 0;
    for (int j = row(r.ymin); j <= row(r.ymax); ++j)
        for (int i = col(r.xmin); i <= col(r.xmax); ++i) {
            const std::size_t cell = static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) + i;
            for (int k = start_[cell]; k < start_[cell + 1]; ++k) {
                const auto id = static_cast<std::size_t>(items_[static_cast<std::size_t>(k)]);
                marks[id / 64] |= std::uint64_t{1} << (id % 64);
                lo = std::min(lo, id / 64), hi = std::max(hi, id / 64);
            }
        }
    for (std::size_t w = lo; w <= hi && w < marks.size(); ++w) {
        for (std::uint64_t bits = marks[w]; bits; bits &= bits - 1)
            out.push_back(static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
        // Clearing each visited word leaves the marks ready for the next call.
        marks[w] = 0;
    }
}

}  // namespace zrough
