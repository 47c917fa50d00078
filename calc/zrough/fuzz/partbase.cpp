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

namespace {

void write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    if (size < 4) return 0;
    std::uint32_t dim_size = 0;
    std::memcpy(&dim_size, data, 4);
    const std::size_t first = std::min<std::size_t>(dim_size, size - 4);
    char name[] = "/tmp/tvkfuzz.XXXXXX";
    if (!::mkdtemp(name)) return 0;
    const std::string zone = name;
    write(zone + "/base.dim", data + 4, first);
    write(zone + "/base.res", data + 4 + first, size - 4 - first);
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
    std::filesystem::remove_all(zone);
    return 0;
}
