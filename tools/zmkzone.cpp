// zmkzone: a work zone made from a triangulated part, with a z-level roughing (toolpath 1) and a plunge
// roughing (toolpath 2) of one tool, and the batch file that computes them.
//   zmkzone PART.stl ZONE [-d DIAMETER] [-r CORNER] [-a ALLOWANCE] [-z ZSTEP] [-s STEP] [-t TOLERANCE]
//           [-k STOCK] [-p] [-u mm|inch] [-up AXIS]
// -d tool diameter (10), -r corner radius (0; the diameter's half is a ball), -a allowance (0.5),
// -z Z step between levels (the diameter's half, at most the height to cut), -s step between rings
// (0.45 of the diameter: the middle of a pocket then lies within the tool's radius of a ring),
// -t tolerance, the cell of the part's height field (0.1), -k stock above the part's top (0),
// -p pocket: material all round the part's box (else the part stands free in its stock),
// -u the unit of the part's file (mm), -up the part's axis that points up (z; x, y, z, -x, -y, -z).
// Every length of the zone is in millimetres with z up: the part is scaled and turned into it.
// ZONE must not exist, or be empty. The zone holds the part base, its description as the work-zone
// manager writes it (workzone.dat, zone.inf: the part geometry, activated, and the two toolpaths),
// outil1.par and outil2.par with their clearances, environ.cfg (STOCKTOP, the stock top the plunge
// roughing starts from) and tvktrav.bat. A value outside the range a tool and a part can have, or one that leaves nothing to
// cut, stops it with a message naming the value; what it made by then is removed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "calc/lib/zsecu.h"
#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/tvkerr.h"
#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/project.h"
#include "model/status.h"
#include "model/tpdetails.h"
#include "model/tpparams.h"
#include "model/zonerec.h"
#include "testkit/partfield.h"
#include "tools/stlpart.h"
#include "zonefiles/outildat.h"

