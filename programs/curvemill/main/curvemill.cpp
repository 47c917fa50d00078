// curvemill: the curve machining program of the computation chain. No arguments; exit code 0, also
// after a fatal stop, whose run marker tells the chain.
#include "calc/lib/runreport.h"
#include "programs/curvemill/curvemill.h"

int main() { return calc::run_program(curvemill::curvemill_main); }
