// Fuzz target: an STL file, ASCII or binary, read into facets as the import converter reads it; a
// small part is also written as a part base into the worker's directory (the converter's output).
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "testkit/fuzz/fuzzfile.h"
#include "tools/stlpart.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    try {
        tvk::StlRead read = tvk::read_stl_bytes(std::string(reinterpret_cast<const char*>(data), size), "input.stl");
        if (!read.error.empty()) return 0;
        if (read.facets.empty()) __builtin_trap();  // a file without a facet is refused
        for (const tvk::StlFacet& f : read.facets)
            for (float v : f)
                if (!std::isfinite(v)) __builtin_trap();
        tvk::drop_degenerate_facets(read.facets);
        if (!read.facets.empty() && read.facets.size() <= 64) {
            fuzzkit::clear_worker_dir();
            ::setenv("TVKZONE", (fuzzkit::worker_dir() + "/").c_str(), 1);
            (void)tvk::write_stl_part_base(read.facets, 8);
        }
    } catch (const fuzzkit::Fatal&) {
    } catch (const tvk::ProgramStop&) {
    }
    return 0;
}
