// zsummary: the summary of a toolpath result of the work zone $TVKZONE, and a picture of its moves over
// the part seen from above (SVG: the part's facets shaded by height, rapids dashed, cuts solid).
//   zsummary N [PICTURE.svg]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/expand.h"
#include "tools/zprepare.h"
#include "zonefiles/outildat.h"

namespace {

[[noreturn]] void stop(const std::string& text) {
    std::fprintf(stderr, "zsummary: %s\n", text.c_str());
    std::exit(1);
}

struct Move {
    double x, y, z;
    int code;
};

std::string zone_file(const std::string& name) {
    std::string path = "$TVKZONE/" + name;
    if (tvk::expand_text(path, 384, true) != 0) stop("TVKZONE does not name a work zone");
    return path;
}

void picture(const std::string& path, const std::vector<testkit::PartFacet>& facets, const std::vector<Move>& moves) {
    const auto box = testkit::facet_box(facets);
    double x0 = box[0], x1 = box[1], y0 = box[2], y1 = box[3];
    for (const Move& m : moves)
        if (m.x < 90000) x0 = std::min(x0, m.x), x1 = std::max(x1, m.x), y0 = std::min(y0, m.y), y1 = std::max(y1, m.y);
    const double margin = 0.03 * std::max(x1 - x0, y1 - y0), scale = 800.0 / std::max(x1 - x0 + 2 * margin, y1 - y0 + 2 * margin);
    auto X = [&](double x) { return (x - x0 + margin) * scale; };
    auto Y = [&](double y) { return (y1 + margin - y) * scale; };
    std::ofstream out(path, std::ios::trunc);
    char buf[256];
    std::snprintf(buf, sizeof buf, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\">\n",
                  X(x1 + margin), Y(y0 - margin));
    out << buf << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    // Facets lowest first, so the top of the part covers what lies under it.
    std::vector<const testkit::PartFacet*> order;
    for (const auto& f : facets) order.push_back(&f);
    std::sort(order.begin(), order.end(), [](auto a, auto b) {
        return (*a)[2] + (*a)[5] + (*a)[8] < (*b)[2] + (*b)[5] + (*b)[8];
    });
    const double zr = std::max(1e-6, static_cast<double>(box[5] - box[4]));
    for (const auto* f : order) {
        const int g = 150 + static_cast<int>(90 * (((*f)[2] + (*f)[5] + (*f)[8]) / 3 - box[4]) / zr);
        std::snprintf(buf, sizeof buf, "<polygon points=\"%.2f,%.2f %.2f,%.2f %.2f,%.2f\" fill=\"rgb(%d,%d,%d)\"/>\n",
                      X((*f)[0]), Y((*f)[1]), X((*f)[3]), Y((*f)[4]), X((*f)[6]), Y((*f)[7]), g, g, g);
        out << buf;
    }
    const Move* last = nullptr;
    for (const Move& m : moves) {
        if (m.x > 90000) continue;
        if (last) {
            const char* style = m.code == -1001   ? "stroke=\"red\" stroke-dasharray=\"4,3\" stroke-width=\"0.6\""
                                : m.code == -1002 ? "stroke=\"green\" stroke-width=\"0.8\""
                                                  : "stroke=\"blue\" stroke-width=\"0.8\"";
            std::snprintf(buf, sizeof buf, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" %s/>\n", X(last->x),
                          Y(last->y), X(m.x), Y(m.y), style);
            out << buf;
        }
        last = &m;
    }
    out << "</svg>\n";
    if (!out) stop("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) stop("usage: zsummary N [PICTURE.svg]");
    const std::string n = argv[1];
    tvk::ParArray par;
    if (tvk::read_par_file(zone_file("outil" + n + ".par"), par) != 0) stop("cannot read outil" + n + ".par");
    const std::string res = zone_file("outil" + n + ".res");
    std::ifstream in(res);
    if (!in) stop("no result " + res);
    std::vector<Move> moves;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream w(line);
        Move m{};
        if (!(w >> m.x >> m.y >> m.z >> m.code)) stop(res + ": a line does not read: " + line);
        moves.push_back(m);
    }
    const auto v = [&](int i) { return static_cast<double>(par.values[static_cast<std::size_t>(i - 1)]); };
    const double radius = v(4) != 0 ? v(4) : v(3);
    int rapids = 0, approaches = 0, cuts = 0, separators = 0;
    double length = 0;
    std::set<long> levels;
    const Move* last = nullptr;
    for (const Move& m : moves) {
        if (m.code == -1004 || m.x > 90000) {
            ++separators;
            continue;
        }
        if (m.code == -1001) ++rapids;
        if (m.code == -1002) ++approaches;
        if (m.code == -1003) {
            ++cuts;
            if (last && last->z == m.z) levels.insert(std::lround(m.z * 1000));
        }
        if (last && m.code != -1001) length += std::sqrt((m.x - last->x) * (m.x - last->x) + (m.y - last->y) * (m.y - last->y) + (m.z - last->z) * (m.z - last->z));
        last = &m;
    }
    std::printf("toolpath %s, %s (outil%s.res)\n", n.c_str(), par.texts[60].c_str(), n.c_str());
    std::printf("  tool diameter          %10.3f mm\n", 2 * radius);
    std::printf("  corner radius          %10.3f mm\n", v(3));
    std::printf("  allowance              %10.3f mm\n", v(10));
    std::printf("  Z step between levels  %10.3f mm\n", v(19));
    if (!levels.empty())
        std::printf("  levels cut             %10zu   (from %.3f down to %.3f)\n", levels.size(), *levels.rbegin() / 1000.0,
                    *levels.begin() / 1000.0);
    std::printf("  moves                  %10zu   (%d rapid, %d approach, %d cut, %d separators)\n", moves.size(), rapids,
                approaches, cuts, separators);
    std::printf("  length cut             %10.1f mm\n", length);
    if (argc == 3) {
        std::string error;
        const auto facets = tvk::part_base_facets(error);
        if (!error.empty()) stop(error);
        picture(argv[2], facets, moves);
        std::printf("  picture                %s\n", argv[2]);
    }
    return 0;
}
