#include "testkit/partfield.h"

#include "calc/lib/threads.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace testkit {

std::array<float, 6> facet_box(const std::vector<PartFacet>& facets) {
    std::array<float, 6> b{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                           std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                           std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
    for (const PartFacet& f : facets)
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) {
                b[2 * c] = std::min(b[2 * c], f[3 * k + c]);
                b[2 * c + 1] = std::max(b[2 * c + 1], f[3 * k + c]);
            }
    return b;
}

PartHeights::PartHeights(const std::vector<PartFacet>& facets, float x0, float x1, float y0, float y1, float cell,
                         int threads)
    : x0_(x0), y0_(y0), cell_(cell) {
    if (facets.empty() || !(cell > 0.0f) || !(x1 > x0) || !(y1 > y0))
        throw std::invalid_argument("partfield: no facets, or no box or cell");
    nx_ = std::max(1, static_cast<int>(std::ceil((x1 - x0) / cell - 1e-4f)));
    ny_ = std::max(1, static_cast<int>(std::ceil((y1 - y0) / cell - 1e-4f)));
    const float lowest = facet_box(facets)[4];
    h_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_), lowest);
    // Rows in bands, one band a thread: each band takes the highest of every facet over its own rows,
    // so the heights do not depend on how the rows are shared out.
    const std::size_t bands = threads <= 1 ? 1 : static_cast<std::size_t>(std::min(4 * threads, ny_));
    calc::parallel_for(bands, [&](std::size_t b) {
        const int rows_from = static_cast<int>(b * static_cast<std::size_t>(ny_) / bands);
        const int rows_to = static_cast<int>((b + 1) * static_cast<std::size_t>(ny_) / bands);  // past the last
        auto cell_at = [&](double x, double y) -> float* {
            const int i = static_cast<int>(std::floor((x - x0) / cell)), j = static_cast<int>(std::floor((y - y0) / cell));
            if (i < 0 || j < rows_from || i >= nx_ || j >= rows_to) return nullptr;
            return &h_[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i)];
        };
        const double band_lo = y0 + rows_from * static_cast<double>(cell), band_hi = y0 + rows_to * static_cast<double>(cell);
        for (const PartFacet& f : facets) {
            const double ax = f[0], ay = f[1], az = f[2], bx = f[3], by = f[4], bz = f[5], cx = f[6], cy = f[7], cz = f[8];
            const double lo_y = std::min({ay, by, cy}), hi_y = std::max({ay, by, cy});
            // A facet wholly off the band's rows (with a cell to spare) adds nothing to them.
            if (hi_y < band_lo - cell || lo_y > band_hi + cell) continue;
            // The edges, walked at a quarter cell: a wall seen edge-on covers no sample centre, and a part
            // may be an open surface whose walls have no top face.
            for (int e = 0; e < 3; ++e) {
                const double px = f[3 * e], py = f[3 * e + 1], pz = f[3 * e + 2];
                const double qx = f[3 * ((e + 1) % 3)], qy = f[3 * ((e + 1) % 3) + 1], qz = f[3 * ((e + 1) % 3) + 2];
                const double length = std::hypot(qx - px, qy - py);
                const int n = 1 + static_cast<int>(4.0 * length / cell);
                // The highest the edge comes within a cell of the point.
                const double rise = length > 0.0 ? std::fabs(qz - pz) * std::min(1.0, 1.5 * cell / length) : std::fabs(qz - pz);
                for (int k = 0; k <= n; ++k) {
                    const double t = static_cast<double>(k) / n;
                    const double z = std::min(std::max(pz, qz), pz + t * (qz - pz) + rise);
                    if (float* h = cell_at(px + t * (qx - px), py + t * (qy - py))) *h = std::max(*h, static_cast<float>(z));
                }
            }
            const double area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
            if (std::fabs(area) < 1e-12) continue;
            const double lo_x = std::min({ax, bx, cx}), hi_x = std::max({ax, bx, cx});
            const int i0 = std::max(0, static_cast<int>(std::ceil((lo_x - x0) / cell - 0.5)));
            const int i1 = std::min(nx_ - 1, static_cast<int>(std::floor((hi_x - x0) / cell - 0.5)));
            const int j0 = std::max(rows_from, static_cast<int>(std::ceil((lo_y - y0) / cell - 0.5)));
            const int j1 = std::min(rows_to - 1, static_cast<int>(std::floor((hi_y - y0) / cell - 0.5)));
            // Barycentric weights; a sample on an edge belongs to both facets (a tiny margin keeps it).
            const double eps = 1e-9 * std::fabs(area) + 1e-12;
            for (int j = j0; j <= j1; ++j) {
                const double py = y0 + (j + 0.5) * cell;
                for (int i = i0; i <= i1; ++i) {
                    const double px = x0 + (i + 0.5) * cell;
                    const double w0 = ((bx - px) * (cy - py) - (cx - px) * (by - py)) / area;
                    const double w1 = ((cx - px) * (ay - py) - (ax - px) * (cy - py)) / area;
                    const double w2 = 1.0 - w0 - w1;
                    if (w0 < -eps || w1 < -eps || w2 < -eps) continue;
                    const float z = static_cast<float>(w0 * az + w1 * bz + w2 * cz);
                    float& h = h_[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i)];
                    h = std::max(h, z);
                }
            }
        }
    }, threads);
}

float PartHeights::at(float x, float y) const {
    const int i = std::clamp(static_cast<int>(std::floor((x - x0_) / cell_)), 0, nx_ - 1);
    const int j = std::clamp(static_cast<int>(std::floor((y - y0_) / cell_)), 0, ny_ - 1);
    return h_[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i)];
}

}  // namespace testkit
