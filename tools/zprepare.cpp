/*
 * Builds the roughing preparation of a toolpath and keeps finished computations for reuse. The
 * facets from part_base_facets go with the parameter values through prep_scene, which refuses
 * unusable input and sets up the height field; prep_levels then cuts that scene into levels,
 * coarsening the simplification until they fit. Separately, the key functions write out the inputs
 * of a computation, and write_kept_files and read_kept_files store a key with its result files.
 * The reader checks only that the file is whole: comparing the key is left to the caller. Failures
 * come back as an error text, an empty key, false or no value.
 */
#include "tools/zprepare.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "calc/lib/threads.h"
#include "calc/zrough/libbase.h"
#include "foundation/crenom.h"
#include "zonefiles/liunite.h"

namespace tvk {
namespace {

// The raster of one level lives in memory: 60 million samples is about a gigabyte with its distances.
constexpr double kMostSamples = 6.0e7;

// Parameter numbers count from 1, as in the refusal messages, while the array counts from 0:
// value(par, 19) reads values[18]. There is no range check, so i must be a valid number.
float value(const ParArray& par, int i) { return par.values[static_cast<std::size_t>(i - 1)]; }

// Eight characters with no terminating null, so each use has to pass the size along.
constexpr char kKeptMagic[8] = {'T', 'V', 'K', 'K', 'E', 'P', 'T', '1'};

// The loop variable is unsigned on purpose: a signed char would be sign-extended before the
// exclusive or, and bytes above 127 would give another sum.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

void put_u64(std::string& out, std::uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

// The next 8-byte count of the bytes at `at`; none when they end first.
std::optional<std::uint64_t> get_u64(std::string_view bytes, std::size_t& at) {
    // `at` must not be past the end, or this unsigned subtraction wraps.
    if (bytes.size() - at < 8) return std::nullopt;
    std::uint64_t v = 0;
    // Copied rather than read through a pointer, since counts fall on odd offsets: after a key of
    // 5 bytes the next one starts at 8 + 8 + 5 = 21.
    std::memcpy(&v, bytes.data() + at, sizeof v);
    at += 8;
    return v;
}

// The next `size` bytes; none when they end first.
std::optional<std::string_view> get_bytes(std::string_view bytes, std::size_t& at, std::uint64_t size) {
    // The size comes from the file and may be anything. Comparing it with what remains cannot
    // overflow, whereas at + size could: 16 plus 2^64 - 1 wraps to 15 and would pass.
    if (bytes.size() - at < size) return std::nullopt;
    // A view into the caller's buffer, valid only as long as that buffer; read_kept_files copies
    // what it keeps.
    const std::string_view v = bytes.substr(at, static_cast<std::size_t>(size));
    at += static_cast<std::size_t>(size);
    return v;
}

std::optional<std::string> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // gives an empty string, which is not the same as no value.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// A value of the key: its bits, so that the key is equal only for the same values.
void put_value(std::string& key, int i, float v) {
    // Comparing bits also tells 0 from -0 and loses no digits to formatting: 1.0 as value 19 is
    // entered as "v19=1065353216".
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    key += 'v';
    key += std::to_string(i);
    key += '=';
    key += std::to_string(bits);
    key += '\n';
}

// A file of the key: "absent", or its size and bytes.
void put_file(std::string& key, const std::string& name, const std::optional<std::string>& bytes) {
    key += 'f';
    key += name;
    // The size ahead of the contents keeps entries apart whatever bytes a file holds, and makes an
    // empty file ("=0") differ from an absent one.
    if (bytes) {
        key += '=';
        key += std::to_string(bytes->size());
        key += '\n';
        key += *bytes;
    } else {
        key += " absent";
    }
    key += '\n';
}

// A program of the key: its size and the check sum of its bytes (a program is large, and a new build
// of it may make other results).
void put_program(std::string& key, const std::string& name, const std::string& bytes) {
    key += 'p';
    key += name;
    key += '=';
    key += std::to_string(bytes.size());
    key += ' ';
    key += std::to_string(fnv1a(bytes));
    key += '\n';
}

// The values the preparation reads (the tool number aside) and those the roughing run reads.
constexpr int kPreparationValues[] = {3, 4, 7, 9, 10, 11, 19, 20, 27, 42};
// A value the roughing run starts to read must be added here, or a result made with another
// setting would be taken as equal. Those also in the preparation's list are entered twice in the
// z-level key, which does no harm.
constexpr int kRoughingValues[] = {1, 3, 4, 7, 10, 18, 19, 20, 27, 28, 34, 42, 46, 56, 58, 59};

}  // namespace

bool write_kept_files(const std::string& path, const KeptFiles& kept) {
    std::string out(kKeptMagic, sizeof kKeptMagic);
    put_u64(out, kept.key.size());
    out += kept.key;
    put_u64(out, kept.files.size());
    for (const auto& [name, bytes] : kept.files) {
        put_u64(out, name.size());
        out += name;
        put_u64(out, bytes.size());
        out += bytes;
    }
    // The sum is computed before put_u64 appends it, so it covers everything up to here and not
    // itself.
    put_u64(out, fnv1a(out));
    const std::string part = path + ".new";
    {
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        file << out;
        // Closing flushes the buffer, so a full disk may show only now; the stream is tested after
        // it for that reason.
        file.close();
        if (!file) {
            std::error_code ec;
            std::filesystem::remove(part, ec);
            return false;
        }
    }
    std::error_code ec;
    // The rename puts the complete file in place in one step, so a failed write leaves an earlier
    // kept file as it was.
    std::filesystem::rename(part, path, ec);
    if (ec) std::filesystem::remove(part, ec);
    return !ec;
}

std::optional<KeptFiles> read_kept_files(const std::string& path) {
    const std::optional<std::string> bytes = file_bytes(path);
    if (!bytes || bytes->size() < sizeof kKeptMagic + 8 || bytes->compare(0, sizeof kKeptMagic, kKeptMagic, sizeof kKeptMagic) != 0)
        return std::nullopt;
    const std::string_view all(*bytes);
    // The sum is read first, from the last 8 bytes; the size test above guarantees at least 16, so
    // this cannot wrap. The body excludes the sum, so no count inside can reach into it.
    std::size_t at = all.size() - 8;
    const std::optional<std::uint64_t> sum = get_u64(all, at);
    const std::string_view body = all.substr(0, all.size() - 8);
    if (!sum || *sum != fnv1a(body)) return std::nullopt;
    at = sizeof kKeptMagic;
    KeptFiles kept;
    // Each read runs only if the one before succeeded, so testing the last result covers the whole
    // chain. The loop below works the same way.
    const auto key_size = get_u64(body, at);
    const auto key = key_size ? get_bytes(body, at, *key_size) : std::nullopt;
    const auto count = key ? get_u64(body, at) : std::nullopt;
    if (!count) return std::nullopt;
    kept.key = *key;
    // The count is not used to reserve memory; a wrong one ends at the first entry that is not
    // there.
    for (std::uint64_t k = 0; k < *count; ++k) {
        const auto name_size = get_u64(body, at);
        const auto name = name_size ? get_bytes(body, at, *name_size) : std::nullopt;
        const auto size = name ? get_u64(body, at) : std::nullopt;
        const auto contents = size ? get_bytes(body, at, *size) : std::nullopt;
        if (!contents) return std::nullopt;
        kept.files.emplace_back(std::string(*name), std::string(*contents));
    }
    if (at != body.size()) return std::nullopt;
    return kept;
}

std::string preparation_key(const std::string& zone, const ParArray& par, const std::string& program) {
    const std::optional<std::string> self = file_bytes(program);
    if (!self) return {};
    // This line is part of the key: changing its number makes all keys written before unequal, so
    // their results are made again.
    std::string key = "preparation 2\n";
    for (int i : kPreparationValues) put_value(key, i, value(par, i));
    for (const char* name : {"base.dim", "base.res", "basepart.bas"}) {
        const std::optional<std::string> bytes = file_bytes(zone + "/" + name);
        if (!bytes) return {};
        put_file(key, name, bytes);
    }
    put_program(key, "preparation", *self);
    return key;
}

std::string zlevel_key(const std::string& preparation, const ParArray& par, const std::string& zone,
                       const std::string& tmp, const std::string& rough_program) {
    if (preparation.empty()) return {};
    const std::optional<std::string> program = file_bytes(rough_program);
    if (!program) return {};
    const int tool = static_cast<int>(value(par, 2));
    const std::string base = zone + "/" + std::string(tool_file_name(tool, ""));
    const std::optional<std::string> clearance = file_bytes(base + ".zma");
    // The clearance file is the only one of the tool's files that must exist; the others are
    // entered as absent.
    if (!clearance) return {};
    // Starting with the preparation's key brings in the part base, the preparation's values and
    // its program.
    std::string key = "z-level roughing 1\n" + preparation;
    for (int i : kRoughingValues) put_value(key, i, value(par, i));
    float scale = 1.0f;
    zone_scale(scale);
    // Parameter numbers start at 1, so number 0 cannot be mistaken for one of them.
    put_value(key, 0, scale);
    put_file(key, "zma", clearance);
    for (const char* suffix : {".mul", ".per"}) put_file(key, suffix, file_bytes(base + suffix));
    // Only presence counts for this file and for stock.opt: one that exists is entered as empty,
    // whatever it holds.
    put_file(key, "niv", std::filesystem::exists(base + ".niv") ? std::optional<std::string>("") : std::nullopt);
    put_file(key, "stock.opt", std::filesystem::exists(zone + "/stock.opt") ? std::optional<std::string>("") : std::nullopt);
    for (const char* name : {"brutx.bin", "bruty.bin"}) put_file(key, name, file_bytes(zone + "/" + name));
    put_file(key, "usict.tmp", file_bytes(tmp + "/usict.tmp"));
    put_program(key, "roughing", *program);
    return key;
}

PrepScene prep_scene(const std::vector<testkit::PartFacet>& facets, const ParArray& par) {
    PrepScene out;
    auto refuse = [&](const std::string& what) {
        out.error = what;
        return out;
    };
    // Done before the range tests, because infinity would pass those that have only a lower limit.
    for (int i : {2, 3, 4, 7, 9, 10, 11, 19, 20, 27, 42})
        if (!std::isfinite(value(par, i))) return refuse("value " + std::to_string(i) + " is not a finite number");
    const float tool = value(par, 2), corner = value(par, 3), radius = value(par, 4), step = value(par, 7);
    const float tolerance = value(par, 9), allowance = value(par, 10), stock = value(par, 11), dz = value(par, 19);
    // The upper limit keeps the later conversion to int in range.
    if (!(tool >= 1.0f && tool < 1.0e8f)) return refuse("value 2: no tool number");
    // Corner 2 with radius 5 or 0 is accepted, and so is corner 0 with radius 5; corner 5 with
    // radius 2 is refused, as are two zeros.
    if (!(corner >= 0.0f) || !(radius >= 0.0f) || !(std::max(corner, radius) > 0.0f) || (radius > 0.0f && radius < corner))
        return refuse("values 3 and 4: no tool (corner radius, then tool radius 0 or not below it)");
    if (!(allowance >= 0.0f)) return refuse("value 10: allowance below 0");
    if (!(step > 0.0f)) return refuse("value 7: ring step not above 0");
    if (!(tolerance >= 0.001f && tolerance <= 5.0f)) return refuse("value 9: tolerance not within 0.001 .. 5");
    if (!(dz > 0.0f)) return refuse("value 19: Z step not above 0");
    if (!(stock >= 0.0f)) return refuse("value 11: stock above the part below 0");
    if (facets.empty()) return refuse("the part base holds no face");

    const auto box = testkit::facet_box(facets);
    testkit::FieldScene& s = out.scene;
    s.x0 = box[0], s.x1 = box[1], s.y0 = box[2], s.y1 = box[3];
    if (!(s.x1 > s.x0) || !(s.y1 > s.y0)) return refuse("the part has no extent in x and y");
    s.top = box[5] + stock;
    s.open = value(par, 27) != 3.0f;
    // A part standing free: its contours run on until the tool stands clear of the stock, so that
    // the tool enters them from outside.
    if (s.open) s.lead_out = std::max(corner, radius) + 0.1f;
    s.tool.corner = corner;
    s.tool.radius = radius;
    s.tool.allowance = allowance;
    s.step = step;
    s.level_step = dz;
    s.cell = tolerance;
    // Only a starting value: prep_levels sets its own for each try.
    s.tolerance = tolerance / 10.0f;
    s.approach = value(par, 20);
    // The first level's ramp starts two approach heights above it: it must start above the stock.
    if (s.approach > 0.0f) s.first_depth = std::min(s.approach, dz);
    s.ramp_angle = value(par, 42);
    s.tool_number = static_cast<int>(tool);
    // Margin for both sides, in cells: the tool's reach plus 4. A part of 100 by 100 with reach 5
    // and tolerance 0.1 gets 108, so 1108 squared, about 1.2 million samples. At 0.01 it would be
    // about 121 million and is refused, before the height field is built.
    const double pad = 2.0 * (s.tool.reach() / tolerance + 4.0);
    const double samples = ((s.x1 - s.x0) / tolerance + pad) * ((s.y1 - s.y0) / tolerance + pad);
    if (samples > kMostSamples)
        return refuse("the part is too large for the tolerance (value 9): " + std::to_string(static_cast<long long>(samples)) +
                      " samples");
    s.threads = calc::computation_threads();
    auto heights = std::make_shared<testkit::PartHeights>(facets, s.x0, s.x1, s.y0, s.y1, tolerance, s.threads);
    // The function holds a share of the heights, so they outlive this call and copies of the scene
    // use the same ones.
    s.height = [heights](float x, float y) { return heights->at(x, y); };
    return out;
}

PrepLevels prep_levels(testkit::FieldScene scene) {
    PrepLevels out;
    const float most = scene.cell;
    // The simplification doubles up to the cell size: for a cell of 0.1 it tries 0.01, 0.02, 0.04,
    // 0.08 and 0.1. A length_error means the levels did not fit and leads to the next try; other
    // exceptions pass to the caller.
    for (float t = scene.cell / 10.0f;; t = std::min(2.0f * t, most)) {
        scene.tolerance = t;
        try {
            out.levels = testkit::generate_field_levels(scene);
            out.tolerance = t;
            return out;
        } catch (const std::length_error& e) {
            // The minimum above sets t to exactly this limit, so the test is sure to be met and
            // the loop ends.
            if (t >= most) {
                out.error = std::string("the part is too fine for the tolerance: ") + e.what();
                return out;
            }
        }
    }
}

std::vector<testkit::PartFacet> part_base_facets(std::string& error) {
    calc::PartBase base;
    std::vector<testkit::PartFacet> facets;
    if (base.read(0, 0, 1.0f) != 0 || base.count() < 2) {
        error = "no part base in the work zone (base.dim, base.res)";
        return facets;
    }
    base.each_face([&](int, const calc::BaseEntry&, int, const calc::BaseFace& face) {
        // A face is closed, its first point repeated; a fan from the first point covers it.
        std::vector<calc::Point> pts;
        for (const calc::Point& p : face.points)
            if (!calc::is_separator(p)) pts.push_back(p);
        // Left in, the repeated point would add a triangle without area to the fan.
        if (pts.size() >= 2 && pts.front().x == pts.back().x && pts.front().y == pts.back().y &&
            pts.front().z == pts.back().z)
            pts.pop_back();
        // A face of n points gives n - 2 triangles, a square (0, 1, 2) and (0, 2, 3); fewer than
        // three points give none.
        for (std::size_t i = 1; i + 1 < pts.size(); ++i)
            facets.push_back({pts[0].x, pts[0].y, pts[0].z, pts[i].x, pts[i].y, pts[i].z, pts[i + 1].x,
                              pts[i + 1].y, pts[i + 1].z});
        return true;
    });
    for (const auto& f : facets)
        for (float v : f)
            if (!std::isfinite(v)) {
                error = "the part base holds a coordinate that is not a finite number";
                // The facets gathered so far are dropped, so an error always comes with an empty
                // list.
                return {};
            }
    if (facets.empty()) error = "the part base holds no face";
    return facets;
}

}  // namespace tvk
