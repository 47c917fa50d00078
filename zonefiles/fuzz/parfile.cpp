// Fuzz target: a parameter file of 140 values read by name.
#include <cstdint>
#include <string>

#include "testkit/fuzz/fuzzfile.h"
#include "zonefiles/outildat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    const fuzzkit::InputFile input(data, size);
    const std::string& path = input.path();
    try {
        tvk::ParArray par;
        tvk::read_par_file(path, par);
    } catch (const fuzzkit::Fatal&) {
    } catch (const tvk::ProgramStop&) {
    }
    return 0;
}
