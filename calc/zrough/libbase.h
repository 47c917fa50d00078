// The part base of the roughing run: the entries of base.dim and the values of base.res, read once
// and cached, with the two record files kept open; faces cut by a vertical plane into chords, and a
// face expressed in its own plane.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "calc/lib/points.h"
#include "calc/zrough/mathf.h"

namespace calc {

// One entry of base.dim.
struct BaseEntry {
    int start = 0;                  // first value of its faces in base.res; 0: no geometry or not active
    int end = 0;                    // the value after its last face
    float xmin = 0.0f, xmax = 0.0f;  // box in the part's coordinates
    float ymin = 0.0f, ymax = 0.0f;
    float zmin = 0.0f, zmax = 0.0f;
    float thickness = 0.0f;         // a length added round its geometry, times the zone scale
    int tag = 0;                    // the integer carried with the entry
    int basepart_record = 0;        // its record in basepart.bas
};

// A chord of a face cut by the plane x = xc, in (y, z).
struct Chord {
    float y1 = 0.0f, z1 = 0.0f;  // the end of smaller y
    float y2 = 0.0f, z2 = 0.0f;  // the other end
};

// A point projected on a face's plane, and the face in 2-D coordinates of that plane.
struct PlaneCoordinates {
    float distance = 0.0f;  // |P' - P|
    Point projection;       // P' in space
    Point projection_2d;    // P' in the plane's coordinates (z 100.0)
    Contour points;         // the face in the plane's coordinates; separators (99999, 99999, 99999)
};

// A part base read into memory, every entry and every value of base.res, with the two record files
// kept open. After reading it is only read from, so that queries on several threads can share it;
// a value that did not fit in memory is read from the file, one thread at a time.
class PartBase {
public:
    PartBase() = default;
    PartBase(const PartBase&) = delete;
    PartBase& operator=(const PartBase&) = delete;
    ~PartBase();

    // Opens $TVKZONE/base.dim and $TVKZONE/base.res on the two record-file handles and reads them;
    // the zone scale multiplies every entry's thickness. 0, or 1 when the part base cannot be used
    // (a file missing or not a record file of its kind), or 2 when it is damaged: a box or thickness of
    // an active entry, or a value of base.res, that is not a finite number below 100000 in size
    // (error() then says which).
    int read(int handle1, int handle2, float zone_scale);
    const std::string& error() const { return error_; }
    // Closes the files and forgets everything.
    void clear();

    int count() const { return loaded_ ? count_ : 0; }
    float zone_scale() const { return scale_; }
    BaseEntry entry(int k) const;
    int value_count() const { return loaded_ ? value_count_ : 0; }
    std::span<const float> cache() const { return values_; }
    int res_handle() const { return loaded_ ? res_ : 0; }
    // Value j of base.res (from 1); 0 when it cannot be read.
    float value(int position) const;
    // The face that starts at the position; the position moves past it.
    BaseFace face(int& position) const;
    // The same into a face of the caller's, whose room is kept.
    void face_into(int& position, BaseFace& f) const;
    // Every face of every active entry in order, with its entry's number and its first value, read
    // within the values of base.res whatever a damaged end code says; `face` returns false to stop.
    void each_face(const std::function<bool(int entry, const BaseEntry&, int position, const BaseFace&)>& face) const;

private:
    struct CachedEntry {
        std::array<float, 7> reals{};  // reals 3 to 9 as stored
        int start = 0, end = 0;        // codes
        int tag = 0;                   // real 10
        int basepart_record = 0;       // real 11
    };
    BaseEntry entry_of(const CachedEntry& c) const;
    int fail();
    int damaged(const std::string& what);

    std::string error_;                 // what made the last read fail with 2
    bool loaded_ = false;               // both files open and the caches filled
    int dim_ = 0, res_ = 0;             // record-file handles
    float scale_ = 1.0f;                // zone scale
    int count_ = 0;                     // records of base.dim
    int value_count_ = 0;               // values of base.res
    std::vector<CachedEntry> entries_;  // entries 2 .. at [k - 2]; those past the file's end are empty
    std::vector<float> values_;         // values 1 .. at [j - 1], as many as fitted in memory
};

// The part base of the run, under the functions below.
PartBase& default_part_base();

// Opens $TVKZONE/base.dim and $TVKZONE/base.res on the two record-file handles and caches them; the
// work zone's scale multiplies every entry's thickness. 0, or 1 when the part base cannot be used.
int read_part_base(int handle1, int handle2);
// The same with the zone scale given.
int read_part_base(int handle1, int handle2, float zone_scale);
// What made the last read of the run's part base answer 2.
const std::string& part_base_error();
// Number of records of base.dim (entries are 2 .. count); 0 without a part base.
int part_base_count();
float part_base_zone_scale();
// Entry k (2 .. count).
BaseEntry part_base_entry(int k);
// The cached values of base.res (value j at [j - 1]) and the handle of the file, through which
// values past the cache are read; 0 without a part base.
std::span<const float> part_base_cache();
int part_base_res_handle();
// Number of values of base.res, from the end code of the last entry; 0 without a part base.
int part_base_value_count();

// Chords of the face (points with x above 90000 are separators) cut by x = xc, appended. Ends within
// 0.001 of the plane are first moved to xc + 0.001 in the list itself.
void face_section_chords(std::span<Point> points, float xc, std::vector<Chord>& chords);
PlaneCoordinates face_plane_coordinates(const Point& normal, std::span<const Point> points, const Point& p);

// Closes the files and forgets everything (tests).
void reset_part_base();

}  // namespace calc
