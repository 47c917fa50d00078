// The import converter: a triangulated part (STL) into the part base of the work zone $TVKZONE.
//   stlimport FILE [FACES-PER-ENTRY] [-u mm|inch] [-up AXIS]
// -u the unit of the file's coordinates (mm), -up its axis that points up (z; x, y, z, -x, -y, -z): the
// part base holds the part in millimetres with z up.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/stlpart.h"

namespace {

[[noreturn]] void stop(const std::string& text) {
    std::fprintf(stderr, "stlimport: %s\n", text.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: stlimport FILE [FACES-PER-ENTRY] [-u mm|inch] [-up AXIS]";
    if (argc < 2) stop(usage);
    int per = 0;
    bool counted = false;
    tvk::PartFrame frame;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.size() > 1 && word[0] == '-' && i + 1 < argc) {
            std::string error;
            if (!tvk::part_frame_option(frame, word, argv[i + 1], error)) stop("unknown option " + word);
            if (!error.empty()) stop(error);
            ++i;
            continue;
        }
        char* end = nullptr;
        const long n = std::strtol(argv[i], &end, 10);
        if (counted || *end || end == argv[i] || n < 0 || n > 1000000) stop(std::string("not a face count: ") + argv[i]);
        per = static_cast<int>(n);
        counted = true;
    }
    int dropped = 0;
    tvk::StlRead read = tvk::read_stl_file(argv[1], dropped);
    if (!read.error.empty()) stop(read.error);
    tvk::to_zone_frame(read.facets, frame);
    const std::string error = tvk::write_stl_part_base(read.facets, per);
    if (!error.empty()) stop(error);
    std::printf("%zu facets in the part base, %d degenerate facets dropped\n", read.facets.size(), dropped);
    return 0;
}
