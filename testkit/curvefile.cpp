// Records of curve and entity files.

#include "testkit/curvefile.h"

#include <cstdio>

namespace testkit {
namespace {

// Nine significant digits are enough to bring any float back exactly, while a double may be
// rounded: 1/3 becomes "0.333333333". The longest results, such as "-1.23456789e-300", fit the
// buffer easily.
std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string line(const Xyz& p) { return number(p[0]) + " " + number(p[1]) + " " + number(p[2]) + "\n"; }

// The second and fourth fields are fixed: header(3, 4) gives "3 1 4 0.0".
std::string header(int n, int type) { return std::to_string(n) + " 1 " + std::to_string(type) + " 0.0\n"; }

}  // namespace

std::string points_record(int type, const std::vector<Xyz>& points) {
    std::string text = header(static_cast<int>(points.size()), type);
    for (const Xyz& p : points) text += line(p);
    return text;
}

// The range line stands between the header and the points and is not part of the count n.
std::string range_record(double u0, double u1, const std::vector<Xyz>& points) {
    std::string text = header(static_cast<int>(points.size()), 5) + number(u0) + " " + number(u1) + "\n";
    for (const Xyz& p : points) text += line(p);
    return text;
}

std::string arc_record(double u0, double u1, double r, const Xyz& centre, const std::array<Xyz, 3>& rows,
                       const Xyz& translation) {
    // The count is 1 although seven lines follow the header: range, radius, centre, three rows and
    // translation. The order matters, as no line carries a label.
    std::string text = header(1, 14) + number(u0) + " " + number(u1) + "\n" + number(r) + "\n" + line(centre);
    for (const Xyz& row : rows) text += line(row);
    return text + line(translation);
}

std::string line_record(double u0, double u1, const Xyz& a, const Xyz& b) {
    return header(1, 27) + number(u0) + " " + number(u1) + "\n" + line(a) + line(b);
}

std::string nurbs_record(const std::vector<Xyz>& points, const std::vector<double>& weights, int degree, int rational,
                         double u0, double u1, const std::vector<double>& knots) {
    std::string text = header(static_cast<int>(points.size()), 9);
    // Points beyond the end of the weights get weight 1: four points with two weights end in two
    // lines of weight 1.
    for (std::size_t i = 0; i < points.size(); ++i)
        text += number(points[i][0]) + " " + number(points[i][1]) + " " + number(points[i][2]) + " " +
                number(i < weights.size() ? weights[i] : 1.0) + "\n";
    text += std::to_string(degree) + "\n" + std::to_string(rational) + "\n" + number(u0) + " " + number(u1) + "\n";
    // The knot count is written even for an empty list, as "0", directly followed by "end".
    text += "knots\n" + std::to_string(knots.size()) + "\n";
    for (double t : knots) text += number(t) + "\n";
    return text + "end\n";
}

// The header is written out here because its first two fields are constants and there are no
// points to count.
std::string scale_record(double f) { return "1 1 100 0.0\n" + number(f) + "\n"; }

}  // namespace testkit
