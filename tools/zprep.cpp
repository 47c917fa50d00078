// The preparation step of the roughing chain for one toolpath: reads the work zone's part base and the
// toolpath's parameter file $TMP/outil.par and writes the temporary files the roughing run reads
// (level.tmp, niv<L>.tmp, pm<L>.<P>, optimiz.tmp, percage.tmp, opt02). Like the computation programs
// it keeps the run marker while it runs and leaves it, with the error report, when it stops, so the
// next program of the chain does not start on what it could not prepare.
//   zprep      prepares; a preparation made from the same values, part base and program is kept in
//              $TMP/zprep.kpt and laid again instead of being made twice
//   zprep -k   keeps the z-level roughing of the toolpath's tool (outil<n>.res, just computed) with what
//              it was made from, in outil<n>.zlk of the work zone
//   zprep -r   lays the kept z-level roughing of the tool as outil<n>.res when it was made from the same
//              values, part base, tool files and programs, and then writes $TMP/zlevel.tmp; else that
//              file is removed, and the procedure computes the roughing
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "calc/lib/runreport.h"
#include "calc/lib/zsecu.h"
#include "foundation/crenom.h"
#include "foundation/expand.h"
#include "foundation/unitio.h"
#include "foundation/wsystem.h"
#include "testkit/textfile.h"
#include "tools/zprepare.h"
#include "zonefiles/journal.h"
#include "zonefiles/outildat.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKeptPreparation = "zprep.kpt";
constexpr const char* kZlevelLaid = "zlevel.tmp";

[[noreturn]] void stop(const std::string& message) {
    calc::report_error(" zprep : " + message);
    tvk::program_stop();
}

std::string expanded(const std::string& text) {
    std::string path = text;
    if (tvk::expand_text(path, 384, true) != 0) stop("cannot expand " + text);
    return path;
}

