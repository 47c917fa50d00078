#include "testkit/zonecheck.h"

#include <algorithm>
#include <cmath>

#include "testkit/fieldgen.h"
#include "testkit/partdrop.h"
#include "testkit/roughcheck.h"
#include "testkit/testkit.h"
#include "tools/stlpart.h"
#include "tools/zprepare.h"
#include "zonefiles/outildat.h"

namespace testkit {

double min_cleared(const std::string& example) {
    if (example == "sphere_cutout" || example == "wheel_in_box" || example == "bowl" || example == "relief") return 0.95;
    return 0.99;
}

ZoneRoughings check_zone_roughings(const std::string& zone, const std::string& stl, const std::string& tmp,
                                   double min_cleared) {
    ZoneRoughings out;
    auto fault = [&](const std::string& what) { out.faults.push_back(what); };

    // The chain's levels for toolpath 1, made again from the part and the parameter file.
    tvk::StlRead read = tvk::read_stl_bytes(read_file(stl), stl);
    if (!read.error.empty()) return fault(read.error), out;
    tvk::drop_degenerate_facets(read.facets);
    const std::vector<PartFacet> facets(read.facets.begin(), read.facets.end());
    tvk::ParArray par;
    if (tvk::read_par_file(zone + "/outil1.par", par) != 0) return fault("cannot read " + zone + "/outil1.par"), out;
    const tvk::PrepScene scene = tvk::prep_scene(facets, par);
    if (!scene.error.empty()) return fault(scene.error), out;
    tvk::PrepLevels levels = tvk::prep_levels(scene.scene);
    if (!levels.error.empty()) return fault(levels.error), out;
    RoughFixture fx = field_chain(scene.scene, std::move(levels.levels));
    fx.tmp = tmp;

    const RoughTool& tool = scene.scene.tool;
    std::vector<Triangle> triangles;
    for (const auto& f : facets) triangles.push_back({{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, {f[6], f[7], f[8]}});
    // The height field is the part to within half its cell: the tool may come that much nearer, so that
    // a centre on the edge of its region does not count as touching a wall with its rim.
    const float slack = 0.5f * scene.scene.cell;
    const PartDrop drop(triangles, tool.corner, tool.outer_radius(), tool.allowance - slack);
    FieldClearance clearance(scene.scene);

    RoughRun rough;
    rough.res = zone + "/outil1.res";
    rough.safe_z = std::max(par.values[17], 2.0f * tool.corner);
    rough.chord = slack;
    // Heights to a tenth of the tolerance the toolpath was asked for (value 9).
    rough.tolerance = 0.1f * scene.scene.cell;
    rough.min_cleared = min_cleared;
    rough.stock_in_box = scene.scene.open;
    rough.clearance = [&](float tip, float x, float y) { return clearance(tip, x, y); };
    rough.lowest_tip = [&](double x, double y) { return drop.lowest_tip(x, y); };
    const RoughCheck check = check_rough_result(fx, rough);
    for (const auto& f : check.faults) fault("z-level roughing: " + f);
    out.levels = check.summary.levels;
    if (out.levels == 0) fault("z-level roughing: no level");

    // The plunge roughing: every move clear of the part with the allowance.
    const ResFile plunge = read_res_file(zone + "/outil2.res");
    for (const auto& f : plunge.faults) fault("plunge roughing: " + f);
    int gouges = 0;
    for (std::size_t i = 1; i < plunge.records.size(); ++i) {
        const auto& a = plunge.records[i - 1];
        const auto& b = plunge.records[i];
        if (a.x > 90000 || b.x > 90000) continue;
        if (b.code == -1003 && b.z < a.z) ++out.plunges;
        const int n = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / 0.2f));
        for (int k = 0; k <= n; ++k) {
            const double t = static_cast<double>(k) / n;
            const double x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y), tip = a.z + t * (b.z - a.z) - tool.corner;
            if (tip < drop.lowest_tip(x, y) - 0.01 && ++gouges <= 5)
                fault("plunge roughing: record " + std::to_string(i + 1) + " gouges at (" + std::to_string(x) + ", " +
                      std::to_string(y) + ", " + std::to_string(tip) + ")");
        }
    }
    if (out.plunges == 0) fault("plunge roughing: no plunge");
    return out;
}

}  // namespace testkit
