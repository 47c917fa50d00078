// Runs the passes of one generated piece into a result file and reads the moves back.
#pragma once

#include <vector>

#include "calc/zrough/passes.h"
#include "calc/zrough/piece.h"
#include "testkit/calcrun.h"
#include "testkit/recstream.h"
#include "testkit/roughgen.h"

namespace passdrive {

// The run's settings for a scene, as the roughing run derives them from its parameter values.
zrough::RunSettings settings_for(const testkit::RoughScene& scene);

struct Drive {
    int level = 1;
    int piece = 1;
    zrough::RunSettings settings;
    zrough::Point last{99999.0f, 99999.0f, 0.0f};  // where the tool is when the piece starts
    calc::LinkState links;  // the run's link state: a counter below 2 while the tool comes from high up
    std::vector<zrough::Point> drill_points;
    int list_unit = 0;
};
Drive drive_for(const testkit::RoughFixture& fixture, int level = 1, int piece = 1);

struct Driven {
    zrough::PieceStatus status = zrough::PieceStatus::missing;
    zrough::PieceData piece;
    zrough::PassState state;
    std::vector<testkit::ResultPosition> moves;
};
// Reads the level's section and the piece, machines it (open contours, then the rings from their entry
// point) into $TMP/piece.res, and reads the moves back.
Driven drive_piece(const testkit::CalcZone& zone, const testkit::RoughFixture& fixture, const Drive& drive);
// The same for a section and a piece given as records (level 1 at height z, the zone plunge point p).
Driven drive_records(const testkit::CalcZone& zone, const std::vector<testkit::XYZ>& section,
                     const std::vector<testkit::XYZ>& piece, float z, const Drive& drive,
                     zrough::Point plunge = {99999.0f, 99999.0f, 0.0f});
// Records of closed or open polylines, each ended by an end record (z 99998 with keep).
void add_polyline(std::vector<testkit::XYZ>& recs, std::initializer_list<zrough::Point> points, bool keep = false);

}  // namespace passdrive
