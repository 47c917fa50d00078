// How low the tip of a tool with its allowance may come over a triangulated part: the exact drop of
// the cutter grown by the allowance onto the triangles near the axis, found through a grid of buckets.
#pragma once

#include <vector>

#include "testkit/dropcutter.h"

namespace testkit {

class PartDrop {
public:
    // corner and radius of the tool, allowance round the part.
    PartDrop(std::vector<Triangle> triangles, double corner, double radius, double allowance);
    // The lowest height of the tool's tip at (x, y); -1e300 where no triangle lies under the tool.
    double lowest_tip(double x, double y) const;

private:
    std::vector<Triangle> triangles_;
    Cutter cutter_;        // the tool grown by the allowance
    double allowance_;
    double x0_ = 0, y0_ = 0, cell_ = 1;
    int nx_ = 1, ny_ = 1;
    std::vector<std::vector<int>> buckets_;  // triangles whose box meets the bucket
};

}  // namespace testkit
