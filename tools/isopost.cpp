// isopost: the least post-processor that serves.
//   isopost N [DATAFILE]       toolpath N of the work zone ($TVKZONE): 5, or 5.1 for a sub-toolpath
//   isopost -c ID [DATAFILE]   the composite post-processing ID: the toolpaths its record file
//                              <TVKFILE_BATCH><ID>.inf lists, in that order, into one file
// It turns each result file outil<N>.res into plain ISO G-code: rapids G0, the approach and cutting
// moves G1 with the approach and cutting feeds of outil<N>.par (values 24 and 23), separators skipped.
// The result file holds the tool's reference point (the tip plus the corner radius, value 3); the
// G-code holds the tip, as a machine is programmed, and says so in its header with the part (text 65),
// the tool (text 67, else its diameter and corner), the unit and the zero; a composite names each
// toolpath and its tool before its moves.
// The file goes to the zone's output data directory (TVKDATAOUT of its environ.cfg, absolute or
// relative to the zone; the zone itself when unset): outil<N>.iso, or the composite's output name
// (record 6, a plain file name) with ".iso" added when it has no extension. The file is recorded as
// posted (record 36 of the toolpath's information file, or of the composite's record file; relative
// to the zone unless the output directory is absolute), and the post-processing state goes where the
// work-zone manager reads it (the toolpath's record 4, the composite's record 2): executing from the
// start, calculated once the file is written and recorded, in error when it stops.
// A value that is not a finite number stops it naming the file and line; the output is written under
// a temporary name and renamed at the end.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/crenom.h"
#include "model/cfgdbase.h"
#include "model/ppcomp.h"
#include "model/status.h"
#include "model/tpdetails.h"
#include "model/zconfig.h"
#include "model/zonefns.h"
#include "model/zonerec.h"
#include "zonefiles/fileinfo.h"
#include "zonefiles/liunite.h"
#include "zonefiles/outildat.h"

