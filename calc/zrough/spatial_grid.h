// A uniform grid over boxes in the plane, for the indexed forms of the hot loops: each item is listed
// in every cell that its box meets, so the items that may meet a point or a rectangle are found
// without looking at the others. Lists run in ascending item order, so that a scan of the candidates
// meets them in the order of the plain loop and keeps its first-found and last-of-equal choices.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "calc/lib/box.h"

namespace zrough {

class BoxGrid {
public:
    BoxGrid() = default;
    // boxes[i] is item i; an empty box is not listed. The grid covers `extent`; items and queries beyond it fall into its edge
    // cells, which keeps every answer complete. Cells are at least min_cell wide.
    BoxGrid(std::span<const calc::Box> boxes, const calc::Box& extent, float min_cell);
    // The items whose box may hold (x, y), ascending.
    std::span<const int> at(float x, float y) const;
    // The items whose box may meet r, ascending, each once.
    void query(const calc::Box& r, std::vector<int>& out) const;
    // The same without the grid's query stamps, for a grid that several threads query at once: marks
    // is the caller's room, a bit an item, clear before and after.
    void query_shared(const calc::Box& r, std::vector<int>& out, std::vector<std::uint64_t>& marks) const;
    bool empty() const { return items_.empty(); }

private:
    int col(float x) const;
    int row(float y) const;

    float x0_ = 0.0f, y0_ = 0.0f;       // lower corner of the extent
    float cell_ = 1.0f;                 // cell width
    int nx_ = 0, ny_ = 0;               // cells along x and y
    std::vector<int> start_;            // cell c lists items_[start_[c] .. start_[c + 1])
    std::vector<int> items_;            // item numbers, cell by cell
    std::size_t count_ = 0;             // items
    mutable std::vector<unsigned> seen_;  // query stamp per item
    mutable unsigned stamp_ = 0;          // the current query's stamp
};

// The box of a segment, grown by margin on every side.
calc::Box segment_box(float x1, float y1, float x2, float y2, float margin);
// A margin that covers the rounding of the foot and distance computations at coordinates up to
// `magnitude` on top of the distance d.
float rounding_margin(float d, float magnitude);

}  // namespace zrough
