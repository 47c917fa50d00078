// zpartgen: writes an example part of the system as a binary STL file, so that the demonstration,
// the tests and a new user's first run need nothing beside the checkout.
//   zpartgen NAME FILE.stl [-u mm|inch] [-up AXIS]    the part, in that unit with that axis up
//   zpartgen -l                                      the names of the parts, one a line
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/partgen.h"
#include "tools/stlpart.h"

namespace {

[[noreturn]] void stop(const std::string& text) {
    std::fprintf(stderr, "zpartgen: %s\n", text.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "-l") {
        for (const std::string& name : tvk::example_part_names()) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc < 3 || argc % 2 == 0) stop("usage: zpartgen NAME FILE.stl [-u mm|inch] [-up AXIS] | zpartgen -l");
    tvk::PartFrame frame;
    for (int i = 3; i + 1 < argc; i += 2) {
        std::string error;
        if (!tvk::part_frame_option(frame, argv[i], argv[i + 1], error)) stop(std::string("unknown option ") + argv[i]);
        if (!error.empty()) stop(error);
    }
    std::vector<tvk::StlFacet> facets = tvk::example_part(argv[1]);
    if (facets.empty()) {
        std::string names;
        for (const std::string& name : tvk::example_part_names()) names += " " + name;
        stop(std::string("no example part ") + argv[1] + ": the parts are" + names);
    }
    tvk::to_part_frame(facets, frame);
    const std::string header = std::string("example part ") + argv[1] + " (" + tvk::part_frame_text(frame) + ")";
    if (!tvk::write_stl_file(argv[2], facets, header)) stop(std::string("cannot write ") + argv[2]);
    std::printf("%s: %zu facets, %s\n", argv[2], facets.size(), tvk::part_frame_text(frame).c_str());
    return 0;
}
