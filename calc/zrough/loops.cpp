/*
 * Holds one process-wide choice of loop form: empty until first asked for, then filled from the
 * environment and kept, unless a caller sets it outright; the registered reset empties it, so the
 * environment is read again.
 */
#include "calc/zrough/loops.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "foundation/modstate.h"

namespace zrough {
namespace {

std::optional<bool>& choice() {
    static std::optional<bool> c;
    return c;
}

}  // namespace

bool reference_loops() {
    if (!choice()) {
        const char* v = std::getenv("ZROUGH_REFERENCE_LOOPS");
        choice() = v != nullptr && std::strcmp(v, "1") == 0;
    }
    return *choice();
}

void use_reference_loops(bool on) { choice() = on; }
void reset_loop_choice() { choice().reset(); }

const bool state_registered =
    tvk::register_module_state("calc/zrough/loops", reset_loop_choice, tvk::ResetOrder::program);

}  // namespace zrough
