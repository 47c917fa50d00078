// The preparation step of the roughing chain: from a part's facets and a toolpath's parameter values
// it makes the height-field scene of the part and its levels, sections and piece rings, simplified
// until every table of the roughing run holds them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testkit/fieldgen.h"
#include "testkit/partfield.h"
#include "zonefiles/outildat.h"

namespace tvk {

// The parameter values the preparation reads (as the roughing run reads them, scaled to the zone):
//   2 tool number, 3 corner radius, 4 tool radius (0: the corner's), 7 ring step, 9 tolerance (the
//   raster's cell), 10 allowance, 11 stock above the part's top, 19 Z step, 20 approach height,
//   27 pocket mode when 3 (material all round the part's box; else the part stands free), 42 ramp angle.
struct PrepScene {
    testkit::FieldScene scene;
    std::string error;  // empty when the values and the part make a scene
};
PrepScene prep_scene(const std::vector<testkit::PartFacet>& facets, const ParArray& par);

struct PrepLevels {
    std::vector<testkit::GenLevel> levels;
    float tolerance = 0.0f;  // simplification that made them fit
    std::string error;       // empty when they fit
};
// The levels of the scene; the iso-lines are simplified from a tenth of the tolerance up to the
// tolerance, the least that makes every section, ring and piece fit the roughing run's tables. A
// part too fine for that is refused, never cut short.
PrepLevels prep_levels(testkit::FieldScene scene);

// The facets of the work zone's part base (base.dim, base.res): every face as a fan of triangles.
// Empty with the error set when there is no part base or no face.
std::vector<testkit::PartFacet> part_base_facets(std::string& error);

// Computations kept with what they were made from, so that the chain does not make them again: a key
// (the inputs of a computation as bytes; equal keys give equal results) and the files the computation
// made, in one file of their own, written under a temporary name and renamed. Machine byte order:
//   OFFSET SIZE DESCRIPTION
//        0    8 "TVKKEPT1"
//        8    8 key length k
//       16    k the key
//   then the number of files (8), and for each: its name's length (8), the name, its size (8), its bytes;
//   then a check sum (8, FNV-1a of 64 bits) of all that comes before it.
// A file that ends early, holds more than it says or fails its check sum keeps nothing.
struct KeptFiles {
    std::string key;
    std::vector<std::pair<std::string, std::string>> files;  // name and contents
};
bool write_kept_files(const std::string& path, const KeptFiles& kept);
std::optional<KeptFiles> read_kept_files(const std::string& path);

// What the preparation of a toolpath is made from: the parameter values it reads but the tool number
// (which names files only), the bytes of the part base in the work zone (base.dim, base.res,
// basepart.bas), and the preparation program itself (its bytes, at `program`). Empty when a part base
// file or the program cannot be read.
std::string preparation_key(const std::string& zone, const ParArray& par, const std::string& program);

// What the z-level roughing of a toolpath's tool is made from, in the work zone: the preparation's key,
// the values the roughing run reads but the tool number, the tool's own files that it reads (view,
// drill points, clearance, level file: present or not, and their bytes), the zone's stock option and
// stock sections, the reference points in tmp, the zone's scale, and the roughing program's bytes (at `rough_program`). Empty when any of it cannot be
// read, or the clearance is not in the tool's own file: then nothing is kept or taken.
std::string zlevel_key(const std::string& preparation, const ParArray& par, const std::string& zone,
                       const std::string& tmp, const std::string& rough_program);

}  // namespace tvk
