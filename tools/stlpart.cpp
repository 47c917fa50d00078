// STL, binary: an 80-byte header, the facet count (uint32), then per facet 50 bytes: normal and three
// corners as 12 float32, and a 2-byte attribute, all little-endian. ASCII: "solid", then "facet normal
// ... outer loop vertex x y z (three times) endloop endfacet" blocks, "endsolid".
#include "tools/stlpart.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/byteorder.h"
#include "foundation/expand.h"
#include "foundation/openmode.h"
#include "foundation/recfile.h"
#include "foundation/recitem.h"
#include "zonefiles/basepart.h"

namespace tvk {
namespace {

// Reads a triangulated part from STL bytes, turns it between the part's own frame and the zone's,
// and writes it out again either as binary STL or as the four part base files of the work zone. A
// facet is nine floats throughout, corner by corner; normals in the input are ignored and computed
// anew from the corners where an output needs them. Reading ends with the degenerate facets
// dropped, and the part base writer relies on that because it divides by each facet's normal
// length. Failures come back as text, or as false from the STL writer, and both writers fill
// ".new" files that are renamed once complete.
constexpr std::size_t kHeader = 84, kRecord = 50;
// The file's numbers are little-endian, so this is true on a big-endian host; it goes with each
// load of a number from the bytes.
constexpr bool kSwapped = std::endian::native != std::endian::little;

bool finite(const StlFacet& f) {
    return std::all_of(f.begin(), f.end(), [](float v) { return std::isfinite(v); });
}

// Does no bounds checks of its own: the caller must have matched the count at byte 80 with the
// size of the bytes. The first bad coordinate ends the reading, and its message counts facets from
// 1.
StlRead binary_facets(const std::string& bytes, const std::string& name) {
    StlRead r;
    const std::uint32_t n = load_u32(bytes.data() + 80, kSwapped);
    r.facets.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // The second facet (i = 1) starts at 84 + 50 = 134, and its corners at 146.
        const char* p = bytes.data() + kHeader + kRecord * i + 12;  // past the normal
        for (int k = 0; k < 9; ++k) r.facets[i][k] = load_f32(p + 4 * k, kSwapped);
        if (!finite(r.facets[i])) {
            r.error = name + ": facet " + std::to_string(i + 1) + " has a coordinate that is not a finite number";
            return r;
        }
    }
    if (n == 0) r.error = name + ": no facet";
    return r;
}

// Goes word by word and acts on "vertex", "endloop" and "endsolid" alone, so line breaks,
// indentation and the stated normals have no effect. Corners gather in one list that each
// "endloop" must find holding exactly nine numbers; a four-cornered loop has twelve and is
// refused.
StlRead ascii_facets(const std::string& bytes, const std::string& name) {
    StlRead r;
    std::istringstream in(bytes);
    std::vector<float> corners;
    std::string word;
    bool ended = false;
    int line_facet = 0;
    auto fail = [&](const std::string& what) {
        // A failed read hands out no facets, not even those already complete. line_facet counts
        // the complete ones, so the facet being read is one more.
        r.facets.clear();
        r.error = name + ": facet " + std::to_string(line_facet + 1) + ": " + what;
        return r;
    };
    while (in >> word) {
        if (word == "vertex") {
            std::string text[3];
            if (!(in >> text[0] >> text[1] >> text[2])) return fail("a vertex without three coordinates");
            for (const std::string& t : text) {
                std::size_t used = 0;
                float v = 0.0f;
                try {
                    v = std::stof(t, &used);
                } catch (const std::exception&) {
                    used = 0;
                }
                // stof stops at the first character it cannot use: "1.5abc" gives used = 3 against
                // a size of 6 and is refused. It also accepts "nan" and "inf", which the second
                // test catches.
                if (used != t.size() || !std::isfinite(v)) return fail("a coordinate that is not a finite number: " + t);
                corners.push_back(v);
            }
        } else if (word == "endloop") {
            if (corners.size() != 9) return fail("a facet without three corners");
            StlFacet f;
            std::copy(corners.begin(), corners.end(), f.begin());
            r.facets.push_back(f);
            corners.clear();
            ++line_facet;
        } else if (word == "endsolid") {
            ended = true;
            break;
        }
    }
    // Corners left over mean a loop was not closed, even when "endsolid" did come.
    if (!corners.empty() || !ended) return fail("the file ends inside the solid (truncated)");
    if (r.facets.empty()) r.error = name + ": no facet";
    return r;
}

// The length of the cross product of two edges, which is twice the facet's area: corners (0,0,0),
// (1,0,0), (0,1,0) give 1, not 0.5.
double area2(const StlFacet& f) {
    const double ux = f[3] - f[0], uy = f[4] - f[1], uz = f[5] - f[2];
    const double vx = f[6] - f[0], vy = f[7] - f[1], vz = f[8] - f[2];
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return std::sqrt(nx * nx + ny * ny + nz * nz);
}

// The unit normal turned upward: bottom faces count as top faces for tool heights.
std::array<float, 3> upward_normal(const StlFacet& f) {
    // The facet must have an area, since the normal's length is a divisor below.
    const double ux = f[3] - f[0], uy = f[4] - f[1], uz = f[5] - f[2];
    const double vx = f[6] - f[0], vy = f[7] - f[1], vz = f[8] - f[2];
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= len, ny /= len, nz /= len;
    // Corners (0,0,0), (0,1,0), (1,0,0) give nz = -1, turned to +1. The corners keep their order,
    // so the normal need not agree with their winding; a vertical face (nz = 0) keeps the side it
    // had.
    if (nz < 0.0) nx = -nx, ny = -ny, nz = -nz;
    return {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)};
}

