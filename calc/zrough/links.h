// Links between the passes of one level: up from the last position, across at a height that clears
// the part, quickly down to the start height, then down to the level with an approach move. The first
// link after a change of level is preceded by the level separator.
#pragma once

#include <memory>

#include "calc/lib/box.h"
#include "calc/lib/points.h"

namespace calc {

class ZBuffer;

// The stock that the moves of a run have left, for its links: a z-buffer from the stock's top, cut by
// every move the tool makes with the tool less a cell (so that it never holds less than is there).
class LinkStock {
public:
    // The stock over the box up to top; the tool's corner and radius. Cells of about an eighth of the
    // radius.
    LinkStock(const Box& box, float top, float corner, float radius);
    ~LinkStock();
    LinkStock(const LinkStock&) = delete;
    LinkStock& operator=(const LinkStock&) = delete;
    // The next position of the tool's reference point (tip + corner) as written; a separator ends
    // nothing: the tool goes on from the position before it.
    void move(float x, float y, float z, int code);
    // Whether the tool, its reference point at h, meets the stock anywhere on its way from (x1, y1) to
    // (x2, y2), with a cell to spare all round.
    bool meets(float x1, float y1, float x2, float y2, float h) const;

private:
    std::unique_ptr<ZBuffer> zbuf_;
    int cut_ = -1, check_ = -1;  // the tool a little smaller, and a little larger
    float corner_ = 0.0f;        // of the tool
    float cut_corner_ = 0.0f;    // of the smaller tool
    float cell_ = 1.0f;
    bool has_last_ = false;
    Point last_;                 // the last position
    float travelled_ = 0.0f;     // along the way since the last point cut
};

// What the run keeps for its links.
struct LinkState {
    int separator_counter = 0;  // kept by the run: below 2 while the tool is still high in the run or zone
    int level_separator = 1;    // 0 after a change of level; set by the first link that writes the separator
    float safe_base = 0.0f;     // the larger of value 18 and twice value 3
    bool stock_mode = false;    // the run's stock mode
    LinkStock* stock = nullptr; // the stock the run's moves left; none: links see the part base alone
};

// What every link of a run, and of its zone assembly, is written with.
struct LinkSettings {
    float default_height = 0.0f;   // the height where the part base has nothing under the tool
    float approach_height = 0.0f;  // added above the higher end of a link
    float safe_z = 0.0f;           // safe height
    int rapid_code = -1001;
    int approach_code = -1002;
    float ramp_angle = 0.0f;       // degrees
};

// One link.
struct LinkMove : LinkSettings {
    float last_x = kNoValue, last_y = kNoValue;  // last position; x above 99990: none
    float x = 0.0f, y = 0.0f;                    // target
    float z = 0.0f;               // level height of the target
    float zs = 0.0f;              // start height
};

// Writes the link to the result stream. 1 when it was not needed and nothing was written, else 0. A
// crossing that would take the tool through the stock the run left goes at the safe height instead.
int write_link(int stream, LinkState& state, const LinkMove& move);
// The same over the stock model, the crossing raised to at least the floor height.
int write_link_zone(int stream, LinkState& state, const LinkMove& move, float floor);

}  // namespace calc
