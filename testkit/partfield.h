// The height field of a triangulated part over a regular grid of samples: at each sample the highest
// point of the triangles above it, and the part's lowest height where no triangle lies over it (the
// part stands on its lowest level). It answers the height field generator (fieldgen.h) at the very
// samples it takes when both use the same box and cell.
#pragma once

#include <array>
#include <vector>

namespace testkit {

// A triangle's three corners, x, y, z each.
using PartFacet = std::array<float, 9>;

// Box of the facets' corners: x0, x1, y0, y1, z0, z1.
std::array<float, 6> facet_box(const std::vector<PartFacet>& facets);

class PartHeights {
public:
    // Samples at x0 + (i + 0.5) cell, y0 + (j + 0.5) cell, as many as cover the box to x1 and y1; made
    // on up to `threads` threads, the same heights whatever the count.
    PartHeights(const std::vector<PartFacet>& facets, float x0, float x1, float y0, float y1, float cell,
                int threads = 1);
    // The height at the sample nearest to (x, y), clamped to the grid.
    float at(float x, float y) const;
    int nx() const { return nx_; }
    int ny() const { return ny_; }

private:
    float x0_, y0_, cell_;
    int nx_ = 0, ny_ = 0;
    std::vector<float> h_;  // row by row
};

}  // namespace testkit
