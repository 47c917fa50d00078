// The preparation step of the roughing chain for one toolpath: reads the work zone's part base and the
// toolpath's parameter file $TMP/outil.par and writes the temporary files the roughing run reads
// (level.tmp, niv<L>.tmp, pm<L>.<P>, optimiz.tmp, percage.tmp, opt02). Like the computation programs
// it keeps the run marker while it runs and leaves it, with the error report, when it stops, so the
// next program of the chain does not start on what it could not prepare.
//   zprep
#include <cstdio>
#include <string>

#include "calc/lib/runreport.h"
#include "foundation/expand.h"
#include "foundation/unitio.h"
#include "tools/zprepare.h"
#include "zonefiles/outildat.h"

namespace {

[[noreturn]] void stop(const std::string& message) {
    calc::report_error(" zprep : " + message);
    tvk::program_stop();
}

std::string expanded(const std::string& text) {
    std::string path = text;
    if (tvk::expand_text(path, 384, true) != 0) stop("cannot expand " + text);
    return path;
}

void prepare() {
    calc::set_program_name(0, "@(#)zprep\t1.0 TARVEK VERSION");
    tvk::ParArray par;
    if (tvk::read_par_scaled(par) != 0 || par.values[0] == 0.0f) stop("$TMP/outil.par cannot be read");
    std::string error;
    const auto facets = tvk::part_base_facets(error);
    if (!error.empty()) stop(error);
    tvk::PrepScene scene = tvk::prep_scene(facets, par);
    if (!scene.error.empty()) stop("$TMP/outil.par: " + scene.error);
    tvk::PrepLevels levels = tvk::prep_levels(scene.scene);
    if (!levels.error.empty()) stop(levels.error);
    if (levels.levels.empty()) stop("no level: the stock top lies below the part's floor and allowance");
    testkit::RoughFixture chain = testkit::field_chain(scene.scene, std::move(levels.levels));
    chain.tmp = expanded("$TMP");
    chain.zone = expanded("$TVKZONE");
    try {
        testkit::write_chain_files(chain, testkit::field_scene_head(scene.scene), false);
    } catch (const std::exception& e) {
        stop(e.what());
    }
    std::size_t pieces = 0;
    for (const auto& l : chain.levels) pieces += l.pieces.size();
    std::printf(" zprep : %zu facets, %zu levels from %.3f to %.3f, %zu pieces, tolerance %.4f (contours simplified to %.4f)\n",
                facets.size(), chain.levels.size(), static_cast<double>(chain.levels.front().z),
                static_cast<double>(chain.levels.back().z), pieces, static_cast<double>(scene.scene.cell),
                static_cast<double>(levels.tolerance));
    calc::report_end();
}

}  // namespace

int main() { return calc::run_program(prepare); }
