#include "tools/zprepare.h"

#include <cmath>
#include <stdexcept>

#include "calc/zrough/libbase.h"

namespace tvk {
namespace {

// The raster of one level lives in memory: 60 million samples is about a gigabyte with its distances.
constexpr double kMostSamples = 6.0e7;

float value(const ParArray& par, int i) { return par.values[static_cast<std::size_t>(i - 1)]; }

}  // namespace

PrepScene prep_scene(const std::vector<testkit::PartFacet>& facets, const ParArray& par) {
    PrepScene out;
    auto refuse = [&](const std::string& what) {
        out.error = what;
        return out;
    };
    for (int i : {2, 3, 4, 7, 9, 10, 11, 19, 20, 27, 42})
        if (!std::isfinite(value(par, i))) return refuse("value " + std::to_string(i) + " is not a finite number");
    const float tool = value(par, 2), corner = value(par, 3), radius = value(par, 4), step = value(par, 7);
    const float tolerance = value(par, 9), allowance = value(par, 10), stock = value(par, 11), dz = value(par, 19);
    if (!(tool >= 1.0f && tool < 1.0e8f)) return refuse("value 2: no tool number");
    if (!(corner >= 0.0f) || !(radius >= 0.0f) || !(std::max(corner, radius) > 0.0f) || (radius > 0.0f && radius < corner))
        return refuse("values 3 and 4: no tool (corner radius, then tool radius 0 or not below it)");
    if (!(allowance >= 0.0f)) return refuse("value 10: allowance below 0");
    if (!(step > 0.0f)) return refuse("value 7: ring step not above 0");
    if (!(tolerance >= 0.001f && tolerance <= 5.0f)) return refuse("value 9: tolerance not within 0.001 .. 5");
    if (!(dz > 0.0f)) return refuse("value 19: Z step not above 0");
    if (!(stock >= 0.0f)) return refuse("value 11: stock above the part below 0");
    if (facets.empty()) return refuse("the part base holds no face");

    const auto box = testkit::facet_box(facets);
    testkit::FieldScene& s = out.scene;
    s.x0 = box[0], s.x1 = box[1], s.y0 = box[2], s.y1 = box[3];
    if (!(s.x1 > s.x0) || !(s.y1 > s.y0)) return refuse("the part has no extent in x and y");
    s.top = box[5] + stock;
    s.open = value(par, 27) != 3.0f;
    // A part standing free: its contours run on until the tool stands clear of the stock, so that
    // the tool enters them from outside.
    if (s.open) s.lead_out = std::max(corner, radius) + 0.1f;
    s.tool.corner = corner;
    s.tool.radius = radius;
    s.tool.allowance = allowance;
    s.step = step;
    s.level_step = dz;
    s.cell = tolerance;
    s.tolerance = tolerance / 10.0f;
    s.approach = value(par, 20);
    // The first level's ramp starts two approach heights above it: it must start above the stock.
    if (s.approach > 0.0f) s.first_depth = std::min(s.approach, dz);
    s.ramp_angle = value(par, 42);
    s.tool_number = static_cast<int>(tool);
    const double pad = 2.0 * (s.tool.reach() / tolerance + 4.0);
    const double samples = ((s.x1 - s.x0) / tolerance + pad) * ((s.y1 - s.y0) / tolerance + pad);
    if (samples > kMostSamples)
        return refuse("the part is too large for the tolerance (value 9): " + std::to_string(static_cast<long long>(samples)) +
                      " samples");
    auto heights = std::make_shared<testkit::PartHeights>(facets, s.x0, s.x1, s.y0, s.y1, tolerance);
    s.height = [heights](float x, float y) { return heights->at(x, y); };
    return out;
}

PrepLevels prep_levels(testkit::FieldScene scene) {
    PrepLevels out;
    const float most = scene.cell;
    for (float t = scene.cell / 10.0f;; t = std::min(2.0f * t, most)) {
        scene.tolerance = t;
        try {
            out.levels = testkit::generate_field_levels(scene);
            out.tolerance = t;
            return out;
        } catch (const std::length_error& e) {
            if (t >= most) {
                out.error = std::string("the part is too fine for the tolerance: ") + e.what();
                return out;
            }
        }
    }
}

std::vector<testkit::PartFacet> part_base_facets(std::string& error) {
    calc::PartBase base;
    std::vector<testkit::PartFacet> facets;
    if (base.read(0, 0, 1.0f) != 0 || base.count() < 2) {
        error = "no part base in the work zone (base.dim, base.res)";
        return facets;
    }
    for (int k = 2; k <= base.count(); ++k) {
        const calc::BaseEntry e = base.entry(k);
        if (e.start <= 0) continue;
        for (int at = e.start; at < e.end;) {
            const int before = at;
            const calc::BaseFace face = base.face(at);
            if (at <= before) break;
            // A face is closed, its first point repeated; a fan from the first point covers it.
            std::vector<calc::Point> pts;
            for (const calc::Point& p : face.points)
                if (!calc::is_separator(p)) pts.push_back(p);
            if (pts.size() >= 2 && pts.front().x == pts.back().x && pts.front().y == pts.back().y &&
                pts.front().z == pts.back().z)
                pts.pop_back();
            for (std::size_t i = 1; i + 1 < pts.size(); ++i)
                facets.push_back({pts[0].x, pts[0].y, pts[0].z, pts[i].x, pts[i].y, pts[i].z, pts[i + 1].x,
                                  pts[i + 1].y, pts[i + 1].z});
        }
    }
    for (const auto& f : facets)
        for (float v : f)
            if (!std::isfinite(v)) {
                error = "the part base holds a coordinate that is not a finite number";
                return {};
            }
    if (facets.empty()) error = "the part base holds no face";
    return facets;
}

}  // namespace tvk
