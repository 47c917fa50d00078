// Triangulated parts, read by the import converter's own reader.
#include "testkit/stlfile.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "testkit/testkit.h"
#include "tools/stlpart.h"

namespace testkit {

std::vector<Triangle> read_stl(const std::string& path) {
    const tvk::StlRead r = tvk::read_stl_bytes(read_file(path), path);
    // The reader gives a failure as text in its result; throwing keeps a failed read from passing
    // for an empty part.
    if (!r.error.empty()) throw std::runtime_error(r.error);
    std::vector<Triangle> out;
    out.reserve(r.facets.size());
    // Nine numbers make three corners in turn, so f[3] is the x of the second.
    for (const tvk::StlFacet& f : r.facets) out.push_back({{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, {f[6], f[7], f[8]}});
    return out;
}

std::string example_parts_dir() {
    const std::filesystem::path dir = std::filesystem::path(source_dir()) / ".." / "shared" / "data" / "parts";
    // With an error code, a folder that cannot be examined gives false instead of an exception.
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return dir.lexically_normal().string();
    const char* named = std::getenv("TVK_PARTS_DIR");
    return named && std::filesystem::is_directory(named, ec) ? std::string(named) : std::string();
}

}  // namespace testkit
