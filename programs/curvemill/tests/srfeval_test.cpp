// Evaluation of store and buffer curves, surfaces, frames and the sampler's estimates, against
// closed forms.

#include "programs/curvemill/srfeval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "programs/curvemill/tests/fixture.h"

namespace curvemill {
namespace {

void expect_near(const Point& p, const Point& q, float tol = 1e-5f) {
    EXPECT_NEAR(p.x, q.x, tol);
    EXPECT_NEAR(p.y, q.y, tol);
    EXPECT_NEAR(p.z, q.z, tol);
}

int arc_block(Store& s, float r, Point c, float u0, float u1, int placement_translation_z = 0) {
    const int a = s.allocate_type(kArc);
    s.cell(a + 1) = u0;
    s.cell(a + 2) = u1;
    s.cell(a + 3) = r;
    s.cell(a + 4) = c.x;
    s.cell(a + 5) = c.y;
    s.cell(a + 6) = c.z;
    if (placement_translation_z != 0) {
        const int p = s.allocate_type(kPlacement);
        for (int i = 1; i <= 3; ++i) s.cell(p + i + 3 * (i - 1)) = 1.0f;
        s.cell(p + 12) = static_cast<float>(placement_translation_z);
        s.cell(a + 7) = static_cast<float>(p - a);
    }
    return a;
}

int line_block(Store& s, Point a, Point b) {
    const int l = s.allocate_type(kLine);
    s.cell(l + 2) = 1;
    const float v[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
    for (int i = 0; i < 6; ++i) s.cell(l + 3 + i) = v[i];
    return l;
}

TEST(StoreCurves, LineArcAndPlacement) {
    Store s;
    CurveBuffer b;
    const int line = line_block(s, {0, 0, 0}, {10, 0, 0});
    expect_near(evcrb(s, b, line, 0.25f), {2.5f, 0, 0});
    const int arc = arc_block(s, 5, {1, 1, 0}, 0, 3);
    expect_near(evcrb(s, b, arc, std::numbers::pi_v<float> / 2), {1, 6, 0});
    const int placed = arc_block(s, 5, {1, 1, 0}, 0, 3, 10);
    expect_near(evcrb(s, b, placed, std::numbers::pi_v<float> / 2), {1, 6, 10});
}

TEST(StoreCurves, CompositeFindsItsComponent) {
    testkit::ConsoleCapture console;
    Store s;
    CurveBuffer b;
    const int c = s.allocate(composite_cells(2));
    s.cell(c) = kComposite;
    s.cell(c + 3) = 2;
    const int l1 = line_block(s, {0, 0, 0}, {1, 0, 0});
    const int l2 = line_block(s, {1, 0, 0}, {1, 4, 0});
    s.cell(c + 4) = static_cast<float>(l1 - c);
    s.cell(c + 5) = kLine;
    s.cell(c + 6) = 1;
    s.cell(c + 7) = static_cast<float>(l2 - c);
    s.cell(c + 8) = kLine;
    s.cell(c + 9) = 3;
    expect_near(evcrb(s, b, c, 2.0f), {1, 2, 0});       // t = 0.5 on the second
    expect_near(evcrb(s, b, c, 0.5f), {0.5f, 0, 0});
    expect_near(evcrb(s, b, c, 3.0001f), {1, 4.0002f, 0}, 1e-3f);  // within 0.0002 of the end
    EXPECT_EQ(stop_text(console, [&] { evcrb(s, b, c, 3.5f); }),
              " Fatal error in evccmp : \n Component curve not found,u*100=350\n Program terminated.\n");
    // An arc component runs over its own angles.
    Store t;
    const int c2 = t.allocate(composite_cells(1));
    t.cell(c2) = kComposite;
    t.cell(c2 + 3) = 1;
    const int arc = arc_block(t, 2, {0, 0, 0}, 1.0f, 2.5f);
    t.cell(c2 + 4) = static_cast<float>(arc - c2);
    t.cell(c2 + 5) = kArc;
    t.cell(c2 + 6) = 1.5f;
    expect_near(evcrb(t, b, c2, 0.5f), {2 * std::cos(1.5f), 2 * std::sin(1.5f), 0});
}

TEST(BufferCurves, BezierPowerFormAndTheirBases) {
    CurveBuffer b;
    b.control = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
    expect_near(crbxyz(b, 6, 0.5f), {1, 1, 0});
    expect_near(crbxyz(b, 1, 0.0f), {0, 0, 0});
    expect_near(crbxyz(b, 2, 1.0f), {2, 0, 0});
    b.control = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    expect_near(crbxyz(b, 4, 2.0f), {17, 0, 0});
    expect_near(crbxyz(b, 5, 0.0f), {1, 0, 0});
    // Bernstein values of degree 20 sum to 1 and match the binomial form.
    std::array<double, 21> v{};
    bernstein(0.3, 21, v);
    double sum = 0;
    for (double x : v) sum += x;
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_NEAR(v[5], 15504.0 * std::pow(0.3, 5) * std::pow(0.7, 15), 1e-12);
    // Tensor products: the bilinear patch of four corners, in both forms.
    std::vector<std::array<double, 3>> grid(kMaxControlPoints * 2);
    grid[0] = {0, 0, 0};
    grid[1] = {2, 0, 0};
    grid[kMaxControlPoints] = {0, 2, 1};
    grid[kMaxControlPoints + 1] = {2, 2, 3};
    const double v_basis[] = {0.75, 0.25};  // v = 0.25
    expect_near(bezier_point(grid, 2, 2, 0.5, v_basis), {1, 0.5f, 0.5f});
    // Power form: P = C00 + C01 u + C10 v + C11 u v with C = (0), (2, 0, 0), (0, 2, 1), (0, 0, 2).
    grid[1] = {2, 0, 0};
    grid[kMaxControlPoints + 1] = {0, 0, 2};
    expect_near(power_point(grid, 2, 2, 0.5, 0.25), {1, 0.5f, 0.5f});
    testkit::ConsoleCapture console;
    EXPECT_EQ(stop_text(console, [&] { crbxyz(b, 3, 0.0f); }),
              " Fatal error in srfeval crbxyz : \n unknown type 3\n Program terminated.\n");
}

Nurbs quarter_circle() {
    Nurbs c;
    c.x = {1, 1, 0};
    c.y = {0, 1, 1};
    c.z = {0, 0, 0};
    c.w = {1, std::sqrt(0.5f), 1};
    c.knots = {0, 0, 0, 1, 1, 1};
    c.n = 3;
    c.degree = 2;
    c.rational = 1;
    return c;
}

TEST(BufferCurves, NurbsOnTheCircleAndAtItsLastKnot) {
    const Nurbs c = quarter_circle();
    for (int k = 0; k <= 20; ++k) {
        const Point p = nurbs_eval(c, static_cast<float>(k) / 20);
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.0f, 1e-6f) << k;
    }
    // The last knot is evaluated just below it, on the last span.
    float u = 1.0f;
    const NurbsBasis basis = nurbs_basis(c, u);
    EXPECT_LT(u, 1.0f);
    EXPECT_EQ(basis.span, 2);
    expect_near(nurbs_point(c, basis), {0, 1, 0});
    // A non-rational cubic Bezier as a NURBS: the Bernstein closed form.
    Nurbs cubic;
    cubic.x = {0, 1, 2, 3};
    cubic.y = {0, 3, -3, 0};
    cubic.z = {0, 0, 0, 0};
    cubic.w = {1, 1, 1, 1};
    cubic.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    cubic.n = 4;
    cubic.degree = 3;
    const float t = 0.3f;
    const Point p = nurbs_eval(cubic, t);
    const float y = 3 * 3 * t * (1 - t) * (1 - t) - 3 * 3 * t * t * (1 - t);
    expect_near(p, {3 * t, y, 0});
}

TEST(BufferCurves, TheSpanSearchFindsThePlainWalksSpan) {
    // Knot vectors with repeated knots, clamped or not, and parameters on, between and beyond them.
    for (int seed = 1; seed <= 40; ++seed) {
        Nurbs c;
        c.degree = seed % 4;
        c.n = c.degree + 1 + seed % 7;
        float t = -1.0f;
        unsigned r = static_cast<unsigned>(seed) * 2654435761u;
        for (int i = 0; i < c.n + c.degree + 1; ++i) {
            r = r * 1103515245u + 12345u;
            if ((r >> 16) % 3 != 0) t += static_cast<float>((r >> 8) % 5) * 0.5f;
            c.knots.push_back(t);
        }
        for (float u = -2.0f; u <= t + 1.0f; u += 0.25f) EXPECT_EQ(nurbs_span(c, u), nurbs_span_plain(c, u)) << seed << " " << u;
    }
}

TEST(BufferCurves, CoincidentKnotsAndZeroWeightsGiveNoNaN) {
    Nurbs c = quarter_circle();
    c.knots = {1, 1, 1, 1, 1, 1};
    for (float u : {0.0f, 1.0f, 2.0f}) {
        const Point p = nurbs_eval(c, u);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << u;
    }
    c = quarter_circle();
    c.w = {0, 0, 0};
    const Point p = nurbs_eval(c, 0.5f);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(Estimates, Radius3AndChordDeviation) {
    EXPECT_FLOAT_EQ(radius3({0, 0, 0}, {1, 1, 0}, {2, 0, 0}), 1.0f);
    EXPECT_FLOAT_EQ(radius3({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), 999999.0f);
    EXPECT_FLOAT_EQ(radius3({0, 0, 0}, {1, 0, 0}, {0.001f, 0, 0}), 999999.0f);  // h below 0.002
    // Three points of a circle of radius 7.
    const float a = 0.4f;
    EXPECT_NEAR(radius3({7, 0, 0}, {7 * std::cos(a), 7 * std::sin(a), 0}, {7 * std::cos(2 * a), 7 * std::sin(2 * a), 0}),
                7.0f, 1e-3f);
    EXPECT_FLOAT_EQ(chord_deviation({5, 3, 0}, {0, 0, 0}, {10, 0, 0}), 3.0f);
    EXPECT_FLOAT_EQ(chord_deviation({11, 3, 0}, {0, 0, 0}, {10, 0, 0}), 1000.0f);  // beyond the chord
    // A chord of squared length 0.0001 or less is measured from its first point.
    EXPECT_FLOAT_EQ(chord_deviation({0, 4, 0}, {0, 1, 0}, {0.01f, 1, 0}), 3.0f);
}

TEST(Estimates, StepEstimate) {
    // A straight span of length 10 with n = 4: step 20, count 2.
    std::vector<Point> straight;
    for (int k = 0; k <= 4; ++k) straight.push_back({2.5f * static_cast<float>(k), 0, 0});
    StepEstimate e = step_estimate(straight, 0.001f);
    EXPECT_EQ(e.count, 2);
    EXPECT_FLOAT_EQ(e.length, 10.0f);
    // A half circle of radius 10: chords whose sagitta is the tolerance.
    std::vector<Point> half;
    for (int k = 0; k <= 10; ++k) {
        const double t = std::numbers::pi * k / 10;
        half.push_back({static_cast<float>(10 * std::cos(t)), static_cast<float>(10 * std::sin(t)), 0});
    }
    e = step_estimate(half, 0.001f);
    const double chord = 2 * std::sqrt(0.001 * (2 * 10 - 0.001));
    EXPECT_GE(e.count, static_cast<int>(e.length / chord) + 2);
    // The step of a large radius: no cancellation in single precision.
    EXPECT_NEAR(step_for_radius(9000, 0.00025), 2 * std::sqrt(0.00025 * (18000 - 0.00025)), 1e-9);
    EXPECT_GT(step_for_radius(20000, 0.00025), 2.9);  // clamped to 9000, not 0
    EXPECT_DOUBLE_EQ(step_for_radius(0.3, 5.0), 0.6);  // a tolerance beyond the radius
    // A closing loop whose count is 2 gives 0.01 as its length.
    const std::vector<Point> loop{{0, 0, 0}, {5, 0, 0}, {0.001f, 0, 0}, {5, 0, 0}};
    EXPECT_FLOAT_EQ(step_estimate(loop, 0.001f).length, 0.01f);
}

TEST(Frames, RevolutionFramesAreOrthonormalAndTakeRToTheLocalXAxis) {
    Transform inverse{}, direct{};
    const Point o{1, 2, 3}, d{0, 0.6f, 0.8f}, r{4, 5, 9};
    revolution_frames(o, d, r, inverse, direct);
    const Point local = apply_transform(inverse, r);
    EXPECT_GT(local.x, 0.0f);
    EXPECT_NEAR(local.y, 0.0f, 1e-5f);
    EXPECT_NEAR(local.z, 0.0f, 1e-5f);
    expect_near(apply_transform(direct, local), r, 1e-5f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float dot = 0;
            for (int k = 0; k < 3; ++k) dot += direct[static_cast<std::size_t>(3 * i + k)] * direct[static_cast<std::size_t>(3 * j + k)];
            EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-6f);
        }
    // crtmax: a quarter turn about the vertical axis through (1, 0, 0).
    const Transform m = crtmax({1, 0, 0}, {0, 0, 1}, std::numbers::pi_v<float> / 2);
    expect_near(apply_transform(m, {2, 0, 5}), {1, 1, 5}, 1e-5f);
    expect_near(apply_transform(crtmax({1, 0, 0}, {0, 0, -1}, std::numbers::pi_v<float> / 2), {2, 0, 5}), {1, -1, 5}, 1e-5f);
    // A tilted axis keeps its own points and turns the others about it.
    const Point axis{0, 0.6f, 0.8f};
    const Transform tilt = crtmax({1, 1, 1}, axis, 1.0f);
    expect_near(apply_transform(tilt, {1, 1.6f, 1.8f}), {1, 1.6f, 1.8f}, 1e-5f);
    const Point turned = apply_transform(tilt, {2, 1, 1});  // (1, 0, 0) from the axis point
    expect_near(turned, {1 + std::cos(1.0f), 1 + 0.8f * std::sin(1.0f), 1 - 0.6f * std::sin(1.0f)}, 1e-5f);
}

TEST(Surfaces, RuledAndRevolution) {
    Store s;
    CurveBuffer b;
    b.control = {{0, 0, 5}, {4, 0, 5}};  // the buffered curve of type 6
    const int ruled = s.allocate_type(kRuled);
    const int line = line_block(s, {0, 0, 0}, {4, 0, 0});
    s.cell(ruled + 2) = 0;
    s.cell(ruled + 3) = 1;
    s.cell(ruled + 4) = 0;
    s.cell(ruled + 5) = 1;
    s.cell(ruled + 6) = static_cast<float>(line - ruled);
    s.cell(ruled + 7) = -6;
    expect_near(evsurf(s, b, ruled, 0.5f, 0.25f, true, true), {2, 0, 1.25f});
    // A cylinder of radius 2 about the z axis: the profile is a vertical line at x = 2.
    const int rev = s.allocate_type(kRevolution);
    const int profile = line_block(s, {2, 0, 0}, {2, 0, 10});
    Transform inverse{}, direct{};
    revolution_frames({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, inverse, direct);
    for (int i = 0; i < 12; ++i) {
        s.cell(rev + 15 + i) = inverse[static_cast<std::size_t>(i)];
        s.cell(rev + 27 + i) = direct[static_cast<std::size_t>(i)];
    }
    s.cell(rev + 39) = kLine;
    s.cell(rev + 40) = static_cast<float>(profile - rev);
    reset_revolution_cache();
    expect_near(evsurf(s, b, rev, 0.5f, std::numbers::pi_v<float> / 2, false, false), {0, 2, 5}, 1e-5f);
    reset_revolution_cache();
}

TEST(Polylines, SimplifyKeepsCornersAndChainJoinsPieces) {
    std::vector<Point> pts;
    for (int k = 0; k <= 10; ++k) pts.push_back({static_cast<float>(k), 0, 0});
    for (int k = 1; k <= 5; ++k) pts.push_back({10, static_cast<float>(k), 0});
    simplify_polyline(pts, 0.001f);
    EXPECT_EQ(pts, (std::vector<Point>{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}}));
    // Two pieces, the second reversed: one chain, closed where it meets its start.
    std::vector<Point> pieces{{0, 0, 0}, {1, 0, 0}, calc::kNoPoint, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    chain_pieces(pieces, 0.01f);
    EXPECT_EQ(pieces, (std::vector<Point>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, calc::kNoPoint}));
}

}  // namespace
}  // namespace curvemill

namespace curvemill {
namespace {

TEST(Periphery, CirclesNormalsPlanesAndInterpolation) {
    const float a = 0.5f;
    EXPECT_NEAR(circle_radius_xy({5, 0, 0}, {5 * std::cos(a), 5 * std::sin(a), 0}, {5 * std::cos(2 * a), 5 * std::sin(2 * a), 0}),
                5.0f, 1e-3f);
    EXPECT_EQ(circle_radius_xy({0, 0, 0}, {0.01f, 0, 0}, {1, 1, 0}), 9999900.0f);  // points too close
    EXPECT_EQ(circle_radius_xy({0, 0, 0}, {0.005f, 1, 0}, {1, 1, 0}), 9999999.0f);  // x barely moves
    Point n;
    EXPECT_EQ(normal3({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, n), 1);
    expect_near(n, {0, 0, 1});
    EXPECT_EQ(normal3({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, n), -1);
    expect_near(n, {0, 0, 1});
    EXPECT_EQ(normal3({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, n), 0);
    EXPECT_EQ(triangle_normal({0, 0, 0}, {1, 0, 0}, {0, 0.01f, 0}, n), 0);  // an edge below 0.02
    EXPECT_EQ(triangle_normal_up({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, n), 0);  // a vertical face
    int flag = 1;
    const Plane p = plane_through_checked({0, 0, 1}, {0, 0, 3}, flag);
    EXPECT_EQ(flag, 1);
    expect_near(p.normal, {0, 0, 1});
    EXPECT_FLOAT_EQ(p.constant, -1.0f);
    plane_through_checked({0, 0, 1}, {0, 0, 1.005f}, flag);
    EXPECT_EQ(flag, 0);
    float y = 0;
    EXPECT_TRUE(interpolate_at(2, 10, 0, 0, 0.5f, y, 1e-6f));
    EXPECT_FLOAT_EQ(y, 2.5f);
    EXPECT_FALSE(interpolate_at(0, 0, 2, 10, 3, y, 1e-6f));
    EXPECT_FLOAT_EQ(axis_distance({3, 4, 7}, {0, 0, 1}, {0, 0, 0}), 5.0f);
}

TEST(Periphery, CountEstimateScalesTheSpan) {
    std::vector<Point> pts{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    float length = 10.0f;
    EXPECT_EQ(count_estimate(pts, length, 0.001f), 1);  // straight: a step of 20000
    EXPECT_FLOAT_EQ(length, 5.0f);
    EXPECT_FLOAT_EQ(pts[2].x, 10.0f);
    float short_length = 1.0f;
    EXPECT_EQ(count_estimate(pts, short_length, 0.001f), 0);
}

TEST(Periphery, OffsetSurfaceOfAPlane) {
    CurrentSurface s;
    s.offset = 2.0f;
    s.usteps = s.vsteps = 10;
    const BasePoint plane = [](float u, float v) { return Point{u, v, 0}; };
    expect_near(eval_offset_surface(s, plane, 0.5f, 0.5f), {0.5f, 0.5f, 2});
    expect_near(eval_offset_surface(s, plane, 1.0f, 1.0f), {1, 1, 2});  // stepped back at the far edge
    s.offset = 0.001f;
    expect_near(eval_offset_surface(s, plane, 0.5f, 0.5f), {0.5f, 0.5f, 0});
    s.u0 = s.v0 = 0.5f;
    expect_near(evsoff(s, plane), {0, 0, 1});
    // A base of one point has no normal: the two texts, and no offset.
    testkit::ConsoleCapture console;
    const BasePoint point = [](float, float) { return Point{1, 2, 3}; };
    expect_near(evsoff(s, point), {0, 0, 0});
    EXPECT_EQ(console.lines().at(0), "Software error offset surface tvkgen51");
}

TEST(Periphery, TransformsComposeAndPrint) {
    const Transform shift{1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3};
    const Transform turn{0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0};  // a quarter turn about z
    expect_near(apply_transform(compose_transforms(shift, turn), {1, 0, 0}), {-2, 2, 3});
    testkit::ConsoleCapture console;
    print_transform("T", shift);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"T:", "  1.000000  0.000000  0.000000", "  0.000000  1.000000  0.000000",
                                                         "  0.000000  0.000000  1.000000", "  1.000000  2.000000  3.000000"}));
}

}  // namespace
}  // namespace curvemill
