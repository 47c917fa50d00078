#include "calc/zrough/ringindex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zrough {

bool contour_revisits_point_by_sweep(std::span<const calc::Point> points, int first, int last) {
    const int n = static_cast<int>(points.size());
    first = std::max(first, 0);
    last = std::min(last, n - 1);
    std::vector<int> order;
    for (int i = first + 2; i <= last - 2; ++i) order.push_back(i);
    auto x = [&](int i) { return points[static_cast<std::size_t>(i)].x; };
    auto y = [&](int i) { return points[static_cast<std::size_t>(i)].y; };
    // NaN coordinates never compare close: leave them out of the sweep, which needs an order.
    std::erase_if(order, [&](int i) { return std::isnan(x(i)) || std::isnan(y(i)); });
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return x(a) < x(b); });
    for (std::size_t a = 0; a < order.size(); ++a) {
        // Rounding is monotone: once the difference reaches the limit it stays there further on.
        for (std::size_t b = a + 1; b < order.size() && std::fabs(x(order[b]) - x(order[a])) < 0.00001f; ++b) {
            if (std::abs(order[a] - order[b]) <= 2) continue;
            if (std::fabs(y(order[a]) - y(order[b])) < 0.00001f) return true;
        }
    }
    return false;
}

}  // namespace zrough
