// Fuzz target: a toolpath's curve file read and sampled as the preparation reads it (every record,
// scale record, polyline reduction and span), the points checked: each a separator or a finite
// coordinate. The sampler, its store and buffers go back to their start after each input.
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/unitio.h"
#include "programs/curvemill/crbech.h"
#include "programs/curvemill/prepar.h"
#include "programs/curvemill/store.h"
#include "programs/curvemill/trtcrv.h"
#include "testkit/fuzz/fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    fuzzkit::use_installation();
    const fuzzkit::InputFile input(data, size);
    curvemill::CurveSampler& sampler = curvemill::curve_sampler();
    sampler.option_known = true;  // no "?CFG/nurbsopt.dat" to look up
    try {
        std::vector<curvemill::Point> points;
        curvemill::trtcrv(sampler, 1.0f, input.path(), curvemill::kMaxCurvePoints, points, 0.001f);
        for (const curvemill::Point& p : points)
            if (!(std::fabs(p.z) >= 90000.0f) && !(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)))
                __builtin_trap();
    } catch (const fuzzkit::Fatal&) {
    } catch (const tvk::ProgramStop&) {
    }
    curvemill::reset_curve_sampler();
    curvemill::reset_reader_buffer();
    curvemill::reset_store();
    tvk::unit_close_all();
    return 0;
}
