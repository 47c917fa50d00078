// Checker of roughing results that knows nothing of how they were computed: it reads the result file
// and the side files of a run on a generated part and replays the toolpath against the analytic part
// and against its own simulation of the stock.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "testkit/roughgen.h"

namespace testkit {

// One record of a result file.
struct ResRecord {
    float x = 0.0f, y = 0.0f, z = 0.0f;  // position; 99999 for a separator
    int code = 0;                         // -1001 rapid, -1002 approach, -1003 cut, -1004 separator
};

// A result file read back.
struct ResFile {
    float tool_size = 0.0f;          // header real
    std::vector<int> header_ints;    // the three header integers
    std::vector<ResRecord> records;  // every line after the header
    std::vector<std::string> faults; // lines that do not read as a result file
};
ResFile read_res_file(const std::string& path);

// What the check knows of the run besides the fixture.
struct RoughRun {
    std::string res;              // path of the result file
    bool stock_mode = false;      // zones assembled over the stock: no separators, reordered passes
    float safe_z = 0.0f;          // safe height of the run
    float tolerance = 0.002f;     // geometric tolerance, on top of the print rounding
    float chord = 0.005f;         // how far the generator's sampled arcs lie inside the true ones; a cut's
                                  // depth is taken under the tool less that much of its rim
    float cell = 0.25f;           // cell of the stock simulation
    double min_cleared = 0.99;    // share of the reachable stock that must be cleared
    bool stock_in_box = false;    // the stock is the box only (a part standing free), not all round it
    // A part that is no analytic one: where the tool centre may be with its tip at a height (positive
    // inside the region), for the stock the tool must clear; and the lowest height of the tool's tip
    // over the part with its allowance, for the gouges. Empty: the fixture's analytic part.
    std::function<float(float tip, float x, float y)> clearance;
    std::function<double(double x, double y)> lowest_tip;
};

// Figures of a toolpath, for the benchmark and the demo.
struct RoughSummary {
    int records = 0;      // lines after the header
    int links = 0;        // runs of rapids
    int levels = 0;       // distinct cut heights
    double cut_length = 0;  // length of the cut and approach moves
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;  // bounds of the positions
};

struct RoughCheck {
    std::vector<std::string> faults;  // empty when the result passes
    RoughSummary summary;
    double cleared = 0.0;             // share of the cells cleared to their ideal height
};

// A toolpath replayed through its stock, move by move: the box up to its top, with material all round
// it up to the top too unless in_box (a part standing free in its stock).
struct StockReplay {
    float x0 = 0.0f, x1 = 0.0f, y0 = 0.0f, y1 = 0.0f, top = 0.0f;  // the stock's box and top
    bool in_box = false;
    float corner = 0.0f, radius = 0.0f;  // the tool; its tip is the position less the corner
    float margin = 0.0f;                 // how far the grid reaches beyond the box
    float cell = 0.25f;                  // of the grid the stock is kept on: finer than the allowance
    float spare = 0.002f;                // how far a rapid's tool may come into the stock before it meets
                                         // it: the rounding of the heights
};
// The rapids whose tool meets the stock that the moves before them left, a line each (at most 20).
std::vector<std::string> rapids_through_stock(const std::vector<ResRecord>& records, const StockReplay& stock);

// Format, move grammar, bounds, levels, gouges and the stock simulation of the result; the rapids are
// replayed through the stock on a grid of run.cell.
RoughCheck check_rough_result(const RoughFixture& fixture, const RoughRun& run);
// Side files of a run: piece files consumed, sections kept, no marker, no zone work file, the
// journal's level heights; the error report as it was before the run.
std::vector<std::string> check_rough_side_files(const RoughFixture& fixture, const RoughRun& run,
                                                const std::string& error_report_before);

}  // namespace testkit
