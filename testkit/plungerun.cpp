/*
 * Lays out a directory tree for the plunge roughing program, fills it with input files, runs the
 * program there as a child process and reads back what it printed or wrote. The constructor makes
 * the tree, the write methods put their files into it, and run comes after them. A toolpath
 * travels as a vector of PlungeMove: synthetic_rough_moves makes one, write_rough_result prints
 * it, and read_section_lines turns printed lines back into moves.
 */
#include "testkit/plungerun.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "testkit/parfile.h"
#include "testkit/partbase.h"
#include "testkit/recstream.h"

namespace testkit {

namespace fs = std::filesystem;

namespace {

// The result file's line layout, so fixtures read back as the programs' own files do.
std::string result_line(float x, float y, float z, int code) {
    char line[96];
    // The separator value 99999 prints as 99999.000, nine characters, so its field of ten still
    // begins with a blank and the line can be split at blanks.
    std::snprintf(line, sizeof line, "%10.3f%10.3f%10.3f%6d\n", static_cast<double>(x), static_cast<double>(y),
                  static_cast<double>(z), code);
    return line;
}

// Points every `spacing` along a segment, its start left out and its end included.
void cut_along(std::vector<PlungeMove>& out, float x0, float y0, float x1, float y1, float z, float spacing) {
    const float length = std::hypot(x1 - x0, y1 - y0);
    // Taking 1e-4 off the quotient keeps a rounding error from adding a point: 4.00005 gives 4
    // steps, not 5. A side of length zero still gets one step, so the division by n below is
    // defined.
    const int n = std::max(1, static_cast<int>(std::ceil(length / spacing - 1e-4f)));
    for (int k = 1; k <= n; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        out.push_back({x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, z, -1003});
    }
}

}  // namespace

std::vector<PlungeMove> synthetic_rough_moves(const std::vector<RoughLevel>& levels, float safe_z, float spacing,
                                              bool stock_mode) {
    std::vector<PlungeMove> out;
    for (const RoughLevel& level : levels) {
        for (const RoughLevel::Loop& l : level.loops) {
            // With no separator in between, this repeats the retract that ended the loop before.
            // After a separator it is left out, because the position to rise from would be 99999.
            if (!out.empty() && out.back().code != -1004) out.push_back({out.back().x, out.back().y, safe_z, -1001});
            out.push_back({l.x0, l.y0, safe_z, -1001});
            out.push_back({l.x0, l.y0, level.z + 1.0f, -1001});
            out.push_back({l.x0, l.y0, level.z, -1002});
            cut_along(out, l.x0, l.y0, l.x1, l.y0, level.z, spacing);
            cut_along(out, l.x1, l.y0, l.x1, l.y1, level.z, spacing);
            cut_along(out, l.x1, l.y1, l.x0, l.y1, level.z, spacing);
            cut_along(out, l.x0, l.y1, l.x0, l.y0, level.z, spacing);
            out.push_back({l.x0, l.y0, safe_z, -1001});
        }
        // A level without loops still gets its separator.
        if (!stock_mode) out.push_back({99999.0f, 99999.0f, 99999.0f, -1004});
    }
    return out;
}

PlungeZone::PlungeZone() {
    fs::copy(fs::path(source_dir()) / "install", dir_.path() / "install", fs::copy_options::recursive);
    for (const char* sub : {"zone", "tmp", "run"}) fs::create_directories(dir_.path() / sub);
}

void PlungeZone::write_parameters(const std::map<int, float>& values) const {
    ParFile p;
    // Set before the loop so that a value 2 from the caller comes later and replaces the default.
    p.value(2, 7.0f);
    for (const auto& [i, v] : values) p.value(i, v);
    p.write_scratch(dir_.file("tmp"));
}

void PlungeZone::write_part_box(float x0, float x1, float y0, float y1, float z0, float z1) const {
    PartBase base;
    PartEntity& e = base.add(1);
    e.visu = {{x0, y0, z0}, {x1, y1, z1}};
    base.write(dir_.file("zone"));
}

void PlungeZone::write_rough_result(const std::vector<PlungeMove>& moves, float header_real, int header_int,
                                    int tool) const {
    char header[64];
    std::snprintf(header, sizeof header, "%10.2f%10d%10d%6d\n", static_cast<double>(header_real), header_int, 0, 0);
    std::string text = header;
    for (const PlungeMove& m : moves) text += result_line(m.x, m.y, m.z, m.code);
    write_file(zone("outil" + std::to_string(tool) + ".res"), text);
}

void PlungeZone::write_stock_sections(const std::vector<std::vector<PlungeMove>>& x_sections,
                                      const std::vector<std::vector<PlungeMove>>& y_sections) const {
    auto bytes = [](const std::vector<std::vector<PlungeMove>>& sections) {
        // The stream opens with a record of one real and one integer, ahead of the points. A
        // point's move code is not written, and a section without points still gets its end
        // record.
        std::vector<StreamRecord> records{StreamRecord().f32(0.0f).i32(0)};
        for (const auto& s : sections) {
            for (const PlungeMove& p : s) records.push_back(StreamRecord().f32(p.x).f32(p.y).f32(p.z));
            records.push_back(StreamRecord().f32(99999.0f).f32(99999.0f).f32(99999.0f));
        }
        return record_stream_bytes(records);
    };
    write_file(tmp("brx.res"), bytes(x_sections));
    write_file(tmp("bry.res"), bytes(y_sections));
    write_file(zone("brutx.bin"), "");
}

ProgramResult PlungeZone::run(const std::vector<std::string>& args, const std::string& input) const {
    return run_program(built_program("programs/plungemill/plungemill"), args, dir_.file("run"),
                       {{"TVKHOME", dir_.file("install")}, {"TVKZONE", dir_.file("zone")},
                        {"TVKTMPDIR", dir_.file("tmp")}, {"TVKTMP", std::nullopt}, {"TVKCONF", std::nullopt},
                        {"ENVPATH", std::nullopt}, {"TVKLANG", std::nullopt}, {"TXTPATH", std::nullopt},
                        {"TVKUNITS", std::nullopt}, {"TVKNULL", std::nullopt}},
                       input);
}

std::vector<PlungeMove> read_section_lines(const std::string& path) {
    if (!fs::exists(path)) throw std::runtime_error(path + ": missing");
    std::istringstream in(read_file(path));
    std::vector<PlungeMove> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        PlungeMove m{};
        if (!(fields >> m.x >> m.y >> m.z >> m.code)) throw std::runtime_error(path + ": bad line: " + line);
        // Separators are known by x alone, whatever their code; the limit stays a little below
        // 99999.
        if (m.x < 99990.0f) out.push_back(m);
    }
    return out;
}

std::optional<long> console_count(const std::string& output, const std::string& label) {
    // The last occurrence counts: with the label "holes", the output "holes 3" followed by "holes
    // 5" gives 5. Only blanks may stand between label and number, so "holes: 5" gives no value.
    const std::size_t at = output.rfind(label);
    if (at == std::string::npos) return std::nullopt;
    std::istringstream in(output.substr(at + label.size()));
    long n = 0;
    if (!(in >> n)) return std::nullopt;
    return n;
}

}  // namespace testkit
