// Holder file (text; LF or CR LF line ends):
//
//   #<n> <text>     a line holding '#' opens section n: n is the integer after the first '#'
//                   (leading blanks allowed, none reads as 0); the text is the rest of the line after
//                   the number and the blanks and tabs behind it, trailing codes <= 32 removed,
//                   at most 79 characters
//   #1 <N>          section 1, the profile: N point lines "r z" follow
//   #2 <a> <b>      section 2, the dimensions: radius a and height b
//   other lines     ignored outside a section's data
//
// Lines are taken 99 characters at a time for sections and 79 at a time for points; the rest of a
// longer line is read as the next line. The value -99999 stands for an absent dimension. A profile
// is complete only when its N point lines are present; the count is checked against them as they
// are read.
#include "zonefiles/holder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/cfile.h"
#include "foundation/crenom.h"
#include "foundation/expand.h"
#include "foundation/tvkerr.h"

namespace tvk {

namespace {

constexpr float kAbsent = -99999.0f;
constexpr int kSectionLine = 100;  // 99 characters and the NUL
constexpr int kPointLine = 80;     // 79 characters and the NUL
constexpr int kSectionText = 80;   // "a section's text holds at most 79 characters"

UniqueFile open_holder(const std::string& path) {
    if (path.empty()) return nullptr;
    return open_file(path.c_str(), "r");
}

// Reads two reals the way the holder's lines give them; the count of numbers read.
int two_reals(const char* text, float& a, float& b) {
    char* end = nullptr;
    const double x = std::strtod(text, &end);
    if (end == text) return 0;
    a = static_cast<float>(x);
    const char* rest = end;
    const double y = std::strtod(rest, &end);
    if (end == rest) return 1;
    b = static_cast<float>(y);
    return 2;
}

// Profile points of the next section 1, scaled; false when the section is missing or incomplete.
bool read_profile(const std::string& path, std::vector<HolderPoint>& points, float factor) {
    points.clear();
    UniqueFile file = open_holder(path);
    if (!file) return false;
    char text[kSectionText];
    int section;
    while ((section = holder_file_section(file.get(), text, sizeof text)) != 1)
        if (section < 0) return false;
    const long announced = std::strtol(text, nullptr, 10);
    // A count below 1 describes no profile.
    if (announced < 1) return false;
    // Points are collected as they are read, so an absurd count costs nothing before the file ends.
    char line[kPointLine];
    while (static_cast<long>(points.size()) < announced) {
        HolderPoint p{};
        if (!std::fgets(line, sizeof line, file.get()) || two_reals(line, p.r, p.z) < 2) {
            points.clear();
            return false;
        }
        points.push_back({p.r * factor, p.z * factor});
    }
    const HolderPoint first = points.front();
    points.front() = {0.0f, 0.0f};
    if (std::fabs(first.r) > 0.001f || std::fabs(first.z) > 0.001f)
        for (size_t i = 1; i < points.size(); ++i) {
            points[i].r -= first.r;
            points[i].z -= first.z;
        }
    return true;
}

}  // namespace

int holder_file_section(std::FILE* file, char* text, int size) {
    if (!file) return -2;
    char line[kSectionLine];
    const char* hash = nullptr;
    do {
        if (!std::fgets(line, sizeof line, file)) return -1;
        hash = std::strchr(line, '#');
    } while (!hash);
    const char* p = hash + 1;
    const int number = std::atoi(p);
    if (text && size > 0) {
        while (*p == ' ') ++p;
        while (*p >= '0' && *p <= '9') ++p;
        while (*p == ' ' || *p == '\t') ++p;
        std::size_t n = std::strlen(p);
        if (n > static_cast<std::size_t>(size - 1)) n = static_cast<std::size_t>(size - 1);
        while (n > 0 && static_cast<unsigned char>(p[n - 1]) <= 32) --n;
        std::memcpy(text, p, n);
        text[n] = '\0';
    }
    return number;
}

int holder_file_exists_path(const std::string& path, int& section) {
    section = -1;
    UniqueFile file = open_holder(path);
    if (!file) return 0;
    int n;
    while ((n = holder_file_section(file.get(), nullptr, 0)) >= 0) {
        if (n == 1 || n == 2) {
            section = n;
            return 1;
        }
    }
    return 0;
}

int holder_dimensions_path(const std::string& path, float& a, float& b, float factor) {
    a = b = kAbsent;
    UniqueFile file = open_holder(path);
    if (!file) return 0;
    char text[kSectionText];
    int n;
    // Unlike the other searches, a section numbered 0 ends this one.
    while ((n = holder_file_section(file.get(), text, sizeof text)) != 2)
        if (n <= 0) return 0;
    two_reals(text, a, b);
    a *= factor;
    b *= factor;
    return 1;
}

int holder_profile_path(const std::string& path, std::vector<float>& r, std::vector<float>& z,
                        int& count, float factor) {
    r.clear();
    z.clear();
    count = 0;
    std::vector<HolderPoint> points;
    if (!read_profile(path, points, factor)) return 0;
    for (const HolderPoint& p : points) {
        r.push_back(p.r);
        z.push_back(p.z);
    }
    count = static_cast<int>(points.size());
    return 1;
}

int holder_profile_pairs(const std::string& path, std::vector<HolderPoint>& pairs, int& count,
                         float factor) {
    count = 0;
    if (!read_profile(path, pairs, factor)) return 0;
    count = static_cast<int>(pairs.size());
    return 1;
}

namespace {
std::string holder_of(int toolpath) { return tool_file_path(toolpath, ".hld"); }
}  // namespace

int holder_exists(int toolpath, int& section) { return holder_file_exists_path(holder_of(toolpath), section); }

int holder_dimensions(int toolpath, float& a, float& b, float factor) {
    return holder_dimensions_path(holder_of(toolpath), a, b, factor);
}

int holder_profile(int toolpath, std::vector<float>& r, std::vector<float>& z, int& count, float factor) {
    return holder_profile_path(holder_of(toolpath), r, z, count, factor);
}

int holder_profile_pairs_number(int toolpath, std::vector<HolderPoint>& pairs, int& count, float factor) {
    return holder_profile_pairs(holder_of(toolpath), pairs, count, factor);
}

const char* holder_file_path(int toolpath, const char* suffix) {
    static char buffer[200];
    std::string path = std::string("$TVKZONE") + kPathSeparator + tool_file_name(toolpath, suffix);
    const int code = expand_text(path, sizeof buffer, true);
    // A name that does not fit the buffer is refused, never cut.
    if ((code != kOk && code != kUndefinedVariable) || path.size() >= sizeof buffer) path.clear();
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return buffer;
}

}  // namespace tvk
