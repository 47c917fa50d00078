/*
 * Gathers the part base's faces into a grid in the calculation frame and answers, for a window in
 * tool coordinates, which of them could matter. Construction transforms the points face by face,
 * keeps a box and a normal length, and records a fingerprint of the part base and the frame. A
 * caller compares that fingerprint through still_valid before relying on the index. A query first
 * asks the grid with bounds taken over the whole part, then retests the returned faces with their
 * own thickness and normal.
 */
#include "calc/zrough/baseindex.h"

#include <algorithm>
#include <cmath>

#include "calc/zrough/libbase.h"
#include "calc/zrough/mathf.h"
#include "foundation/reperef.h"

namespace calc {
namespace {

// The origin and the three unit points determine an affine map; the last point has mixed large
// coordinates, so a changed frame shows there too.
constexpr float kProbes[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {123.5f, -321.25f, 77.125f}};

Point frame_point(const Point& p) {
    const float in[3] = {p.x, p.y, p.z};
    float out[3];
    int result = 0;
    tvk::frame_point_direct_f(1, in, out, result);
    return {out[0], out[1], out[2]};
}

std::array<float, 15> frame_probes() {
    std::array<float, 15> out{};
    for (int i = 0; i < 5; ++i) {
        const Point q = frame_point({kProbes[i][0], kProbes[i][1], kProbes[i][2]});
        out[static_cast<std::size_t>(3 * i)] = q.x;
        out[static_cast<std::size_t>(3 * i + 1)] = q.y;
        out[static_cast<std::size_t>(3 * i + 2)] = q.z;
    }
    return out;
}

// Two NaNs count as equal, otherwise a frame that yields NaN would make the index look out of date
// at each check.
bool same_bits(const std::array<float, 15>& a, const std::array<float, 15>& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]) && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
    return true;
}

}  // namespace

// The frame is probed last, so its transforms run only when the count, cache address and cache
// size already agree.
bool BaseFaceIndex::still_valid(const PartBase& base) const {
    const std::span<const float> cache = base.cache();
    return count_ == base.count() && values_ == cache.data() && value_count_ == cache.size() &&
           same_bits(probes_, frame_probes());
}

BaseFaceIndex::BaseFaceIndex(const PartBase& base) {
    const std::span<const float> cache = base.cache();
    count_ = base.count();
    values_ = cache.data();
    value_count_ = cache.size();
    probes_ = frame_probes();
    const float scale = base.zone_scale();
    std::vector<calc::Box> boxes;
    calc::Box extent;
    // As the gathering reads them: within the values of base.res, whatever the end code says.
    base.each_face([&](int k, const BaseEntry& b, int before, const BaseFace& f) {
        IndexedFace face;
        face.entry = k;
        face.position = before;
        for (const Point& p : f.points) {
            // An x above 90000 marks a separator between loops; adding it would stretch the box
            // far beyond the face.
            if (p.x > 90000.0f) continue;
            const Point q = frame_point(p);
            face.box.add(q);
        }
        const float in[3] = {f.normal.x, f.normal.y, f.normal.z};
        float out[3];
        int result = 0;
        tvk::frame_vector_direct_f(1, in, out, result);
        face.normal = std::hypot(out[0] / scale, out[1] / scale);
        // A NaN length would fail the comparisons in candidates and lose the face; a huge one
        // widens its y range instead.
        if (!std::isfinite(face.normal)) face.normal = 1.0e30f;
        if (!face.box.empty()) {
            extent.add(face.box);
            magnitude_ = std::max({magnitude_, std::fabs(face.box.xmin), std::fabs(face.box.xmax),
                                   std::fabs(face.box.ymin), std::fabs(face.box.ymax)});
        }
        thickest_ = std::max(thickest_, std::fabs(b.thickness));
        longest_normal_ = std::max(longest_normal_, face.normal);
        faces_.push_back(face);
        // Stored even for a face with an empty box, so that faces_, thickness_ and the grid's box
        // numbers stay in step.
        thickness_.push_back(b.thickness);
        boxes.push_back(face.box);
        return true;
    });
    grid_ = zrough::BoxGrid(boxes, extent, 1.0f);
}

void BaseFaceIndex::candidates(float xc, float ylo, float yhi, float rt, float q2,
                               const std::optional<std::array<float, 9>>& m, std::vector<int>& grid,
                               std::vector<std::uint64_t>& marks, std::vector<int>& out) const {
    out.clear();
    if (faces_.empty()) return;
    // With xc = 10, rt = 2 and q2 = 0.5 the window runs from 7.5 to 12.5.
    const float lo = xc - rt - q2, hi = xc + rt + q2;
    const float mg = zrough::rounding_margin(0.0f, magnitude_ + std::fabs(lo) + std::fabs(hi) + std::fabs(ylo) +
                                                       std::fabs(yhi) + thickest_ + std::fabs(rt) + std::fabs(q2));
    // No less than a face's own normal * |e + rt| + |q2|, because |e + rt| cannot exceed thickest_
    // + |rt|.
    const float reach_y = longest_normal_ * (thickest_ + std::fabs(rt)) + std::fabs(q2);
    const calc::Box region{lo - thickest_ - mg, hi + thickest_ + mg, ylo - thickest_ - reach_y - mg,
                                 yhi + thickest_ + reach_y + mg};
    if (!m) {
        grid_.query_shared(region, grid, marks);
    } else {
        // Back to the calculation frame by the transpose of the rows.
        const std::array<float, 9>& r = *m;
        calc::Box f;
        // The box around the four turned corners encloses the turned region, so it can only add
        // candidates.
        for (float x : {region.xmin, region.xmax})
            for (float y : {region.ymin, region.ymax}) f.add(calc::Point{r[0] * x + r[3] * y, r[1] * x + r[4] * y});
        grid_.query_shared(f.grown(mg), grid, marks);
    }
    for (int i : grid) {
        const IndexedFace& face = faces_[static_cast<std::size_t>(i)];
        calc::Box t = face.box;
        if (m) {
            const std::array<float, 9>& r = *m;
            t = {};
            for (float x : {face.box.xmin, face.box.xmax})
                for (float y : {face.box.ymin, face.box.ymax}) t.add(calc::Point{r[0] * x + r[1] * y, r[3] * x + r[4] * y});
        }
        const float e = thickness_[static_cast<std::size_t>(i)];
        // Spheres need a point in the window, chords an edge in its x range; chords whose y range
        // misses the window never hold a sample.
        const bool meets_x = t.xmax + mg >= lo - e && t.xmin - mg <= hi + e;
        // With normal 0.5, e = 1, rt = 2 and q2 = 0.5 this is 0.5 * 3 + 0.5 = 2, slightly enlarged
        // against rounding.
        const float shift = (face.normal * std::fabs(e + rt) + std::fabs(q2)) * 1.0001f;
        const bool meets_y = t.ymax + shift + mg >= ylo - e && t.ymin - shift - mg <= yhi + e;
        if (meets_x && meets_y) out.push_back(i);
    }
}

}  // namespace calc
