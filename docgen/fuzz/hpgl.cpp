// Fuzz target: an HP-GL plot file read for its extent and drawn as a PostScript path.
#include <cstdint>
#include <cstdio>

#include "docgen/genhpgl.h"
#include "foundation/cfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    reset_hpgl_state();
    tvk::UniqueFile in(fmemopen(const_cast<std::uint8_t*>(data), size, "r"));
    tvk::UniqueFile out = tvk::open_file("/dev/null", "w");
    if (in && out) ps_draw_hpgl(1.0f, 1.0f, in.get(), out.get());
    return 0;
}
