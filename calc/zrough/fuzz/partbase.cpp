// Fuzz target: a part base (base.dim and base.res of the work zone) read for the tool heights, every
// entry and every cached value looked at. The input is the two files one after the other, the first
// four bytes giving the size of base.dim.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "calc/zrough/libbase.h"
#include "calc/zrough/outbase.h"
#include "foundation/unitio.h"
#include "testkit/fuzz/fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    fuzzkit::TwoFiles files;
    if (!fuzzkit::split_two_files(data, size, files)) return 0;
    const std::string& zone = fuzzkit::worker_dir();
    fuzzkit::write_worker_file("base.dim", files.first, files.first_size);
    fuzzkit::write_worker_file("base.res", files.second, files.second_size);
    ::setenv("TVKZONE", (zone + "/").c_str(), 1);
    try {
        if (calc::read_part_base(0, 0, 1.0f) == 0) {
            volatile float sum = 0.0f;
            for (int k = 2; k <= calc::part_base_count(); ++k) {
                const calc::BaseEntry e = calc::part_base_entry(k);
                sum = sum + e.xmin + e.zmax + e.thickness;
            }
            for (float v : calc::part_base_cache()) sum = sum + v;
            // The faces themselves, through the tool-height queries over each entry's box.
            calc::PartHeights heights(calc::default_part_base());
            heights.set_tool(2.0f, 1.0f);
            for (int k = 2; k <= std::min(calc::part_base_count(), 50); ++k) {
                const calc::BaseEntry e = calc::part_base_entry(k);
                if (e.start == 0) continue;  // not in use: its box is not read
                float step = 1.0f;
                (void)heights.height_at_point(0.5f * (e.xmin + e.xmax), 0.5f * (e.ymin + e.ymax), 0.0f);
                (void)heights.max_height_along_segment({e.xmin, e.ymin, 0.0f}, {e.xmax, e.ymax, 0.0f}, -1.0f, 0.0f, step);
            }
        }
    } catch (const fuzzkit::Fatal&) {
    } catch (const tvk::ProgramStop&) {
    }
    calc::reset_part_heights();
    calc::reset_part_base();
    tvk::unit_close_all();
    return 0;
}