// An empty result means the expansion failed; callers must test for it before they use the path.
std::string expanded(const std::string& name) {
    std::string path = "$TVKZONE/" + name;
    return expand_text(path, 384, true) == 0 ? path : std::string();
}

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// A direct-access file of reals written record by record; closed on every path.
class RealFile {
public:
    // The constructor cannot return a failure: it stays in status_, and the first write or close
    // reports it.
    RealFile(const std::string& path, std::string_view format) {
        fb_open_direct(handle_, path, mode_value(OpenMode::create), format, status_);
        open_ = status_ == 0;
    }
    ~RealFile() {
        if (open_) fb_close(handle_);
    }
    // A copy would close the same handle a second time.
    RealFile(const RealFile&) = delete;
    RealFile& operator=(const RealFile&) = delete;
    // Record numbers start at 1. After a failure status_ stays set, so later writes do nothing and
    // return false, and close() reports the failure too.
    bool write(int n, std::span<const float> values) {
        if (status_ != 0) return false;
        fb_write_record_at_f(handle_, n, status_);
        if (status_ == 0) fb_put_reals_f(values);
        return status_ == 0;
    }
    // True only when the opening, the writes and the closing all succeeded. open_ is cleared
    // first, so that the destructor does not close the handle again.
    bool close() {
        if (!open_) return false;
        open_ = false;
        int status = 0;
        fb_close_f(handle_, status);
        return status_ == 0 && status == 0;
    }

private:
    int handle_ = 0, status_ = 0;
    bool open_ = false;
};

void remove_quietly(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

// Tries binary first: a count of 2 needs exactly 84 + 2 * 50 = 184 bytes. Bytes that fit neither
// form get an error that tells a wrong count from a file too short to hold one.
StlRead read_stl_bytes(const std::string& bytes, const std::string& name) {
    // A binary file is known by its size; "solid" alone does not make a file ASCII.
    if (bytes.size() >= kHeader &&
        bytes.size() == kHeader + kRecord * static_cast<std::size_t>(load_u32(bytes.data() + 80, kSwapped)))
        return binary_facets(bytes, name);
    // Text holds no NUL byte; a binary header or facet nearly always does.
    if (bytes.compare(0, 5, "solid") == 0 && bytes.find('\0') == std::string::npos) return ascii_facets(bytes, name);
    StlRead r;
    if (bytes.size() >= kHeader)
        r.error = name + ": the facet count (" + std::to_string(load_u32(bytes.data() + 80, kSwapped)) +
                  ") does not match the file's size (" + std::to_string(bytes.size()) + " bytes)";
    else
        r.error = name + ": not an STL file (truncated)";
    return r;
}

// Returns how many were dropped. The test is written as "not greater", so that an area that is not
// a number is dropped as well. The limit is in the square of the file's own unit, as no scaling
// has happened yet: a right triangle with legs of 1e-7 gives 1e-14 and goes.
int drop_degenerate_facets(std::vector<StlFacet>& facets) {
    const auto before = facets.size();
    std::erase_if(facets, [](const StlFacet& f) { return !(area2(f) > 1e-12); });
    return static_cast<int>(before - facets.size());
}

StlRead read_stl_file(const std::string& path, int& dropped) {
    dropped = 0;
    StlRead read;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        read.error = "cannot open " + path;
        return read;
    }
    std::ostringstream bytes;
    // An empty file sets the failure on bytes, not on in, so it passes the test below and is
    // reported as truncated by read_stl_bytes.
    bytes << in.rdbuf();
    if (in.bad()) {
        read.error = "cannot read " + path;
        return read;
    }
    read = read_stl_bytes(bytes.str(), path);
    if (!read.error.empty()) return read;
    dropped = drop_degenerate_facets(read.facets);
    if (read.facets.empty()) read.error = path + ": every facet is degenerate";
    return read;
}

