// The import converter: a triangulated part (STL) into the part base of the work zone $TVKZONE.
//   stlimport FILE [FACES-PER-ENTRY]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/stlpart.h"

namespace {

[[noreturn]] void stop(const std::string& text) {
    std::fprintf(stderr, "stlimport: %s\n", text.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) stop("usage: stlimport FILE [FACES-PER-ENTRY]");
    int per = 0;
    if (argc == 3) {
        char* end = nullptr;
        const long n = std::strtol(argv[2], &end, 10);
        if (*end || end == argv[2] || n < 0 || n > 1000000) stop(std::string("not a face count: ") + argv[2]);
        per = static_cast<int>(n);
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) stop(std::string("cannot open ") + argv[1]);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) stop(std::string("cannot read ") + argv[1]);
    tvk::StlRead read = tvk::read_stl_bytes(bytes.str(), argv[1]);
    if (!read.error.empty()) stop(read.error);
    const int dropped = tvk::drop_degenerate_facets(read.facets);
    if (read.facets.empty()) stop(std::string(argv[1]) + ": every facet is degenerate");
    const std::string error = tvk::write_stl_part_base(read.facets, per);
    if (!error.empty()) stop(error);
    std::printf("%zu facets in the part base, %d degenerate facets dropped\n", read.facets.size(), dropped);
    return 0;
}
