// Generator of the temporary files of the roughing chain for analytic parts, exact by construction:
// a rectangular pocket, a cylinder boss in a pocket, a dome in a pocket and a spherical bowl. It plays
// the outside steps of the chain: level heights, the section of the region where the tool centre may be
// at each level, the pocket rings at whole multiples of the step (with a small last ring where the
// middle would stay uncut), the ordering, plunge-point and option files and the parameter file. It
// keeps a copy of every piece file (the roughing run deletes what it reads) and writes its own
// description of the scene, and it answers where the tool centre may be, for the checkers.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

// A point of a generated polyline.
struct GenPoint {
    float x = 0.0f;
    float y = 0.0f;
};
using GenLoop = std::vector<GenPoint>;  // closed: the last point repeats the first

enum class RoughPart {
    box,   // a rectangular pocket down to the floor
    boss,  // the pocket with a vertical cylinder standing on its floor
    dome,  // the pocket with a half sphere standing on its floor
    bowl,  // a spherical cavity whose centre lies in the top face of the stock
};

// The tool: a flat end (corner 0), a bull nose or a ball (radius 0, corner = ball radius).
struct RoughTool {
    float corner = 0.0f;     // parameter value 3
    float radius = 5.0f;     // parameter value 4 (0: same as the corner)
    float allowance = 0.5f;  // parameter value 10
    // Distance of the tool centre from a vertical wall.
    float reach() const;
    float outer_radius() const;
};

struct RoughScene {
    RoughPart part = RoughPart::box;
    // Stock top; the part fills the stock outside the pocket.
    float top = 30.0f;
    // Pocket rectangle and floor (box, boss, dome).
    float x0 = 0.0f, x1 = 100.0f, y0 = 0.0f, y1 = 80.0f, floor = 10.0f;
    // Cylinder (boss: radius and top) or sphere (dome and bowl: radius) centre.
    float cx = 50.0f, cy = 40.0f, radius = 10.0f, boss_top = 20.0f;
    RoughTool tool;
    float step = 5.0f;           // ring step (opt02 value 4 and parameter value 7)
    float level_step = 1.5f;     // largest height between levels
    float first_depth = 0.0f;    // depth of the first level under the top; 0: one level step like the others
    int max_levels = 1000;       // levels kept from the top
    bool small_last_ring = true; // a small ring where the middle lies beyond half the radius
    float arc_spacing = 0.0f;    // length between points of arcs (large parts); 0: by a chord tolerance of 0.005
    int levels_per_zone = 0;     // a new zone every so many levels; 0: every piece in zone 1
    float approach = 2.0f;       // parameter value 20
    float ramp_angle = 5.0f;     // parameter value 42
    int tool_number = 7;         // parameter value 2
    std::map<int, float> values; // further parameter values (pocket mode, value 27 = 3, by default)
    std::vector<GenPoint> drill_points;  // the tool's .per file, in the zone directory, when not empty
};

// One contour of a piece file.
struct GenContour {
    GenLoop points;
    int ring = 0;             // offset index k; -1 for the small last ring
    float offset = 0.0f;      // distance from the section
    bool island = false;      // runs clockwise round an island
    bool keep = false;        // ended by z = 99998 (never collapsed)
};

struct GenPiece {
    int number = 0;  // P
    int zone = 1;    // Z
    std::vector<GenContour> contours;
};

struct GenLevel {
    int number = 0;                 // L, 1 the highest
    float z = 0.0f;                 // level height: the tool's reference point, tip + corner radius
    std::vector<GenLoop> section;   // loops of the region where the tool centre may be
    std::vector<GenPiece> pieces;
    std::optional<GenPoint> deepest;  // a height-field level's: the deepest point of its region on a grid
};

struct RoughFixture {
    RoughScene scene;
    std::vector<GenLevel> levels;
    GenPoint plunge;                // the zone's plunge point (percage.tmp)
    std::string tmp, zone, expected;  // directories written
};

// The levels, sections and pieces of a scene, without writing anything.
std::vector<GenLevel> generate_levels(const RoughScene& scene);

// Writes the chain's files into tmp (and the .per file into zone) and a copy of the piece files and
// the scene description (scene.txt) into expected.
RoughFixture write_rough_fixture(const RoughScene& scene, const std::string& tmp,
                                 const std::string& zone, const std::string& expected);

// Writes the chain's files of the fixture's levels, plunge point and scene into its directories, as
// write_rough_fixture does; the scene description begins with scene_head. Without an expected
// directory no copies are kept; without parameter_file the parameter file in tmp stays as it is.
void write_chain_files(const RoughFixture& fixture, const std::string& scene_head, bool parameter_file = true);

// Writes one level's section and one piece file again (the run deleted them).
void rewrite_piece(const RoughFixture& fixture, int level, int piece);

// The piece file name pm<L>.<P> and the section name niv<L>.tmp.
std::string gen_piece_name(int level, int piece);
std::string gen_section_name(int level);

// Signed clearance of the tool centre at (x, y) for a tool tip at height z: positive inside the
// region where the tool centre may be, negative outside (in length units, exact for vertical walls).
// Above the stock top everything is allowed.
float centre_clearance(const RoughScene& scene, float z, float x, float y);

// The 140 lines of a parameter file with the given values (the others 0).
std::string parameter_file_text(const std::map<int, float>& values);
// The parameter values a scene writes.
std::map<int, float> scene_parameters(const RoughScene& scene);

}  // namespace testkit