// The return value says only whether the option is known. A known option with a bad value also
// returns true, with error filled and the frame unchanged, so the caller must look at both. error
// is not cleared on success and should come in empty.
bool part_frame_option(PartFrame& frame, const std::string& option, const std::string& value, std::string& error) {
    if (option == "-u") {
        if (value == "mm" || value == "inch") frame.inch = value == "inch";
        else error = "-u " + value + ": the part's unit is mm or inch";
        return true;
    }
    if (option == "-up") {
        // "-y" gives axis "y", so up = 1 and down = true; a lone "-" is left as it is and refused.
        const std::string axis = value.size() == 2 && value[0] == '-' ? value.substr(1) : value;
        if (axis.size() == 1 && axis[0] >= 'x' && axis[0] <= 'z') {
            frame.up = axis[0] - 'x';
            frame.down = axis != value;
        } else {
            error = "-up " + value + ": the axis that points up is x, y, z, -x, -y or -z";
        }
        return true;
    }
    return false;
}

// An inch part with up = 1 and down set reads "inch, -y up".
std::string part_frame_text(const PartFrame& frame) {
    return std::string(frame.inch ? "inch, " : "mm, ") + (frame.down ? "-" : "") + static_cast<char>('x' + frame.up) +
           " up";
}

namespace {

// The rotation that takes the frame's up axis to z, as whole numbers: zone = m * part.
std::array<std::array<int, 3>, 3> zone_rotation(const PartFrame& frame) {
    // The sign also stands in a second row, which keeps each matrix a true rotation (determinant
    // 1). With the sign in the z row alone, "-z" would mirror the part and reverse the winding of
    // its facets.
    const int s = frame.down ? -1 : 1;
    switch (frame.up) {
    case 0: return {{{0, 0, -s}, {0, 1, 0}, {s, 0, 0}}};
    case 1: return {{{1, 0, 0}, {0, 0, -s}, {0, s, 0}}};
    default: return {{{1, 0, 0}, {0, s, 0}, {0, 0, s}}};
    }
}

void turn(std::vector<StlFacet>& facets, const std::array<std::array<int, 3>, 3>& m, float scale) {
    for (StlFacet& f : facets)
        for (int k = 0; k < 3; ++k) {
            // The corner is copied first because the loop below overwrites it while still needing
            // all three old values.
            const float p[3] = {f[3 * k], f[3 * k + 1], f[3 * k + 2]};
            for (int r = 0; r < 3; ++r)
                f[3 * k + r] = scale * (static_cast<float>(m[r][0]) * p[0] + static_cast<float>(m[r][1]) * p[1] +
                                        static_cast<float>(m[r][2]) * p[2]);
        }
}

}  // namespace

// With y up and inches, the corner (1, 2, 3) turns to (1, -3, 2) and is scaled to (25.4, -76.2,
// 50.8).
void to_zone_frame(std::vector<StlFacet>& facets, const PartFrame& frame) {
    turn(facets, zone_rotation(frame), frame.inch ? 25.4f : 1.0f);
}

