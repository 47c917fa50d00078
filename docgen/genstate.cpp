#include "docgen/genstate.h"

#include <cstdarg>

#include "docgen/gencmds.h"
#include "docgen/genkeys.h"
#include "docgen/genvars.h"
#include "foundation/sformat.h"
#include "foundation/modstate.h"

geninfo_failure::geninfo_failure(int code_, int detail_)
    : std::runtime_error(tvk::sformat("geninfo error %d (detail %d)", code_, detail_)), code(code_), detail(detail_) {}

void geninfo_fail(int code, int detail) { throw geninfo_failure(code, detail); }

void geninfo_fail(int code, int detail, const std::string& caller_text) {
    gen_state().caller_text = caller_text;
    throw geninfo_failure(code, detail);
}

GenState& gen_state() {
    static GenState state;
    return state;
}

void geninfo_check_allowed(const char* what) {
    if (gen_state().restricted) geninfo_fail(-13, 39, std::string(what) + " is not allowed in a work-zone expression");
}

void reset_geninfo_state_for_tests() {
    free_user_variables();
    reset_control_state();
    reset_keyword_lists();
    end_keyword_memory_modes();
    clear_frame_cache();
    gen_state() = GenState();
}

void gen_trace(int level, const char* format, ...) {
    if (gen_state().debug_level < level) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

namespace {
const bool state_registered =
    tvk::register_module_state("docgen/genstate", reset_geninfo_state_for_tests, tvk::ResetOrder::program);
}  // namespace
