/*
 * Keeps the one GenState record that the generator's code reads and writes, and raises its
 * failures. A failure travels as an exception with two numbers, while the text to show waits in
 * caller_text of the record. Evaluation code charges its work through the two spend functions,
 * which count down what is left and fail once it drops below zero. At load time the reset routine
 * is registered with the module-state registry.
 */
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

namespace {
[[noreturn]] void over_budget(long limit, const char* what) {
    const GenState& s = gen_state();
    geninfo_fail(-32, 39,
                 tvk::sformat("The evaluation goes over its limit of %ld %s (%s)", limit, what,
                              s.restricted ? "the limit of a work-zone expression" : "the generator's budget"));
}
}  // namespace

void geninfo_spend_steps(long steps) {
    GenState& s = gen_state();
    s.steps_left -= steps;
    // Zero left is still allowed: with 10000 steps the 10000th passes and the 10001st fails.
    if (s.steps_left < 0) over_budget(s.restricted ? kRestrictedSteps : s.budget_steps, "steps");
}

void geninfo_spend_output(std::size_t characters) {
    GenState& s = gen_state();
    // The size is capped before the cast, so a huge count cannot turn negative as a long and add
    // to the allowance.
    s.output_left -= static_cast<long>(std::min<std::size_t>(characters, kDefaultOutput));
    if (s.output_left < 0) over_budget(s.restricted ? kRestrictedOutput : s.budget_output, "characters of output");
}

void geninfo_set_budget(long steps, long output_characters) {
    GenState& s = gen_state();
    s.budget_steps = steps > 0 ? steps : kDefaultSteps;
    s.budget_output = output_characters > 0 ? output_characters : kDefaultOutput;
}

void reset_geninfo_state_for_tests() {
    free_user_variables();
    reset_control_state();
    reset_keyword_lists();
    end_keyword_memory_modes();
    clear_frame_cache();
    // The record is replaced last, since freeing the variables still writes predefined_built into
    // the old one.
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
