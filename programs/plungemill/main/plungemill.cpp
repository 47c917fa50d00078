// plungemill: plunge roughing after a z-level roughing toolpath. Arguments: none, a stock top height,
// or "dbug" for the interactive test; exit code 0, also after a fatal stop, whose run marker tells
// the chain.
#include "calc/lib/runreport.h"
#include "programs/plungemill/argv.h"
#include "programs/plungemill/setup.h"

int main(int argc, char** argv) {
    plunge::set_arguments(argc, argv);
    return calc::run_program(plunge::run);
}