namespace {

constexpr int kRapid = -1001, kApproach = -1002, kCut = -1003, kSeparator = -1004;
constexpr int kPostedFileRecord = 36;

// What the post-processing works for: a toolpath's file number, or a composite id.
struct Target {
    int toolpath = 0;
    int composite = 0;
};
Target target;

void store_state(int state) {
    if (target.toolpath != 0) {
        ZM_TOOLPATH_DETAILS details;
        details.SetFileNumber(target.toolpath);
        details.StoreState(TP_STATE::POST_PROCESS, state);
    } else if (target.composite != 0) {
        PPCOMP_INFO::StoreState(target.composite, state);
    }
}

[[noreturn]] void stop(const std::string& text) {
    std::fprintf(stderr, "isopost: %s\n", text.c_str());
    store_state(WS_CALCERROR);
    std::exit(1);
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// A comment of the program: the text in parentheses, which it must not hold itself.
std::string comment(std::string text) {
    for (char& c : text)
        if (c == '(' || c == ')') c = c == '(' ? '[' : ']';
    return "(" + text + ")\n";
}

// One toolpath's parameter values that the G-code needs.
struct Tool {
    tvk::ParArray values;
    float cut_feed = 0, approach_feed = 0, corner = 0, radius = 0;
};

Tool read_tool(int n) {
    const std::string par = tool_file_path(n, ".par");
    Tool t;
    if (tvk::read_par_file(par, t.values) != 0) stop("cannot read " + par);
    t.cut_feed = t.values.values[22], t.approach_feed = t.values.values[23];
    if (!std::isfinite(t.cut_feed) || !std::isfinite(t.approach_feed) || t.cut_feed <= 0 || t.approach_feed <= 0)
        stop(par + ": the feeds (values 23 and 24) are not positive numbers");
    t.corner = t.values.values[2];
    t.radius = t.values.values[3] != 0.0f ? t.values.values[3] : t.corner;
    if (!std::isfinite(t.corner) || !std::isfinite(t.radius) || t.corner < 0 || t.corner > t.radius)
        stop(par + ": the corner radius (value 3) is not a radius of the tool");
    return t;
}

std::string tool_comment(const Tool& t) {
    return comment("TOOL " + (t.values.texts[66].empty() ? std::string() : t.values.texts[66] + ", ") + "DIAMETER " +
                   number(2.0 * t.radius) + " CORNER " + number(t.corner));
}

std::string zero_comment(const Tool& t) {
    return comment("ZERO: THE WORK ZONE'S ORIGIN; Z AT THE TOOL TIP, THE RESULT FILE'S HEIGHT LESS " + number(t.corner));
}

// The moves of toolpath n.
void write_moves(std::ostream& out, int n, const Tool& t) {
    const std::string res = tool_file_path(n, ".res");
    std::ifstream in(res);
    if (!in) stop("cannot open " + res);
    std::string line;
    int at = 0;
    float feed = 0.0f;
    while (std::getline(in, line)) {
        ++at;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (at == 1 || line.find_first_not_of(" \t") == std::string::npos) continue;  // the header
        std::istringstream words(line);
        float x, y, z;
        int code;
        if (!(words >> x >> y >> z >> code) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
            stop(res + " line " + std::to_string(at) + ": not a tool position");
        if (code == kSeparator) continue;
        const std::string xyz = " X" + number(x) + " Y" + number(y) + " Z" + number(static_cast<double>(z) - t.corner);
        if (code == kRapid) {
            out << "G0" << xyz << "\n";
        } else if (code == kApproach || code == kCut) {
            const float wanted = code == kCut ? t.cut_feed : t.approach_feed;
            out << "G1" << xyz;
            if (wanted != feed) out << " F" << number(wanted);
            out << "\n";
            feed = wanted;
        } else {
            stop(res + " line " + std::to_string(at) + ": unknown move code " + std::to_string(code));
        }
    }
}

int toolpath_number(const std::string& text) {
    const int n = tool_number_of_text(text.c_str());
    if (n == 0) stop("not a toolpath number: " + text);
    return n;
}

// The composite's toolpaths (blanks, ",", ";" or ":" between them) and its file name.
std::vector<int> composite_toolpaths(const PPCOMP_INFO& info) {
    std::vector<int> numbers;
    std::string list = info.ToolpathList();
    for (char& c : list)
        if (c == ',' || c == ';' || c == ':' || c == '\t') c = ' ';
    std::istringstream words(list);
    for (std::string word; words >> word;) numbers.push_back(toolpath_number(word));
    if (numbers.empty()) stop("the composite post-processing lists no toolpath");
    return numbers;
}

std::string composite_file_name(const PPCOMP_INFO& info) {
    const std::string name = info.Name();
    // The name comes from the work zone: a file of the output directory, nowhere else.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
        stop("the composite's output name \"" + name + "\" is no plain file name");
    return name.find('.') == std::string::npos ? name + ".iso" : name;
}

// Record 36 of the target, unless it names the file already.
bool record_posted_file(const std::string& text) {
    char seen[256] = "";
    if (target.toolpath != 0) {
        for (int at = 0; (at = zone_toolpath_record_read(target.toolpath, at, kPostedFileRecord, seen, sizeof seen)) > 0;)
            if (text == seen) return true;
        return zone_toolpath_record_write(target.toolpath, -1, kPostedFileRecord, text.c_str()) > 0;
    }
    const std::string prefix = zcfg_dbase().Get("TVKFILE_BATCH");
    int rec = 0;
    for (;;) {
        fileinfo_get(prefix.c_str(), target.composite, rec, kPostedFileRecord, seen, sizeof seen);
        if (rec <= 0) break;
        if (text == seen) return true;
    }
    rec = -1;
    fileinfo_set_c(prefix.c_str(), target.composite, rec, kPostedFileRecord, text.c_str());
    return rec > 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool composite = argc >= 2 && std::strcmp(argv[1], "-c") == 0;
    const int first = composite ? 2 : 1;
    if (argc < first + 1 || argc > first + 2) stop("usage: isopost TOOLPATH [DATAFILE] | isopost -c ID [DATAFILE]");
    const char* data_file = argc == first + 2 ? argv[first + 1] : "";
    const char* zone = std::getenv("TVKZONE");
    if (!zone || !*zone) stop("TVKZONE does not name the work zone");

    std::vector<int> toolpaths;
    PPCOMP_INFO info;
    std::string program;
    if (composite) {
        char* end = nullptr;
        const long id = std::strtol(argv[2], &end, 10);
        if (*end || id <= 0 || id > 99999) stop(std::string("not a composite id: ") + argv[2]);
        if (zcfg_dbase().Load("menu97.cfg") != 0 || !*zcfg_dbase().Get("TVKFILE_BATCH"))
            stop("the menu configuration names no composite record file (TVKFILE_BATCH)");
        target.composite = static_cast<int>(id);
        program = std::to_string(id);
    } else {
        target.toolpath = toolpath_number(argv[1]);
        toolpaths.push_back(target.toolpath);
        program = std::to_string(target.toolpath);
    }
    store_state(WS_CALCULATING);
    std::string name;
    if (!composite) {
        name = tool_file_name(target.toolpath, ".iso");
    } else {
        if (info.Read(target.composite) != 0) stop("cannot read the composite post-processing " + program);
        if (std::strcmp(info.PpEntry().Name(), "isopost") != 0)
            stop(std::string("the composite post-processing names the post-processor ") + info.PpEntry().Name());
        toolpaths = composite_toolpaths(info);
        name = composite_file_name(info);
    }

    ZCONFIG config;
    config.Load(zone);
    const std::string out_dir = config.DataOutDir();
    const std::string iso = zone_path(join_path_if_relative(zone, out_dir.c_str()), name.c_str());
    const std::string posted = out_dir == zone ? name : path_is_absolute(out_dir.c_str()) ? iso : zone_path(out_dir.c_str(), name.c_str());

    std::vector<Tool> tools;
    for (int n : toolpaths) tools.push_back(read_tool(n));
    int unit = 1;
    tvk::unit_code(unit);
    const bool inch = unit == 2;

    const std::string temp = iso + ".tmp";
    std::ofstream out(temp, std::ios::trunc);
    if (!out) stop("cannot create " + temp);
    out << "%\nO" << program << " (" << data_file << ")\n";
    if (!tools.front().values.texts[64].empty()) out << comment("PART " + tools.front().values.texts[64]);
    if (!composite) out << tool_comment(tools.front());
    out << comment(std::string("UNITS ") + (inch ? "INCH" : "MM"));
    if (!composite) out << zero_comment(tools.front());
    out << (inch ? "G20" : "G21") << " G90 G17\n";
    for (std::size_t i = 0; i < toolpaths.size(); ++i) {
        if (composite)
            out << comment(std::string("TOOLPATH ") + tool_number_text(toolpaths[i])) << tool_comment(tools[i])
                << zero_comment(tools[i]);
        write_moves(out, toolpaths[i], tools[i]);
    }
    out << "M30\n%\n";
    out.close();
    if (!out || std::rename(temp.c_str(), iso.c_str()) != 0) {
        std::remove(temp.c_str());
        stop("cannot write " + iso);
    }
    if (!record_posted_file(posted)) stop("cannot record the posted file " + posted);
    store_state(WS_CALCULATED);
    return 0;
}
