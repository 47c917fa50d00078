// STL, binary: an 80-byte header, the triangle count (uint32), then per triangle 50 bytes: normal
// and three corners as 12 float32, and a 2-byte attribute, all little-endian. ASCII: "solid", then
// "facet normal ... outer loop vertex x y z (three times) endloop endfacet" blocks, "endsolid".
#include "testkit/stlfile.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "foundation/byteorder.h"
#include "testkit/testkit.h"

namespace testkit {
namespace {

constexpr std::size_t kHeader = 84, kRecord = 50;
constexpr bool kSwapped = std::endian::native != std::endian::little;

bool binary_fits(const std::string& bytes) {
    if (bytes.size() < kHeader) return false;
    const std::uint32_t n = tvk::load_u32(bytes.data() + 80, kSwapped);
    return bytes.size() == kHeader + kRecord * static_cast<std::size_t>(n);
}

std::vector<Triangle> binary_triangles(const std::string& bytes) {
    const std::uint32_t n = tvk::load_u32(bytes.data() + 80, kSwapped);
    std::vector<Triangle> out(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const char* r = bytes.data() + kHeader + kRecord * i + 12;  // past the normal
        PartPoint* corner[3] = {&out[i].a, &out[i].b, &out[i].c};
        for (int k = 0; k < 3; ++k, r += 12)
            *corner[k] = {tvk::load_f32(r, kSwapped), tvk::load_f32(r + 4, kSwapped),
                          tvk::load_f32(r + 8, kSwapped)};
    }
    return out;
}

std::vector<Triangle> ascii_triangles(const std::string& bytes, const std::string& path) {
    std::istringstream in(bytes);
    std::vector<Triangle> out;
    std::vector<PartPoint> corners;
    std::string word;
    while (in >> word) {
        if (word == "vertex") {
            PartPoint p{};
            if (!(in >> p.x >> p.y >> p.z)) throw std::runtime_error(path + ": bad vertex");
            corners.push_back(p);
        } else if (word == "endloop") {
            if (corners.size() != 3) throw std::runtime_error(path + ": a facet without three corners");
            out.push_back({corners[0], corners[1], corners[2]});
            corners.clear();
        }
    }
    if (out.empty()) throw std::runtime_error(path + ": no facet");
    return out;
}

}  // namespace

std::vector<Triangle> read_stl(const std::string& path) {
    const std::string bytes = read_file(path);
    if (binary_fits(bytes)) return binary_triangles(bytes);
    if (bytes.compare(0, 5, "solid") == 0) return ascii_triangles(bytes, path);
    throw std::runtime_error(path + ": not an STL file");
}

std::string example_parts_dir() {
    const std::filesystem::path dir = std::filesystem::path(source_dir()) / ".." / "shared" / "data" / "parts";
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) ? dir.lexically_normal().string() : std::string();
}

}  // namespace testkit
