// Fuzz target: an entity file (the curves and surfaces of the store, as the surface data files hold
// them) read entity by entity into the store, each surface evaluated over its range, and the store
// given back whole: after every input its blocks are all free again.
#include <cstdint>

#include "foundation/unitio.h"
#include "programs/curvemill/srfeval.h"
#include "programs/curvemill/srflire.h"
#include "programs/curvemill/store.h"
#include "testkit/fuzz/fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    fuzzkit::use_installation();
    const fuzzkit::InputFile input(data, size);
    constexpr int kUnit = 7;
    if (tvk::unit_open_text(kUnit, input.path()) != 0) return 0;
    curvemill::Store store;
    curvemill::CurveBuffer buffer;
    curvemill::EntityReader reader(store, buffer);
    try {
        for (int entity = 0; entity < 50; ++entity) {
            int n = 0, m = 0, type = 0;
            float value = 0.0f;
            if (reader.litete(kUnit, n, m, type, value) == 1) break;
            int a = 0;
            if (type == curvemill::kRuled || type == curvemill::kRevolution) {
                a = reader.lisrfa(kUnit, type, value);
                for (float u : {0.0f, 0.5f, 1.0f})
                    for (float v : {0.0f, 0.5f, 1.0f}) (void)curvemill::evsurf(store, buffer, a, u, v, true, true);
            } else if (type == curvemill::kComposite) {
                a = reader.liccmp(kUnit, n, value);
            } else {
                a = reader.licorb(kUnit, n, m, type, value);
            }
            if (a > 0) store.release_entity(a);
        }
    } catch (const fuzzkit::Fatal&) {
    } catch (const tvk::ProgramStop&) {
    }
    curvemill::reset_revolution_cache();
    tvk::unit_close_all();
    return 0;
}
