// How high the tool's reference point must be, at a point or along a segment in x and y, to keep clear
// of the part base. The tool is a tube of radius R' round a horizontal circle of radius q2 (q2 may be
// 0); the contacts are the faces offset by the tube and spheres sampled along the faces' edges.
// A height below -90000 means that nothing of the part base lies under the tool; a query that could
// not be answered is "unknown", which is not the same.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calc/lib/box.h"
#include "calc/lib/points.h"
#include "calc/zrough/libbase.h"

namespace calc {

class BaseFaceIndex;
class DropFaces;
class DropGrid;

// The highest height along a segment, heights below -90000 counting as the default height.
struct SegmentHeight {
    float height = 0.0f;  // the highest height; the default height when the profile is unknown
    bool known = true;    // false when the profile could not be made
};

// The tool-height queries of one tool over one part base: the tool, the index of the part base's
// faces, and the chords and spheres of one query. One object answers one query at a time; objects
// over the same part base (copies share its index) may answer on several threads at once, as long as
// no thread reads a part base or a view file meanwhile.
class PartHeights {
public:
    explicit PartHeights(const PartBase& base);
    PartHeights(const PartHeights&);
    PartHeights& operator=(const PartHeights&);
    ~PartHeights();

    // Sets R (the tool's radius with its allowance) and q2 (at least 0), and loads the tool's view file
    // outil<n>.mul as the calculation frame with the zone scale of the part base.
    void init(float r, float q2, int tool_number);
    // Sets R and q2 only, the calculation frame as it is.
    void set_tool(float r, float q2);
    // Builds the index of the part base now, if it is not built yet or no longer valid.
    void prepare();

    // The exact height of the tool over the faces (facedrop.h), never below it; none for a position or
    // tube that is no number.
    std::optional<float> height_at_point(float x, float y, float offset);
    // The same from the faces offset by the tube and the spheres sampled along their edges, as the
    // segment queries find it: up to the sampling tolerance above the exact height. The reference of
    // the point query; it answers for it where the tube with an entry's thickness is below 0.
    std::optional<float> height_at_point_sampled(float x, float y, float offset);
    std::optional<Contour> height_profile_along_segment(const Point& p1, const Point& p2, float offset, float& step);
    SegmentHeight max_height_along_segment(const Point& p1, const Point& p2, float default_height, float offset,
                                           float& step);
    void dump_offset_faces(int stream, float r, float q2) const;

private:
    struct Sphere {
        float y, z;    // centre in the section's coordinates
        float radius;  // its radius; with q2 = 0, the radius of its circle in the section
        float dx2;     // squared distance of the centre from the section (q2 > 0)
    };
    using Rows = std::array<float, 9>;  // M, row by row: it turns the query segment onto the second axis

    Point map_point(const Point& p) const;
    Point map_vector(const Point& v) const;
    calc::Box tool_box(const BaseEntry& b) const;
    bool sample_face_edges(const std::vector<Point>& pts, float e, float rt, float xc, const calc::Box& w, bool& met);
    bool gather_face(const BaseFace& f, float e, float rt, float xc, const calc::Box& w);
    bool gather_base_geometry(float xc, float ylo, float yhi, float rt);
    bool gather_indexed_faces(float xc, float ylo, float yhi, float rt);
    float tool_height_at(float y, std::size_t chords, std::size_t spheres) const;
    std::size_t select_spheres(float ylo, float yhi);
    std::size_t select_chords(float ylo, float yhi);

    const PartBase* base_;                        // read only
    std::shared_ptr<const BaseFaceIndex> index_;  // of the part base, shared by copies
    std::shared_ptr<const DropFaces> drop_faces_;  // its faces for the point query, shared by copies
    std::vector<std::shared_ptr<const DropGrid>> drop_grids_;  // for the reaches asked lately, newest last
    std::vector<unsigned> drop_seen_;             // a stamp per face for the point query
    unsigned drop_stamp_ = 0;                     // the last query's stamp
    float r_ = 0.0f;                              // tube radius R
    float q2_ = 0.0f;                             // extra radius
    std::optional<Rows> m_;                       // the view matrix, or none
    std::vector<Chord> chords_;                   // of the last gathering
    std::vector<Sphere> spheres_;                 // of the last gathering
    std::vector<Point> face_;                     // the points of one face
    BaseFace read_;                               // one face as read
    std::vector<int> grid_, found_;               // the faces an indexed gathering looks at
    std::vector<std::uint64_t> marks_;            // room for the index's query
};

// The queries of the run, over the run's part base (default_part_base()).
PartHeights& default_part_heights();

// Sets R (the tool's radius with its allowance) and q2 (at least 0), and loads the tool's view file
// outil<n>.mul as the calculation frame with the zone scale of the part base.
void part_heights_init(float r, float q2, int tool_number);
// The height at (x, y) for the tube radius R + offset; none when the query overflowed.
std::optional<float> height_at_point(float x, float y, float offset);
// The profile (x, y, height) along p1 -> p2 sampled about every step (0 becomes 1, in the caller's
// variable); none when a gathering overflowed.
std::optional<Contour> height_profile_along_segment(const Point& p1, const Point& p2, float offset, float& step);
SegmentHeight max_height_along_segment(const Point& p1, const Point& p2, float default_height, float offset,
                                       float& step);

// Profile post-processing: heights below -90000 become the default height; then the profile is raised
// to its last (or lower) end height. True when it was changed through to the end.
bool raise_profile_to_end(float default_height, Contour& profile, int exchange);
bool raise_profile_to_lower_end(float default_height, Contour& profile, int exchange);

// Writes every active entry's offset faces to outil900.res in the current directory on the stream.
void dump_offset_faces(int stream, float r, float q2);

// Forgets R, q2, the lists and the index of the run's queries (tests).
void reset_part_heights();

}  // namespace calc
