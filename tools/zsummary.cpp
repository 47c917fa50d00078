// zsummary: the summary of a toolpath result of the work zone $TVKZONE, and its picture (SVG, drawn as
// tools/toolpic.h says).
//   zsummary N [PICTURE.svg]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "tools/toolpic.h"
#include "tools/zprepare.h"

namespace {

// Ends the process with status 1. Being noreturn, it lets main go on after a failed check without
// an else.
[[noreturn]] void stop(const std::string& text) {
    std::fprintf(stderr, "zsummary: %s\n", text.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) stop("usage: zsummary N [PICTURE.svg]");
    const std::string n = argv[1];
    const tvk::ToolpathResult result = tvk::read_toolpath_result(n);
    if (!result.error.empty()) stop(result.error);
    const tvk::ParArray& par = result.par;
    const auto v = [&](int i) { return static_cast<double>(par.values[static_cast<std::size_t>(i - 1)]); };
    // A tool radius of 0 stands for the corner radius, as in the preparation.
    const double radius = v(4) != 0 ? v(4) : v(3);
    int rapids = 0, approaches = 0, cuts = 0, separators = 0;
    double length = 0;
    // Heights in whole thousandths, so that tiny float differences do not count as separate
    // levels: -12.3001 and -12.3004 both become -12300.
    std::set<long> levels;
    const tvk::ToolMove* last = nullptr;
    for (const tvk::ToolMove& m : result.moves) {
        // A separator does not become the last point, so the next move is still compared with the
        // one before it.
        if (tvk::is_move_separator(m)) {
            ++separators;
            continue;
        }
        if (m.code == -1001) ++rapids;
        if (m.code == -1002) ++approaches;
        if (m.code == -1003) {
            ++cuts;
            // Only a cut at exactly the height of the move before it marks a level; ramps and
            // plunges pass through heights without adding any.
            if (last && last->z == m.z) levels.insert(std::lround(m.z * 1000));
        }
        // Everything but rapids adds to the length, approaches included.
        if (last && m.code != -1001) length += std::sqrt((m.x - last->x) * (m.x - last->x) + (m.y - last->y) * (m.y - last->y) + (m.z - last->z) * (m.z - last->z));
        last = &m;
    }
    const std::string& part = par.texts[64];
    std::printf("toolpath %s, %s (outil%s.res)\n", n.c_str(), par.texts[60].c_str(), n.c_str());
    if (!part.empty()) std::printf("  part                   %s\n", part.c_str());
    std::printf("  tool diameter          %10.3f mm\n", 2 * radius);
    std::printf("  corner radius          %10.3f mm\n", v(3));
    std::printf("  allowance              %10.3f mm\n", v(10));
    std::printf("  Z step between levels  %10.3f mm\n", v(19));
    // The set is sorted upwards, so its last element is the highest level.
    if (!levels.empty())
        std::printf("  levels cut             %10zu   (from %.3f down to %.3f, the tool's reference point: tip + corner radius)\n",
                    levels.size(), *levels.rbegin() / 1000.0, *levels.begin() / 1000.0);
    // The total includes the separators.
    std::printf("  moves                  %10zu   (%d rapid, %d approach, %d cut, %d separators)\n", result.moves.size(), rapids,
                approaches, cuts, separators);
    std::printf("  length cut             %10.1f mm\n", length);
    if (argc == 3) {
        std::string error;
        // The summary is already printed here, so a missing part base costs only the picture,
        // though the exit status is then 1.
        const auto facets = tvk::part_base_facets(error);
        if (!error.empty()) stop(error);
        error = tvk::draw_toolpath(argv[2], facets, result);
        if (!error.empty()) stop(error);
        std::printf("  picture                %s\n", argv[2]);
    }
    return 0;
}
