// Generator of the temporary files of the roughing chain for any height field: the part is solid
// below h(x, y) inside the stock's box. Each level's part is rasterised, an exact distance field is
// taken from it, and the contours are its iso-lines (marching squares) at the tool's reach and at
// whole steps beyond, simplified to a tolerance. A walled box gives closed pocket contours; a part
// standing free in its stock gives contours cut open at the stock's edge. The files are those of the
// analytic generator (roughgen.h), written by its writer.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testkit/roughgen.h"

namespace testkit {

// The part's top at (x, y).
using HeightField = std::function<float(float x, float y)>;

struct FieldScene {
    HeightField height;                                 // the part's top inside the box
    float x0 = 0.0f, x1 = 100.0f, y0 = 0.0f, y1 = 80.0f;  // the stock's box
    float top = 30.0f;                                  // stock top
    bool open = false;       // false: material all round the box (pockets); true: nothing outside it
    float lead_out = 0.0f;   // open scene: how far beyond the box the contours run before they are cut
    RoughTool tool;
    float step = 5.0f;       // ring step
    float level_step = 1.5f; // largest height between levels
    int max_levels = 1000;   // levels kept from the top
    float first_depth = 0.0f; // depth of the first level under the top; 0: one level step like the others
    float cell = 0.05f;      // raster cell
    float tolerance = 0.005f;  // simplification of the iso-lines
    float approach = 2.0f;   // parameter value 20
    float ramp_angle = 5.0f; // parameter value 42
    int tool_number = 7;     // parameter value 2
    std::map<int, float> values;  // further parameter values; value 27 is 3 (pocket mode) unless open
    int threads = 1;         // threads the generator may use; the levels are the same whatever the count
};

// The distance field of one level: where the tool centre may be with its tip at height z (a level's
// height less the corner radius).
class FieldMap {
public:
    FieldMap(const FieldScene& scene, float z);
    // Signed clearance of the tool centre at (x, y): its distance from the part less the reach,
    // positive where it may be (to within about half a cell).
    float clearance(float x, float y) const;
    // The iso-lines at the clearance c, each with the region (clearance above c) on its left:
    // closed loops repeat their first point; in an open scene they are cut at the box's edge unless
    // cut_at_box is false.
    std::vector<GenLoop> iso_lines(float c, bool cut_at_box = true) const;
    // The iso-lines at each of the ascending clearances, in one pass.
    std::vector<std::vector<GenLoop>> iso_line_sets(const std::vector<float>& cs, bool cut_at_box = true) const;
    // The largest clearance of the raster (1e9 without any part).
    float highest() const;

    // The part's heights at the samples, shared by the levels of a scene.
    struct Raster;
    FieldMap(const FieldScene& scene, std::shared_ptr<const Raster> raster, float z);

private:
    std::shared_ptr<const Raster> raster_;
    float x0_, x1_, y0_, y1_;  // the stock's box
    bool open_;                // cut the iso-lines at the box's edge
    float lead_out_;           // that far beyond it
    float tolerance_;          // simplification of the iso-lines
    int threads_;              // threads it may use
    std::vector<float> dist_;  // distance from the part at each sample, less the reach
};

// Where the tool centre may be over a scene's part, for any tip height: the distance field of each
// height asked, made once and kept.
class FieldClearance {
public:
    explicit FieldClearance(const FieldScene& scene);
    float operator()(float tip, float x, float y);

private:
    FieldScene scene_;
    std::shared_ptr<const FieldMap::Raster> raster_;
    std::map<float, std::unique_ptr<FieldMap>> maps_;
};

struct FieldFixture {
    FieldScene scene;
    RoughFixture chain;  // the levels, plunge point and directories written; rewrite_piece works on it
};

// The levels, sections and pieces of a scene, without writing anything. Throws std::length_error
// when a level holds more than the roughing run's tables take.
std::vector<GenLevel> generate_field_levels(const FieldScene& scene);

// The chain of levels already generated: the scene as the files give it and the zone's plunge point,
// the deepest point of the first level's region; no directories set.
RoughFixture field_chain(const FieldScene& scene, std::vector<GenLevel> levels);
// The head of the scene description the chain's writer begins with.
std::string field_scene_head(const FieldScene& scene);

// Writes the chain's files into tmp and a copy of the piece files and the scene description
// (scene.txt) into expected.
FieldFixture write_field_fixture(const FieldScene& scene, const std::string& tmp, const std::string& zone,
                                 const std::string& expected);

}  // namespace testkit