// Where this program's own bytes are, and where the roughing run's are as the procedure finds it: the
// EXE path list, else along PATH.
std::string own_program() { return "/proc/self/exe"; }
std::optional<std::string> rough_program() {
    if (auto found = tvk::installation_lookup().find("?EXE/zrough.exe")) return found;
    const char* path = std::getenv("PATH");
    for (std::string rest = path ? path : ""; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/zrough";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

struct Inputs {
    tvk::ParArray par;
    std::string key;  // of the preparation; empty when it cannot be made
};

Inputs read_inputs() {
    Inputs in;
    if (tvk::read_par_scaled(in.par) != 0 || in.par.values[0] == 0.0f) stop("$TMP/outil.par cannot be read");
    in.key = tvk::preparation_key(expanded("$TVKZONE"), in.par, own_program());
    return in;
}

std::vector<testkit::PartFacet> read_facets() {
    std::string error;
    std::vector<testkit::PartFacet> facets = tvk::part_base_facets(error);
    if (!error.empty()) stop(error);
    return facets;
}

// The key of the z-level roughing of the toolpath's tool; empty when it cannot be kept or taken.
std::string zlevel_key(const Inputs& in) {
    const std::optional<std::string> rough = rough_program();
    if (!rough) return {};
    return tvk::zlevel_key(in.key, in.par, expanded("$TVKZONE"), expanded("$TMP"), *rough);
}

int tool_number(const Inputs& in) { return static_cast<int>(in.par.values[1]); }

// Lays the kept preparation when it was made from the same; false when there is none such.
bool lay_kept_preparation(const Inputs& in, const std::string& tmp) {
    if (in.key.empty()) return false;
    const std::optional<tvk::KeptFiles> kept = tvk::read_kept_files(tmp + "/" + kKeptPreparation);
    if (!kept || kept->key != in.key) return false;
    for (const auto& [name, bytes] : kept->files)
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
    try {
        for (const auto& [name, bytes] : kept->files) testkit::write_file(tmp + "/" + name, bytes);
    } catch (const std::exception& e) {
        stop(e.what());
    }
    std::printf(" zprep : the preparation of the same values and part base laid again (%zu files)\n", kept->files.size());
    return true;
}

// The chain's files as written, for keeping.
void keep_preparation(const Inputs& in, const testkit::RoughFixture& chain) {
    const std::string path = chain.tmp + "/" + kKeptPreparation;
    std::error_code ec;
    fs::remove(path, ec);
    if (in.key.empty()) return;
    tvk::KeptFiles kept{in.key, {}};
    std::vector<std::string> names{"level.tmp", "opt02", "optimiz.tmp", "percage.tmp"};
    for (const testkit::GenLevel& l : chain.levels) {
        names.push_back(testkit::gen_section_name(l.number));
        for (const testkit::GenPiece& p : l.pieces) names.push_back(testkit::gen_piece_name(l.number, p.number));
    }
    try {
        for (const std::string& name : names) kept.files.emplace_back(name, testkit::read_file(chain.tmp + "/" + name));
    } catch (const std::exception&) {
        return;  // nothing kept: the next preparation is made again
    }
    if (!tvk::write_kept_files(path, kept)) std::printf(" zprep : %s cannot be written: the preparation is not kept\n", path.c_str());
}

// The tool's clearance above the safe height is the preparation's to give: the work-zone manager's
// save clears it with the results of a toolpath to compute again. None beyond the safe height, as
// zmkzone gives it; one that is there, in the journal or in the older file, is the roughing's to read.
void give_tool_clearance(int tool) {
    const int n = calc::clearance_file_number(tool);
    char text[40];
    int rec = 0;
    journal_get_f(n, rec, 41, text, static_cast<int>(sizeof text));
    if (rec >= 1 || fs::exists(tool_file_path(n, ".zma"))) return;
    int stored = 0;
    calc::store_tool_clearance(n, 0.0f, stored);
    if (stored != 1) stop("the clearance of tool " + std::to_string(n) + " cannot be stored");
}

void prepare() {
    calc::set_program_name(0, "@(#)zprep\t1.0 TARVEK VERSION");
    const Inputs in = read_inputs();
    give_tool_clearance(tool_number(in));
    const std::string tmp = expanded("$TMP");
    if (lay_kept_preparation(in, tmp)) {
        calc::report_end();
        return;
    }
    const std::vector<testkit::PartFacet> facets = read_facets();
    tvk::PrepScene scene = tvk::prep_scene(facets, in.par);
    if (!scene.error.empty()) stop("$TMP/outil.par: " + scene.error);
    tvk::PrepLevels levels = tvk::prep_levels(scene.scene);
    if (!levels.error.empty()) stop(levels.error);
    if (levels.levels.empty()) stop("no level: the stock top lies below the part's floor and allowance");
    testkit::RoughFixture chain = testkit::field_chain(scene.scene, std::move(levels.levels));
    chain.tmp = tmp;
    chain.zone = expanded("$TVKZONE");
    try {
        testkit::write_chain_files(chain, testkit::field_scene_head(scene.scene), false);
    } catch (const std::exception& e) {
        stop(e.what());
    }
    keep_preparation(in, chain);
    std::size_t pieces = 0;
    for (const auto& l : chain.levels) pieces += l.pieces.size();
    std::printf(" zprep : %zu facets, %zu levels from %.3f to %.3f, %zu pieces, tolerance %.4f (contours simplified to %.4f)\n",
                facets.size(), chain.levels.size(), static_cast<double>(chain.levels.front().z),
                static_cast<double>(chain.levels.back().z), pieces, static_cast<double>(scene.scene.cell),
                static_cast<double>(levels.tolerance));
    calc::report_end();
}

// Keeps the roughing result of the tool with its key; a result that cannot be kept leaves no kept one.
void keep_zlevel() {
    calc::set_program_name(0, "@(#)zprep\t1.0 TARVEK VERSION");
    const Inputs in = read_inputs();
    const std::string kept = tool_file_path(tool_number(in), ".zlk");
    const std::string res = tool_file_path(tool_number(in), ".res");
    std::error_code ec;
    fs::remove(kept, ec);
    const std::string key = zlevel_key(in);
    std::optional<std::string> bytes;
    try {
        if (!key.empty()) bytes = testkit::read_file(res);
    } catch (const std::exception&) {
    }
    if (!bytes || !tvk::write_kept_files(kept, {key, {{"res", *bytes}}}))
        std::printf(" zprep : the z-level roughing of tool %d is not kept\n", tool_number(in));
    calc::report_end();
}

// Lays the kept roughing of the tool when it was made from the same.
void lay_kept_zlevel() {
    const std::string laid = expanded("$TMP/") + kZlevelLaid;
    std::error_code ec;
    fs::remove(laid, ec);
    calc::set_program_name(0, "@(#)zprep\t1.0 TARVEK VERSION");
    const Inputs in = read_inputs();
    const std::string key = zlevel_key(in);
    const std::optional<tvk::KeptFiles> kept = tvk::read_kept_files(tool_file_path(tool_number(in), ".zlk"));
    if (key.empty() || !kept || kept->key != key || kept->files.size() != 1 || kept->files.front().first != "res") {
        calc::report_end();
        return;
    }
    const std::string res = tool_file_path(tool_number(in), ".res");
    try {
        testkit::write_file(res + ".new", kept->files.front().second);
        fs::rename(res + ".new", res);
        testkit::write_file(laid, "");
    } catch (const std::exception& e) {
        fs::remove(res + ".new", ec);
        stop(std::string("the kept z-level roughing cannot be laid: ") + e.what());
    }
    std::printf(" zprep : the z-level roughing of tool %d made from the same values and part base is taken\n",
                tool_number(in));
    calc::report_end();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc > 2 || (argc == 2 && mode != "-k" && mode != "-r")) {
        std::fprintf(stderr, "usage: zprep [-k | -r]\n");
        return 1;
    }
    return calc::run_program(mode == "-k" ? keep_zlevel : mode == "-r" ? lay_kept_zlevel : prepare);
}
