// Builder of work-zone part bases for tests: entities with display points, face grids and chains,
// opaque point runs and boxes, written byte by byte as the base-part files lay them out
// (basepart.bas, basevisu.bas, baseusib.bas, baseusis.bas, baseface.bas, basedim.bas).
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

struct PartPoint {
    float x, y, z;
};

// A face of an entity: a grid (type 1) or chains (any other type).
struct PartFace {
    int type = 1;                                // 1: nu x nv grid; else chains
    int nu = 0, nv = 0;                          // grid size (type 1)
    std::vector<PartPoint> grid;                 // nu * nv points (type 1)
    std::vector<std::vector<PartPoint>> chains;  // point chains (other types)
};

// A grid face of nu x nv points given by point(i, j), i < nu, j < nv, i running fastest.
PartFace grid_face(int nu, int nv, const std::function<PartPoint(int, int)>& point);
// A face of the given type made of chains.
PartFace chain_face(int type, std::vector<std::vector<PartPoint>> chains);

// One entity record and its data.
struct PartEntity {
    int kind = 1;                             // value 1: 1 or 2
    int state = 1;                            // value 3: 1 active, 2 void box, 3 set by file
    int v4 = 0;                               // value 4
    int v5 = 0;                               // value 5: part-geometry file number * 1000 + ...
    int v6 = 0;                               // value 6
    float v7 = 1.0f;                          // value 7
    std::vector<PartPoint> visu;              // display points (x or z >= 90000: separator)
    std::vector<PartFace> faces;              // faces in baseface.bas
    std::vector<PartPoint> usib, usis;        // opaque runs of baseusib.bas and baseusis.bas
    std::optional<std::array<float, 6>> box;  // basedim.bas record
};

// Bytes of each file of a part base.
struct PartBaseFiles {
    std::string basepart, visu, usib, usis, face, dim;
};

class PartBase {
public:
    // Adds an entity of the kind; entity numbers run from 10 in the order of adding. The reference
    // stays valid while further entities are added.
    PartEntity& add(int kind = 1);
    std::deque<PartEntity> entities;
    // Runs of the data files end with a closing marker unless this is false.
    bool closing_markers = true;

    PartBaseFiles bytes() const;
    // Writes the six files into the directory.
    void write(const std::string& dir) const;
};

// The pair form of a record number: (n, 0) below 5,000,000, else (-(n div 1000), n mod 1000).
std::array<float, 2> pair_form(int n);

// Bytes of a typed direct-access record file in native byte order: header, descriptor (for example
// "012R ") with its NUL, a zero record 0, then the records (each exactly the record size).
std::string direct_file_bytes(const std::string& descriptor, const std::vector<std::string>& records);
// A record of single-precision reals.
std::string real_record(const std::vector<float>& values);

}  // namespace testkit
