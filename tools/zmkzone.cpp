// zmkzone: a work zone made from a triangulated part, with a z-level roughing (toolpath 1) and a plunge
// roughing (toolpath 2) of one tool, and the batch file that computes them.
//   zmkzone PART.stl ZONE [-d DIAMETER] [-r CORNER] [-a ALLOWANCE] [-z ZSTEP] [-s STEP] [-t TOLERANCE]
//           [-k STOCK] [-p]
// -d tool diameter (10), -r corner radius (0; the diameter's half is a ball), -a allowance (0.5),
// -z Z step between levels (the diameter's half), -s step between rings (0.45 of the diameter: the
// middle of a pocket then lies within the tool's radius of a ring),
// -t tolerance, the cell of the part's height field (0.1), -k stock above the part's top (0),
// -p pocket: material all round the part's box (else the part stands free in its stock).
// ZONE must not exist, or be empty. The zone holds the part base, outil1.par and outil2.par with
// their clearance files, environ.cfg (STOCKTOP, the stock top the plunge roughing starts from) and
// tvktrav.bat.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "testkit/partfield.h"
#include "tools/stlpart.h"
#include "zonefiles/outildat.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void stop(const std::string& text) {
    std::fprintf(stderr, "zmkzone: %s\n", text.c_str());
    std::exit(1);
}

float number(const char* option, const char* text) {
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text || *end || !std::isfinite(v)) stop(std::string(option) + ": not a number: " + text);
    return v;
}

// Written under a temporary name and renamed, so a zone never holds half a file.
void write_text(const fs::path& path, const std::string& text) {
    const fs::path part = path.string() + ".new";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) stop("cannot write " + part.string());
    }
    std::error_code ec;
    fs::rename(part, path, ec);
    if (ec) stop("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) stop("usage: zmkzone PART.stl ZONE [-d DIAMETER] [-r CORNER] [-a ALLOWANCE] [-z ZSTEP] [-s STEP] "
                       "[-t TOLERANCE] [-k STOCK] [-p]");
    const std::string stl = argv[1];
    const fs::path zone = fs::absolute(argv[2]);
    float diameter = 10, corner = 0, allowance = 0.5f, zstep = -1, step = -1, tolerance = 0.1f, stock = 0;
    bool pocket = false;
    for (int i = 3; i < argc; ++i) {
        const std::string o = argv[i];
        if (o == "-p") {
            pocket = true;
            continue;
        }
        if (i + 1 >= argc) stop(o + ": no value");
        const float v = number(argv[i], argv[i + 1]);
        ++i;
        if (o == "-d") diameter = v;
        else if (o == "-r") corner = v;
        else if (o == "-a") allowance = v;
        else if (o == "-z") zstep = v;
        else if (o == "-s") step = v;
        else if (o == "-t") tolerance = v;
        else if (o == "-k") stock = v;
        else stop("unknown option " + o);
    }
    if (!(diameter > 0) || !(corner >= 0) || 2 * corner > diameter) stop("a tool needs a diameter above 0 and a corner radius up to its half");
    if (zstep < 0) zstep = diameter / 2;
    if (step < 0) step = 0.45f * diameter;
    if (!(zstep > 0) || !(step > 0) || !(tolerance > 0) || !(allowance >= 0) || !(stock >= 0))
        stop("steps and the tolerance must be above 0, the allowance and stock not below 0");

    std::ifstream in(stl, std::ios::binary);
    if (!in) stop("cannot open " + stl);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    tvk::StlRead read = tvk::read_stl_bytes(bytes.str(), stl);
    if (!read.error.empty()) stop(read.error);
    const int dropped = tvk::drop_degenerate_facets(read.facets);
    if (read.facets.empty()) stop(stl + ": every facet is degenerate");

    std::error_code ec;
    if (fs::exists(zone) && !fs::is_empty(zone, ec)) stop(zone.string() + " exists and is not empty");
    fs::create_directories(zone, ec);
    if (ec) stop("cannot make " + zone.string());
    setenv("TVKZONE", zone.c_str(), 1);
    const std::string error = tvk::write_stl_part_base(read.facets, 500);
    if (!error.empty()) stop(error);

    std::vector<testkit::PartFacet> facets(read.facets.begin(), read.facets.end());
    const auto box = testkit::facet_box(facets);
    const float top = box[5] + stock;
    // Tool, steps and links; value 18 the clearance height 10 above the stock.
    std::map<int, float> common{{1, 1},           {3, corner},    {4, diameter / 2}, {7, step},       {9, tolerance},
                                {10, allowance},  {11, stock},    {18, top + 10},    {19, zstep},     {20, 2},
                                {27, pocket ? 3.0f : 0.0f},       {42, 5},           {108, step / 2}};
    for (int n : {1, 2}) {
        tvk::ParArray par;
        tvk::par_clear(par);
        for (const auto& [i, v] : common) par.values[static_cast<std::size_t>(i - 1)] = v;
        par.values[1] = static_cast<float>(n);
        par.values[27] = n == 1 ? 201.0f : 205.0f;  // the toolpath's type
        par.texts[60] = n == 1 ? "z-level roughing" : "plunge roughing";
        const std::string name = (zone / ("outil" + std::to_string(n) + ".par")).string();
        if (tvk::write_par_file(name, par) != 0) stop("cannot write " + name);
        write_text(zone / ("outil" + std::to_string(n) + ".zma"), " 0.0\n");
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(top));
    write_text(zone / "environ.cfg", std::string("[var]\nSTOCKTOP = ") + text + "\n[path]\n");
    write_text(zone / "tvktrav.bat", "call shellrun01 zrough 1\r\ncall shellrun01 plungemill 2\r\n");
    std::printf("%s: %zu facets (%d degenerate dropped), box x %.3f .. %.3f  y %.3f .. %.3f  z %.3f .. %.3f\n",
                zone.c_str(), read.facets.size(), dropped, box[0], box[1], box[2], box[3], box[4], box[5]);
    return 0;
}
