// The exact drop of a cutter onto triangles, for checking the tool-height queries: how low the tip of
// a vertical cutter of revolution can come down at (x, y) before it touches a triangle. The cutter is
// flat (corner radius 0), ball (corner radius = radius) or bull-nose (in between). The drop onto a
// triangle is the highest of its vertex, edge and facet contacts; the plain loop takes the highest
// over every triangle. Computed in double from the triangles' single-precision corners.
#pragma once

#include <span>

#include "testkit/partbase.h"

namespace testkit {

struct Triangle {
    PartPoint a, b, c;
};

struct Cutter {
    double radius = 0.0;  // R, of the whole cutter
    double corner = 0.0;  // r, 0 <= r <= R: 0 flat, R ball

    static Cutter flat(double r) { return {r, 0.0}; }
    static Cutter ball(double r) { return {r, r}; }
    static Cutter bull(double r, double corner) { return {r, corner}; }
    // Height of the cutter's surface above its tip at the distance d (0 <= d <= R) from its axis.
    double profile(double d) const;
};

// Where the cutter touches.
enum class Contact {
    none,    // the triangle lies wholly outside the cutter's radius
    vertex,  // on a corner of the triangle
    edge,    // inside an edge
    facet,   // inside the triangle
};

struct Drop {
    double z = -1.0e300;  // height of the tip; -1e300 when nothing is touched
    Contact contact = Contact::none;
    // Keeps the higher of the two; on a tie the first.
    void take(const Drop& other);
};

Drop drop_on_vertex(const Cutter& c, double x, double y, const PartPoint& p);
Drop drop_on_edge(const Cutter& c, double x, double y, const PartPoint& p, const PartPoint& q);
Drop drop_on_facet(const Cutter& c, double x, double y, const Triangle& t);
Drop drop_on_triangle(const Cutter& c, double x, double y, const Triangle& t);
// The plain loop over every triangle.
Drop drop_cutter(const Cutter& c, std::span<const Triangle> triangles, double x, double y);

}  // namespace testkit
