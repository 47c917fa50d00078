// Which form of the hot loops the roughing run takes: the indexed one (the default) or the plain
// reference loop beside it, for the benchmark and the tests that prove both give the same bytes.
// The environment switch ZROUGH_REFERENCE_LOOPS=1 selects the reference loops in a process.
#pragma once

namespace zrough {

bool reference_loops();
void use_reference_loops(bool on);
// Back to the environment's choice (tests).
void reset_loop_choice();

}  // namespace zrough
