// isopost: the least post-processor that serves. "isopost N [DATAFILE]" turns the result file
// outil<N>.res of the work zone ($TVKZONE) into plain ISO G-code in outil<N>.iso: rapids G0, the
// approach and cutting moves G1 with the approach and cutting feeds of outil<N>.par (values 24 and
// 23), separators skipped. The result file holds the tool's reference point (the tip plus the corner
// radius, value 3); the G-code holds the tip, as a machine is programmed, and says so in its header
// with the part (text 65), the tool (text 67, else its diameter and corner), the unit and the zero.
// A value that is not a finite number stops it naming the file and line; the output is written under
// a temporary name and renamed at the end.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/crenom.h"
#include "zonefiles/liunite.h"
#include "zonefiles/outildat.h"

namespace {

constexpr int kRapid = -1001, kApproach = -1002, kCut = -1003, kSeparator = -1004;

[[noreturn]] void stop(const std::string& text) {
    std::fprintf(stderr, "isopost: %s\n", text.c_str());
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) stop("usage: isopost TOOLPATH [DATAFILE]");
    char* end = nullptr;
    const long tool = std::strtol(argv[1], &end, 10);
    if (*end || tool <= 0 || tool > 99999) stop(std::string("not a toolpath number: ") + argv[1]);
    const std::string res = tool_file_path(static_cast<int>(tool), ".res");
    const std::string par = tool_file_path(static_cast<int>(tool), ".par");
    const std::string iso = tool_file_path(static_cast<int>(tool), ".iso");

    tvk::ParArray values;
    if (tvk::read_par_file(par, values) != 0) stop("cannot read " + par);
    const float cut_feed = values.values[22], approach_feed = values.values[23];
    if (!std::isfinite(cut_feed) || !std::isfinite(approach_feed) || cut_feed <= 0 || approach_feed <= 0)
        stop(par + ": the feeds (values 23 and 24) are not positive numbers");
    const float corner = values.values[2], radius = values.values[3] != 0.0f ? values.values[3] : corner;
    if (!std::isfinite(corner) || !std::isfinite(radius) || corner < 0 || corner > radius)
        stop(par + ": the corner radius (value 3) is not a radius of the tool");
    int unit = 1;
    tvk::unit_code(unit);
    const bool inch = unit == 2;

    std::ifstream in(res);
    if (!in) stop("cannot open " + res);
    const std::string temp = iso + ".tmp";
    std::ofstream out(temp, std::ios::trunc);
    if (!out) stop("cannot create " + temp);
    out << "%\nO" << tool << " (" << (argc == 3 ? argv[2] : "") << ")\n";
    if (!values.texts[64].empty()) out << comment("PART " + values.texts[64]);
    out << comment("TOOL " + (values.texts[66].empty() ? std::string() : values.texts[66] + ", ") + "DIAMETER " +
                   number(2.0 * radius) + " CORNER " + number(corner))
        << comment(std::string("UNITS ") + (inch ? "INCH" : "MM"))
        << comment("ZERO: THE WORK ZONE'S ORIGIN; Z AT THE TOOL TIP, THE RESULT FILE'S HEIGHT LESS " + number(corner))
        << (inch ? "G20" : "G21") << " G90 G17\n";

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
        const std::string xyz = " X" + number(x) + " Y" + number(y) + " Z" + number(static_cast<double>(z) - corner);
        if (code == kRapid) {
            out << "G0" << xyz << "\n";
        } else if (code == kApproach || code == kCut) {
            const float wanted = code == kCut ? cut_feed : approach_feed;
            out << "G1" << xyz;
            if (wanted != feed) out << " F" << number(wanted);
            out << "\n";
            feed = wanted;
        } else {
            stop(res + " line " + std::to_string(at) + ": unknown move code " + std::to_string(code));
        }
    }
    out << "M30\n%\n";
    out.close();
    if (!out || std::rename(temp.c_str(), iso.c_str()) != 0) {
        std::remove(temp.c_str());
        stop("cannot write " + iso);
    }
    return 0;
}
