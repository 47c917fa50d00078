// zrough: the z-level roughing program of the computation chain. No arguments; exit code 0, also
// after a fatal stop, whose run marker tells the chain.
#include "calc/lib/runreport.h"
#include "calc/zrough/run.h"

int main() { return calc::run_program(zrough::run); }
