// Records of curve and entity files written as text, for the tests of the curve machining program
// and its benchmark: each returns the header line and the data lines of one record.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace testkit {

using Xyz = std::array<double, 3>;

// "n m type value" and n lines x y z (types 1, 2, 4, 6, 22; plane type 2 in the entity reader
// takes x y only, extra values are skipped).
std::string points_record(int type, const std::vector<Xyz>& points);
// Type 5: the range line, then the points.
std::string range_record(double u0, double u1, const std::vector<Xyz>& points);
// Type 14: an arc of radius r about the centre over the angles u0 to u1, with a placement.
std::string arc_record(double u0, double u1, double r, const Xyz& centre,
                       const std::array<Xyz, 3>& rows = {Xyz{1, 0, 0}, Xyz{0, 1, 0}, Xyz{0, 0, 1}},
                       const Xyz& translation = {0, 0, 0});
// Type 27: a line from a to b over the range.
std::string line_record(double u0, double u1, const Xyz& a, const Xyz& b);
// Type 9: control points with weights, degree, rational flag, range and knots (none: generated).
std::string nurbs_record(const std::vector<Xyz>& points, const std::vector<double>& weights, int degree, int rational,
                         double u0, double u1, const std::vector<double>& knots);
// Type 100: the scale record.
std::string scale_record(double f);

}  // namespace testkit
