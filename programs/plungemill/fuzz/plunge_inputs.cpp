// Fuzz target: the inputs of a plunge roughing run as the set-up reads them: a roughing toolpath
// result file (its box, then level by level) and the stock section files raised into a z-buffer.
// The input is the two files one after the other, the first four bytes giving the size of the first.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "calc/lib/runreport.h"
#include "calc/lib/zbuf1.h"
#include "foundation/unitio.h"
#include "programs/plungemill/plunge_state.h"
#include "programs/plungemill/setup.h"
#include "testkit/fuzz/fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    fuzzkit::TwoFiles files;
    if (!fuzzkit::split_two_files(data, size, files)) return 0;
    fuzzkit::clear_worker_dir();
    // The error report of a stop goes to the worker's directory too.
    fuzzkit::use_installation();
    const std::string result = fuzzkit::write_worker_file("outil7.res", files.first, files.first_size);
    for (const char* name : {"brx.res", "bry.res"}) fuzzkit::write_worker_file(name, files.second, files.second_size);
    try {
        const plunge::ResultBox box = plunge::read_result_box(result);
        (void)box;
        constexpr int kUnit = 10;
        if (tvk::unit_open_text(kUnit, result) == 0) {
            std::string header;
            tvk::unit_read_line(kUnit, header);
            std::vector<calc::Point> points;
            std::vector<int> codes;
            for (int line = 1; plunge::lecture_niveau(kUnit, "outil7.res", line, points, codes) > 0;)
                if (points.size() != codes.size()) __builtin_trap();
            tvk::unit_close(kUnit);
        }
    } catch (const fuzzkit::Fatal&) {
    } catch (const tvk::ProgramStop&) {
    }
    try {
        calc::ZBuffer zbuf;
        if (zbuf.create_grid(1.0f, 0.0f, 20.0f, 0.0f, 20.0f, 4.0f, -10.0f) == 0) {
            plunge::PlungeState state;
            state.zbuf = &zbuf;
            (void)plunge::stock_from_sections(state);
        }
    } catch (const fuzzkit::Fatal&) {
    } catch (const tvk::ProgramStop&) {
    }
    tvk::unit_close_all();
    calc::discard_pending_files();
    return 0;
}
