// Fuzz target: a template evaluated as a work-zone expression (the restricted mode in which a zone's
// open evaluates its comments): commands, marks, loops and nested expansions, within the budget of
// such an expression, against an empty work zone.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "docgen/genrun.h"
#include "testkit/fuzz/fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    // The failure reports go to the standard output.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    fuzzkit::use_installation();
    const std::string text(reinterpret_cast<const char*>(data), size);
    char buffer[4096];
    try {
        geninfo_restricted_text_to_buffer(text.c_str(), fuzzkit::worker_dir().c_str(), buffer, sizeof buffer);
    } catch (const fuzzkit::Fatal&) {
    } catch (const tvk::ProgramStop&) {
    }
    fuzzkit::clear_worker_dir();
    return 0;
}
