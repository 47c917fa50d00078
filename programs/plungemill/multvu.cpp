/*
 * Fetches the four bounds of a tool's view rectangle from its .mul file into the caller's
 * variables, which keep their old values where no line could be read.
 */
#include "programs/plungemill/multvu.h"

#include <array>
#include <cmath>
#include <string>

#include "foundation/charfuns.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"
#include "zonefiles/liunite.h"

namespace plunge {
namespace {

// One line's pair; false when it cannot be read or a value is not finite.
bool read_pair(int unit, float& a, float& b) {
    float u = 0.0f, v = 0.0f;
    const tvk::ReadItem items[] = {&u, &v};
    if (tvk::unit_read_values(unit, items) != 0 || !std::isfinite(u) || !std::isfinite(v)) return false;
    // Stored only after both values have passed the checks, so a bad line never changes half a
    // pair.
    a = u, b = v;
    return true;
}

}  // namespace

void read_view_rect(const int& tool, float& xmin, float& xmax, float& ymin, float& ymax) {
    int unit = tvk::free_unit();
    if (unit < 0) return;
    float scale = 1.0f;
    tvk::zone_scale(scale);
    std::array<char, 384> path;
    tool_file_path_f(tool, path.data(), static_cast<int>(path.size()), ".mul", 4);
    int status = 0;
    tvk::opensq(unit, tvk::padded_view(path.data(), static_cast<int>(path.size())), 1, status);
    if (status != 0) return;
    tvk::ScopedUnit open(unit);
    std::string line;
    for (int i = 0; i < 9; ++i)
        if (tvk::unit_read_line(unit, line) != 0) return;
    // The y line is read only after the x line succeeded; if it fails, the x pair is already
    // stored and stays unscaled.
    if (!read_pair(unit, xmin, xmax) || !read_pair(unit, ymin, ymax)) return;
    xmin *= scale, xmax *= scale, ymin *= scale, ymax *= scale;
}

}  // namespace plunge