// Undoes to_zone_frame for the same frame. For an inch part the two scalings round, so coordinates
// may differ in their last digits.
void to_part_frame(std::vector<StlFacet>& facets, const PartFrame& frame) {
    auto m = zone_rotation(frame);
    std::array<std::array<int, 3>, 3> inverse{};  // a rotation's inverse is its transpose
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) inverse[r][c] = m[c][r];
    turn(facets, inverse, frame.inch ? 1.0f / 25.4f : 1.0f);
}

bool write_stl_file(const std::string& path, const std::vector<StlFacet>& facets, const std::string& header) {
    std::string bytes(80, '\0');
    // The header always fills 80 bytes: a longer text is cut, a shorter one is followed by NUL
    // bytes.
    bytes.replace(0, std::min<std::size_t>(header.size(), 80), header.substr(0, 80));
    bytes.reserve(kHeader + kRecord * facets.size());
    auto put_u32 = [&](std::uint32_t v) {
        // Lowest byte first by shifting, so the host's byte order does not matter here.
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    };
    auto put_f32 = [&](float v) { put_u32(std::bit_cast<std::uint32_t>(v)); };
    put_u32(static_cast<std::uint32_t>(facets.size()));
    for (const StlFacet& f : facets) {
        const double ux = f[3] - f[0], uy = f[4] - f[1], uz = f[5] - f[2];
        const double vx = f[6] - f[0], vy = f[7] - f[1], vz = f[8] - f[2];
        double n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A facet without area gets the normal (0, 0, 0) instead of a division by zero.
        for (double& c : n) c = len > 0 ? c / len : 0.0;
        for (double c : n) put_f32(static_cast<float>(c));
        for (float v : f) put_f32(v);
        bytes.append(2, '\0');  // the attribute
    }
    const std::string part = path + ".new";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << bytes;
        // Closed before the test, so that a failure to write out the last buffered bytes is seen
        // too. Until the rename, an older file at path is untouched.
        out.close();
        if (!out) {
            remove_quietly(part);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
    if (ec) remove_quietly(part);
    return !ec;
}

std::string part_base_room(const std::vector<StlFacet>& facets) {
    // Every value of base.res must be a record number a real holds exactly.
    if (facets.size() * 13 + 1 > (1u << 24))
        return "the part has too many facets for a part base (" + std::to_string(facets.size()) + ", at most " +
               std::to_string(((1u << 24) - 1) / 13) + ")";
    return {};
}

// A file that is not there is no failure. The first one that cannot be removed ends the loop and
// leaves those after it. write_stl_part_base refuses a zone where any of the four still exists.
std::string remove_stl_part_base() {
    for (const char* name : kStlBaseFiles) {
        const std::string path = expanded(name);
        if (path.empty()) return "TVKZONE does not name a work zone";
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (ec) return "cannot remove " + path + ": " + ec.message();
    }
    return {};
}

std::string write_stl_part_base(const std::vector<StlFacet>& facets, int faces_per_entry) {
    // The order of kStlBaseFiles matters here: each index is tied to one file's role.
    const std::string dim = expanded(kStlBaseFiles[0]), res = expanded(kStlBaseFiles[1]);
    const std::string part = expanded(kStlBaseFiles[2]), visu = expanded(kStlBaseFiles[3]);
    if (dim.empty() || res.empty() || part.empty() || visu.empty()) return "TVKZONE does not name a work zone";
    if (exists(dim) || exists(res) || exists(part) || exists(visu)) return "the work zone already has a part base";
    // Must come before the division below: with faces_per_entry 0, per is the facet count and
    // would be 0.
    if (facets.empty()) return "no facet to write";
    // Zero or less puts all facets into one entry. 25 facets with 10 per entry give (25 + 9) / 10
    // = 3 entries, the last holding facets 20 to 24.
    const std::size_t per = faces_per_entry > 0 ? static_cast<std::size_t>(faces_per_entry) : facets.size();
    const std::size_t entries = (facets.size() + per - 1) / per;
    if (std::string room = part_base_room(facets); !room.empty()) return room;

    const std::string dim_tmp = dim + ".new", res_tmp = res + ".new";
    // May delete all these files because the test above found none of the four in the zone, so
    // whatever is there now was made by this call. The base files are closed before they are
    // removed.
    auto fail = [&](const std::string& what) {
        remove_quietly(dim_tmp);
        remove_quietly(res_tmp);
        base_files_close_all();
        remove_quietly(part);
        remove_quietly(visu);
        return what;
    };
    // The entities first: their record numbers go into base.dim. Each shows its box's two corners, so
    // that the programs that take the part's box from its display points have it.
    std::vector<int> records;
    for (std::size_t e = 0; e < entries; ++e) {
        // Lowest and highest value for x, y and z in turn, started the wrong way round so that the
        // first corner replaces both.
        std::array<float, 6> box{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
        for (std::size_t i = e * per; i < std::min(facets.size(), (e + 1) * per); ++i)
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c) {
                    box[2 * c] = std::min(box[2 * c], facets[i][3 * k + c]);
                    box[2 * c + 1] = std::max(box[2 * c + 1], facets[i][3 * k + c]);
                }
        int number = 0, status = 0;
        // Each step runs only while status is 0, so the message carries the status of the step
        // that failed.
        base_part_add_entity(1, number, status);
        if (status == 0) base_entity_set_f3(number, 1, status);
        if (status == 0) base_visu_start(number, status);
        const float low[3] = {box[0], box[2], box[4]}, high[3] = {box[1], box[3], box[5]};
        if (status == 0) base_visu_append(low, status);
        if (status == 0) base_visu_append(high, status);
        if (status == 0) base_visu_save_last(status);
        if (status != 0) return fail("cannot write basepart.bas (" + std::to_string(status) + ")");
        records.push_back(number);
    }
    if (base_part_close() != 0) return fail("cannot close basepart.bas");
    base_file_close_visu();

    RealFile d(dim_tmp, "15R"), r(res_tmp, "1R");
    // The number of the next free record of base.res, counted on across all entries.
    int value = 1;
    for (std::size_t e = 0; e < entries; ++e) {
        const int start = value;
        std::array<float, 6> box{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
        for (std::size_t i = e * per; i < std::min(facets.size(), (e + 1) * per); ++i) {
            const StlFacet& f = facets[i];
            const auto n = upward_normal(f);
            // A face is closed: its first corner repeated.
            const float face[] = {4, n[0], n[1], n[2], f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8],
                                  f[0], f[1], f[2]};
            for (float v : face)
                if (!r.write(value++, std::span<const float>(&v, 1))) return fail("cannot write base.res");
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c) {
                    box[2 * c] = std::min(box[2 * c], f[3 * k + c]);
                    box[2 * c + 1] = std::max(box[2 * c + 1], f[3 * k + c]);
                }
        }
        std::array<float, 15> rec{};
        rec[0] = static_cast<float>(start);
        // One past the entry's last value, which is also where the next entry starts. A face takes
        // 16 values, so with one facet per entry the first entry has 1 and 17, the second 17 and
        // 33.
        rec[1] = static_cast<float>(value);
        std::copy(box.begin(), box.end(), rec.begin() + 2);
        // Ties the entry to the entity written for it in the first loop, which split the facets in
        // the same way.
        rec[10] = static_cast<float>(records[e]);
        // Record 1 is kept for the head, so entry 0 goes to record 2.
        if (!d.write(static_cast<int>(e) + 2, rec)) return fail("cannot write base.dim");
    }
    std::array<float, 15> head{};
    // The number of the last record in use, the head included: 3 entries give 4.
    head[0] = static_cast<float>(entries + 1);
    if (!d.write(1, head)) return fail("cannot write base.dim");
    // Both are closed before either result is tested, so a failure of one does not leave the other
    // open.
    const bool dim_ok = d.close(), res_ok = r.close();
    if (!dim_ok || !res_ok) return fail("cannot close base.dim or base.res");
    std::error_code ec;
    // base.dim goes last because its records point into base.res: it is not seen under its own
    // name before the values are there. If its rename fails, base.res is taken away again.
    std::filesystem::rename(res_tmp, res, ec);
    if (!ec) std::filesystem::rename(dim_tmp, dim, ec);
    if (ec) {
        remove_quietly(res);
        return fail("cannot rename the part base into place: " + ec.message());
    }
    return {};
}

}  // namespace tvk