namespace {

namespace fs = std::filesystem;

// Zone text records: 1 the state of the part geometry's activation, 90 the change marker of the
// part geometry ("1": no change from outside pending).
constexpr int kPartStateRecord = 1;
constexpr int kGeometryMarkerRecord = 90;
// The parameter values that zprep, zrough and plungemill read.
constexpr int kReadValues[] = {1, 2, 3, 4, 7, 8, 9, 10, 11, 18, 19, 20, 21, 27, 28, 34, 42, 46, 56, 58, 59, 108};

// What this run made, removed when it stops: the zone's directory, or what it put into an empty one.
struct Made {
    fs::path zone;
    bool directory = false;  // the directory itself was made here
    bool started = false;
} made;

void remove_made() {
    if (!made.started) return;
    made.started = false;
    std::error_code ec;
    if (made.directory) {
        fs::remove_all(made.zone, ec);
        return;
    }
    // The directory was empty before: everything in it is ours.
    for (const auto& entry : fs::directory_iterator(made.zone, ec)) fs::remove_all(entry.path(), ec);
}

[[noreturn]] void stop(const std::string& text) {
    remove_made();
    std::fprintf(stderr, "zmkzone: %s\n", text.c_str());
    std::exit(1);
}

// A library that cannot go on (an installation without its files) stops the maker as well.
void stop_on_fatal(const char* text) {
    remove_made();
    print_fatal_text(text);
}

std::string mm(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// A value given on the command line, and the range a tool and a part can have.
struct Option {
    const char* name;
    const char* what;
    float value;
    float least, most;  // the range, in millimetres
    bool above;         // the least is excluded
    const char* text = nullptr;  // as given; null when not given
};

float number(const char* option, const char* text) {
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text || *end || !std::isfinite(v)) stop(std::string(option) + " " + text + ": not a number");
    return v;
}

// The value as the user gave it, or the default.
std::string given(const Option& o) { return o.text ? std::string(o.text) : mm(o.value); }

void check_range(const Option& o) {
    if (!o.text) return;
    const bool low = o.above ? !(o.value > o.least) : !(o.value >= o.least);
    if (low || !(o.value <= o.most))
        stop(std::string(o.name) + " " + o.text + ": the " + o.what + " lies " + (o.above ? "above " : "from ") +
             (o.least == 0.0f ? std::string("0") : mm(o.least)) + (o.above ? " and up to " : " to ") + mm(o.most) + " mm");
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

std::string tool_text(float diameter, float corner) {
    if (corner == 0.0f) return "flat end mill D" + mm(diameter);
    if (2.0f * corner == diameter) return "ball end mill D" + mm(diameter);
    return "bull nose D" + mm(diameter) + " R" + mm(corner);
}

// The zone's batch file. It computes the zone it lies in, whatever TVKZONE said before, and clears
// the marker a failed run left in the zone's own temporary directory, so that a failure stops only
// the run it happened in; each step says what it computes.
std::string batch_file() {
    const char* lines[] = {
        "@echo off",
        "rem The work zone of this folder: its z-level roughing, then its plunge roughing.",
        "set TVKZONE=%~dp0",
        "call shellrun01 newrun",
        "echo [1/2] toolpath 1, z-level roughing",
        "call shellrun01 zrough 1",
        "echo [2/2] toolpath 2, plunge roughing",
        "call shellrun01 plungemill 2",
    };
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

// The installation's settings that the model writes a zone with, as the work-zone manager loads them:
// the configuration, the toolpath texts and the toolpath database.
void load_settings() {
    std::string strings = "menu97-2.$TVKLANG";
    if (tvk::expand_text(strings, 384, true) != 0 || string_table().Open(strings.c_str()) != 0)
        stop("cannot read the texts " + strings + " of the installation (TVKHOME, TVKLANG)");
    if (zcfg_dbase().Load("menu97.cfg") != 0) stop("cannot read menu97.cfg of the installation (TVKHOME)");
    if (tp_command_config().Open("tpinfo97.cfg") != 0) stop("cannot read tpinfo97.cfg of the installation (TVKHOME)");
}

// The format code of the STL converter in the configuration's import formats.
int stl_format() {
    const char* entry = zcfg_dbase().Get("STL", "Import");
    int code = 0;
    char filter[64] = "";
    if (!entry || std::sscanf(entry, "%d %63s", &code, filter) != 2 || code <= 1 || strcasecmp(filter, "*.stl") != 0)
        stop("menu97.cfg of the installation has no STL import format ([Import] STL = code *.stl stlimport)");
    return code;
}

// The work zone's description as the work-zone manager writes it: the part geometry, the STL file in
// its import format, activated (the part base is there), and the two toolpaths, each record taken
// from its parameter values as the manager reads them back, with the stock top in the zone's
// settings. The model writes each toolpath's parameter file from its record; a value of the array
// that the record does not carry as it is goes into the record's overrides, so that the programs
// read the values of the array.
void make_zone(const fs::path& zone, const std::string& stl, const std::vector<tvk::ParArray>& pars,
               const char* stock_top) {
    load_settings();
    const std::string dir = zone.string() + "/";
    ZPROJECT project;
    if (project.Create(dir.c_str(), ZPROJECT_WORKZONE) != 0) stop("cannot make the work zone " + dir);
    if (Wputenv("STOCKTOP", stock_top) != 0) stop("cannot set STOCKTOP in " + dir + "environ.cfg");

    ZWZ_ITEM* part = project.List().First(ZWZ_PART_GEOMETRY);
    // The record keeps the file's name and, for a file to convert, the converted file's path in the
    // data directory, never the folder the file was read from. It holds no blank: those of the name
    // become underscores.
    std::string name = fs::path(stl).filename().string();
    for (char& c : name)
        if (static_cast<unsigned char>(c) <= ' ') c = '_';
    auto file = std::make_unique<ZPGFILE>();
    if (file->SetFromEnv(name.c_str()) != 0 || file->SetName(name.c_str()) != 0)
        stop(stl + ": the name of the part's file is longer than the work zone keeps");
    file->type = PGFT_SURFACE;
    file->format = stl_format();
    file->status = WS_CALCULATED;
    project.PartGeometry()->files.Add(std::move(file));
    part->SetOperationState(ZOT_PG_ACTIVATE, ZIS_DONE, 0);
    part->SetInSync(0);
    // The zone's state of the part geometry, activated, and its change marker: nothing pending.
    for (const auto& [key, text] : {std::pair{kPartStateRecord, std::to_string(WS_CALCULATED)},
                                    std::pair{kGeometryMarkerRecord, std::string("1")}}) {
        zone_record_delete(0, key);
        if (zone_record_write(-1, key, text.c_str()) <= 0)
            stop("cannot write the part geometry's state into " + dir + "zone.inf");
    }

    for (std::size_t t = 0; t < pars.size(); ++t) {
        PAR_ARRAY array;
        for (int i = 1; i < PAR_ARRAY::kCount; ++i) {
            array.values[static_cast<std::size_t>(i)] = pars[t].values[static_cast<std::size_t>(i - 1)];
            array.texts[static_cast<std::size_t>(i)] = pars[t].texts[static_cast<std::size_t>(i - 1)];
        }
        auto details = std::make_unique<ZM_TOOLPATH_DETAILS>();
        if (toolpath_from_par_array(*details, array, nullptr, dir.c_str(), nullptr) != 0)
            stop("the values of toolpath " + std::to_string(t + 1) + " make no toolpath record");
        PAR_ARRAY written;
        par_array_from_toolpath(*details, written, nullptr, dir.c_str(), static_cast<int>(t + 1));
        std::size_t forced = 0;
        for (int i : kReadValues) {
            const float wanted = array.values[static_cast<std::size_t>(i)];
            if (written.values[static_cast<std::size_t>(i)] == wanted) continue;
            if (forced == std::size(details->forced_values)) stop("too many values of toolpath " + std::to_string(t + 1));
            details->forced_values[forced++] = {i, wanted};
        }
        // To compute, as a new toolpath of the manager is.
        ZWZ_ITEM* item = project.List().Append(new ZWZ_ITEM(details.release(), ZWZ_TOOLPATH, 1));
        item->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
    }
    project.List().RenumberToolpaths();
    if (project.Save() != 0) stop("cannot save the work zone " + dir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) stop("usage: zmkzone PART.stl ZONE [-d DIAMETER] [-r CORNER] [-a ALLOWANCE] [-z ZSTEP] [-s STEP] "
                       "[-t TOLERANCE] [-k STOCK] [-p] [-u mm|inch] [-up AXIS]");
    fatal_hook = stop_on_fatal;
    const std::string stl = argv[1];
    fs::path zone = fs::absolute(argv[2]).lexically_normal();
    if (zone.filename().empty()) zone = zone.parent_path();  // "ZONE/"
    Option options[] = {
        {"-d", "tool diameter", 10.0f, 0.0f, 1000.0f, true},
        {"-r", "corner radius", 0.0f, 0.0f, 500.0f, false},
        {"-a", "allowance", 0.5f, 0.0f, 100.0f, false},
        {"-z", "Z step", 0.0f, 0.0f, 1000.0f, true},
        {"-s", "step between rings", 0.0f, 0.0f, 1000.0f, true},
        {"-t", "tolerance", 0.1f, 0.001f, 5.0f, false},
        {"-k", "stock above the part", 0.0f, 0.0f, 1000.0f, false},
    };
    Option &diameter = options[0], &corner = options[1], &allowance = options[2], &zstep = options[3],
           &step = options[4], &tolerance = options[5], &stock = options[6];
    bool pocket = false;
    tvk::PartFrame frame;
    for (int i = 3; i < argc; ++i) {
        const std::string o = argv[i];
        if (o == "-p") {
            pocket = true;
            continue;
        }
        if (i + 1 >= argc) stop(o + ": no value");
        const char* text = argv[++i];
        std::string error;
        if (tvk::part_frame_option(frame, o, text, error)) {
            if (!error.empty()) stop(error);
            continue;
        }
        Option* found = nullptr;
        for (Option& known : options)
            if (o == known.name) found = &known;
        if (!found) stop("unknown option " + o);
        found->value = number(argv[i - 1], text);
        found->text = text;
    }
    for (const Option& o : options) check_range(o);
    if (2.0f * corner.value > diameter.value)
        stop("-r " + given(corner) + ": the corner radius lies from 0 to the diameter's half, " +
             mm(diameter.value / 2) + " mm");
    if (step.text && step.value > diameter.value)
        stop("-s " + std::string(step.text) + ": the step between rings lies above 0 and up to the tool's diameter, " +
             mm(diameter.value) + " mm");
    if (!std::getenv("TVKHOME")) stop("TVKHOME is not defined: it names the installation (see README.md)");

    int dropped = 0;
    tvk::StlRead read = tvk::read_stl_file(stl, dropped);
    if (!read.error.empty()) stop(read.error);
    if (std::string room = tvk::part_base_room(read.facets); !room.empty()) stop(stl + ": " + room);
    tvk::to_zone_frame(read.facets, frame);
    std::vector<testkit::PartFacet> facets(read.facets.begin(), read.facets.end());
    const auto box = testkit::facet_box(facets);
    const double width = box[1] - box[0], length = box[3] - box[2], height = box[5] - box[4];
    if (width < diameter.value && length < diameter.value)
        stop(stl + ": the part (" + mm(width) + " x " + mm(length) + " x " + mm(height) + " mm) is smaller than the tool (" +
             mm(diameter.value) + " mm): is its unit inch (-u inch)?");
    // The levels lie between the stock's top and the part's floor with its allowance.
    const double cut = height + stock.value - allowance.value;
    if (!(cut > 0.0))
        stop("-a " + given(allowance) + ": the allowance leaves no level to cut: the part and its stock are " +
             mm(height + stock.value) + " mm high");
    if (zstep.text && zstep.value > cut)
        stop("-z " + std::string(zstep.text) + ": the Z step is larger than the height to cut, " + mm(cut) +
             " mm (the part and its stock less the allowance)");
    if (!zstep.text) zstep.value = static_cast<float>(std::min<double>(diameter.value / 2, cut));
    if (!step.text) step.value = 0.45f * diameter.value;

    std::error_code ec;
    if (fs::exists(zone) && !fs::is_empty(zone, ec)) stop(zone.string() + " exists and is not empty");
    made.zone = zone;
    made.directory = !fs::exists(zone);
    made.started = true;
    fs::create_directories(zone, ec);
    if (ec) stop("cannot make " + zone.string());
    setenv("TVKZONE", zone.c_str(), 1);
    const std::string error = tvk::write_stl_part_base(read.facets, 500);
    if (!error.empty()) stop(error);

    const float top = box[5] + stock.value;
    // Tool, steps, feeds and links; value 18 the clearance height 10 above the stock. The rapid feed
    // (25), the spindle speed (26) and the machining window (13 to 16, the part's box), which the chain
    // does not read, lie in the ranges the manager's operation window takes.
    const std::map<int, float> common{
        {1, 1},          {3, corner.value}, {4, diameter.value / 2}, {7, step.value},  {9, tolerance.value},
        {10, allowance.value}, {11, stock.value}, {13, box[0]}, {14, box[1]}, {15, box[2]}, {16, box[3]},
        {18, top + 10}, {19, zstep.value}, {20, 2}, {23, 600}, {24, 200}, {25, 5000}, {26, 12000},
        {27, pocket ? 3.0f : 0.0f}, {42, 5},   {108, step.value / 2}};
    const std::string part_name = fs::path(stl).filename().string() + ", " + tvk::part_frame_text(frame);
    std::vector<tvk::ParArray> pars;
    for (int n : {1, 2}) {
        tvk::ParArray& par = pars.emplace_back();
        tvk::par_clear(par);
        for (const auto& [i, v] : common) par.values[static_cast<std::size_t>(i - 1)] = v;
        par.values[1] = static_cast<float>(n);
        par.values[27] = n == 1 ? 201.0f : 206.0f;  // the toolpath's type: z-level roughing, plunge roughing
        par.texts[60] = n == 1 ? "z-level roughing" : "plunge roughing";
        par.texts[64] = part_name.substr(0, tvk::kParTextWidth);                         // note 2: the part
        par.texts[66] = tool_text(diameter.value, corner.value).substr(0, tvk::kParTextWidth);  // the cutter
    }
    char stock_top[32];
    std::snprintf(stock_top, sizeof stock_top, "%.4f", static_cast<double>(top));
    make_zone(zone, stl, pars, stock_top);
    for (int n : {1, 2}) {
        // No clearance beyond the safe height; kept in the toolpath's journal.
        int stored = 0;
        calc::store_tool_clearance(n, 0.0f, stored);
        if (stored != 1) stop("cannot write the clearance of toolpath " + std::to_string(n));
    }
    write_text(zone / "tvktrav.bat", batch_file());
    made.started = false;
    std::printf("%s: %zu facets (%d degenerate dropped), %s, box x %.3f .. %.3f  y %.3f .. %.3f  z %.3f .. %.3f\n",
                zone.c_str(), read.facets.size(), dropped, tvk::part_frame_text(frame).c_str(), box[0], box[1], box[2],
                box[3], box[4], box[5]);
    return 0;
}
