// Fuzz target: a tool-holder file read for its sections, its dimensions and its profile.
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/fuzz/fuzzfile.h"
#include "zonefiles/holder.h"

// Runs the path-based holder readers in turn on one input file, ignoring their results, and ends
// the run quietly when a Fatal is thrown.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    const fuzzkit::InputFile input(data, size);
    try {
        int section = 0, count = 0;
        float a = 0, b = 0;
        std::vector<float> r, z;
        std::vector<tvk::HolderPoint> pairs;
        tvk::holder_file_exists_path(input.path(), section);
        // Each reader opens the path itself, so none depends on where the one before stopped.
        tvk::holder_dimensions_path(input.path(), a, b, 1.0f);
        tvk::holder_profile_path(input.path(), r, z, count, 1.0f);
        tvk::holder_profile_pairs(input.path(), pairs, count, 1.0f);
    } catch (const fuzzkit::Fatal&) {
    }
    return 0;
}
