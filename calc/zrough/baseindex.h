// The faces of the part base on a grid, for the gathering of the tool-height queries: every face of
// every active entry with its box in the calculation frame, so that a query looks only at the faces
// that can add spheres or chords that matter to it, in the order of the plain loop. Built on first
// use by the queries; built again when the part base or the calculation frame has changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "calc/zrough/spatial_grid.h"

namespace calc {

// One face of the part base.
struct IndexedFace {
    int entry = 0;     // entry number k
    int position = 0;  // its first value in base.res
    calc::Box box;  // its points' x and y in the calculation frame
    float normal = 0;  // length of its normal's x and y there, divided by the zone scale
};

class PartBase;

// Read only once built, so that queries on several threads can share it.
class BaseFaceIndex {
public:
    // The index of the part base in the calculation frame as it is now.
    explicit BaseFaceIndex(const PartBase& base);
    // Whether it is still the index of the part base and the calculation frame.
    bool still_valid(const PartBase& base) const;

    // Faces that may add spheres or chords that matter to a gathering at x = xc (tool coordinates)
    // between ylo and yhi, with tube radius rt and extra radius q2, the tool coordinates being the
    // calculation frame turned by the rows m (none: not turned). Ascending, in the plain loop's order.
    // grid and marks: room for the grid's candidates.
    void candidates(float xc, float ylo, float yhi, float rt, float q2, const std::optional<std::array<float, 9>>& m,
                    std::vector<int>& grid, std::vector<std::uint64_t>& marks, std::vector<int>& out) const;
    const IndexedFace& face(int i) const { return faces_[static_cast<std::size_t>(i)]; }

private:
    std::vector<IndexedFace> faces_;        // in entry order, then face order
    std::vector<float> thickness_;          // per face: its entry's thickness
    zrough::BoxGrid grid_;                  // over the faces' boxes
    float thickest_ = 0.0f;                 // largest thickness
    float longest_normal_ = 0.0f;           // largest normal length
    float magnitude_ = 0.0f;                // largest coordinate, for the rounding allowance
    std::array<float, 15> probes_{};        // the frame's images of five points when built
    const float* values_ = nullptr;         // the part base's value cache when built
    std::size_t value_count_ = 0;           // and its size
    int count_ = -1;                        // and its number of records
};

}  // namespace calc
