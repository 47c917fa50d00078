// The zone assembly without its files and stock model, for the run and the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calc/zrough/assemble.h"

namespace zrough::detail {

// One position of a zone work file or of the result.
struct ZonePoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;  // position
    std::int32_t code = 0;               // move code
    friend bool operator==(const ZonePoint&, const ZonePoint&) = default;
};

using zrough::ZoneBox;

// One link from the current position to the start of a pass.
struct LinkRequest {
    float from_x = 0.0f, from_y = 0.0f;  // current position
    float to_x = 0.0f, to_y = 0.0f;      // start of the pass
    float to_z = 0.0f;                   // its height
    float top = 0.0f;                    // approach height over the higher end
    float stock_floor = -99999.0f;       // lowest height over the stock; -99999.0 without a model
};

// What the assembly writes to and asks of.
class AssemblySink {
public:
    virtual ~AssemblySink() = default;
    // One record of the result.
    virtual void write(const ZonePoint& p) = 0;
    // The rapid, traverse and approach records of a link; true when the link is short enough to be
    // made at the level and nothing was written.
    virtual bool link(const LinkRequest& request) = 0;
    // The records of zone work file k, which is then deleted; no value when it does not exist.
    virtual std::optional<std::vector<ZonePoint>> read_zone(int zone) = 0;
    // The separator counter that the link writer reads.
    virtual void separator_counter(int value) = 0;
    // Stock model: whether there is one, the highest stock under a tool swept along a segment
    // (no value where the stock height is unknown), and the cut along a move.
    virtual bool has_stock() const = 0;
    virtual std::optional<float> stock_max(float x1, float y1, float x2, float y2) = 0;
    virtual void cut(const ZonePoint& from, const ZonePoint& to) = 0;
    // Zones done out of the total.
    virtual void progress(int total, int done) = 0;
    // Reports the message and stops the program; the assembly returns when it does not stop.
    virtual void stop(const std::string& message) = 0;
};

// Everything the assembly needs to know: the run's arguments, the tool radius and the table limits.
struct AssemblyInput {
    ZoneAssembly args;                  // what the run hands over
    float tool_radius = 0.0f;           // R, of the stock floor
    std::size_t point_limit = 399999;   // larger zones are copied unchanged
    std::size_t pass_limit = 9999;      // as is a zone of more passes
};

// Assembles zones 1 to zones.size() into the sink. A pass at no level stops the program ("i0 = 0").
void assemble(const AssemblyInput& input, AssemblySink& sink);

// Index from 1 of the first level within 0.01 of z; 0 when none.
int level_index_of_z(std::span<const float> level_z, float z);
// Smallest plane gap between two passes (mode 0), or, in mode 1, until a gap below the limit with a
// known side: +1 when a lies to the left of b where they come nearest, -1 to its right.
struct Gap {
    float gap = 10000000.0f;  // the smallest distance found
    int side = 0;             // mode 1: the side of that nearest point
};
Gap contour_gap(int mode, std::span<const ZonePoint> a, std::span<const ZonePoint> b, float limit);

}  // namespace zrough::detail
