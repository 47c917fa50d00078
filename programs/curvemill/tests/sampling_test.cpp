// Curve sampling and curve files: spans, pending points and separators; samples on the analytic
// curve with chords within the tolerance; scale records, joins and the list's maximum.

#include "programs/curvemill/trtcrv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "programs/curvemill/tests/fixture.h"
#include "testkit/curvefile.h"
#include "testkit/install.h"

namespace curvemill {
namespace {

using testkit::Xyz;

const Point kEnd{kCurveEnd, kCurveEnd, kCurveEnd};

std::string body(const std::string& record) { return record.substr(record.find('\n') + 1); }

// A sampler over a store of its own, and the points of one curve.
struct Sampling {
    Store store;
    CurveSampler sampler{store};
    std::vector<Point> run(const std::string& data, int n, int type) {
        TextUnit file(data);
        sampler.points().clear();
        sampler.crbech(file.unit(), n, type);
        return sampler.points();
    }
};

// Distance in the plane of a point from the chord ab.
double chord_distance(double px, double py, const Point& a, const Point& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l = std::hypot(dx, dy);
    return std::fabs((px - a.x) * dy - (py - a.y) * dx) / l;
}

TEST(Sampler, PolylineSpansShareTheirPoints) {
    Sampling s;
    EXPECT_EQ(s.run("0 0 0\n10 0 0\n", 2, 22), (std::vector<Point>{{0, 0, 0}, {10, 0, 0}, kEnd}));
    EXPECT_EQ(s.run("0 0 0\n10 0 0\n10 10 0\n", 3, 22),
              (std::vector<Point>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, kEnd}));
    // A segment of 0.001 after the first gives nothing; the point held back stays.
    EXPECT_EQ(s.run("0 0\n10 0\n10 0.001\n", 3, 2), (std::vector<Point>{{0, 0, 0}, {10, 0, 0}, kEnd}));
    // One point: the separator alone.
    EXPECT_EQ(s.run("3 4 5\n", 1, 22), (std::vector<Point>{kEnd}));
}

TEST(Sampler, ArcsLieOnTheCircleWithinTheTolerance) {
    // Ranges within the 500 points of a span.
    for (const auto& [r, end] : {std::pair{0.5, 2.9}, {5.0, 2.9}, {50.0, 2.9}, {500.0, 0.5}}) {
        Sampling s;
        s.sampler.tolerance = 0.001f;
        const std::vector<Point> pts = s.run(body(testkit::arc_record(0.2, end, r, {3, -2, 1})), 1, kArc);
        ASSERT_GE(pts.size(), 3u);
        EXPECT_EQ(pts.back(), kEnd);
        EXPECT_EQ(s.store.free_cells(), kStoreFree) << "the arc and its placement are released";
        for (std::size_t i = 0; i + 1 < pts.size(); ++i)
            EXPECT_NEAR(std::hypot(pts[i].x - 3.0, pts[i].y + 2.0), r, r * 2e-6) << r;
        for (std::size_t i = 0; i + 2 < pts.size(); ++i) {
            const double half = std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y) / 2;
            EXPECT_LE(r - std::sqrt(r * r - half * half), 0.001 * 1.02) << r << " chord " << i;
        }
        // Both ends of the range are samples.
        EXPECT_NEAR(pts.front().x, 3 + r * std::cos(0.2), r * 2e-6);
        EXPECT_NEAR(pts[pts.size() - 2].y, -2 + r * std::sin(end), r * 2e-6);
    }
    Sampling empty;
    EXPECT_TRUE(empty.run(body(testkit::arc_record(0, 0, 5, {0, 0, 0})), 1, kArc).empty());
    EXPECT_EQ(empty.store.free_cells(), kStoreFree);
}

TEST(Sampler, BezierSamplesLieOnTheParabola) {
    Sampling s;
    s.sampler.tolerance = 0.001f;
    // (0, 0), (1, 2), (2, 0), scaled by 5: y = 2x - x^2 / 5.
    s.sampler.scale = 5.0f;
    const std::vector<Point> pts = s.run("0 0 0\n1 2 0\n2 0 0\n", 3, 6);
    ASSERT_GE(pts.size(), 10u);
    EXPECT_EQ(pts.back(), kEnd);
    double worst = 0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        EXPECT_NEAR(pts[i].y, 2 * pts[i].x - pts[i].x * pts[i].x / 5, 1e-4) << i;
        if (i + 2 < pts.size()) {
            const double xm = (pts[i].x + pts[i + 1].x) / 2.0;
            worst = std::max(worst, chord_distance(xm, 2 * xm - xm * xm / 5, pts[i], pts[i + 1]));
        }
    }
    EXPECT_LE(worst, 0.001 * 1.02);
    EXPECT_FLOAT_EQ(pts[pts.size() - 2].x, 10.0f);
    // Power form over a range: x = u, y = u^2.
    Sampling p;
    const std::vector<Point> power = p.run("1 3\n0 0 0\n1 0 0\n0 1 0\n", 3, 5);
    EXPECT_FLOAT_EQ(power.front().x, 1.0f);
    EXPECT_FLOAT_EQ(power[power.size() - 2].y, 9.0f);
}

TEST(Sampler, NurbsSpansOnTheCircleWithoutRepeatedPoints) {
    Sampling s;
    s.sampler.tolerance = 0.001f;
    // A half circle of radius 10 as two rational quadratic spans.
    const double w = std::sqrt(0.5);
    const std::string record = testkit::nurbs_record({{10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {-10, 10, 0}, {-10, 0, 0}},
                                                     {1, w, 1, w, 1}, 2, 1, 0, 2, {0, 0, 0, 1, 1, 2, 2, 2});
    const std::vector<Point> pts = s.run(body(record), 5, 9);
    ASSERT_GE(pts.size(), 10u);
    EXPECT_EQ(pts.back(), kEnd);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        EXPECT_NEAR(std::hypot(pts[i].x, pts[i].y), 10.0, 2e-5) << i;
        if (i + 2 < pts.size()) {
            EXPECT_FALSE(pts[i] == pts[i + 1]) << "repeated at " << i;
            const double half = distance3(pts[i], pts[i + 1]) / 2;
            // Even steps of a rational curve's parameter are uneven along the circle: the count that
            // the trial gives holds the tolerance to within a few percent.
            EXPECT_LE(10 - std::sqrt(100 - half * half), 0.001 * 1.1) << i;
        }
    }
    EXPECT_NEAR(pts.front().x, 10.0f, 1e-5f);
    EXPECT_NEAR(pts[pts.size() - 2].x, -10.0f, 1e-4f);
}

TEST(Sampler, TooManyPointsStopTheRun) {
    testkit::CalcZone zone;
    Sampling s;
    s.sampler.tolerance = 0.0001f;
    std::vector<Xyz> zigzag;
    for (int i = 0; i < 2000; ++i) zigzag.push_back({10.0 * i, i % 2 ? 10.0 : -10.0, 0});
    const std::string data = body(testkit::nurbs_record(zigzag, {}, 2, 0, 0, 1, {}));
    EXPECT_NE(stop_text(zone.console, [&] { s.run(data, 2000, 9); }).find("Table dimcour overflow, index=30001 > max=30000"),
              std::string::npos);
    EXPECT_NE(testkit::read_file(zone.tmp_file("tvkerror.prg")).find("Too many sampled points"), std::string::npos);
    EXPECT_EQ(stop_text(zone.console, [&] { s.run("0 0 0\n", 1, 3); }),
              " Fatal error in calpoc : \n type de courbe 3 inconnu\n Program terminated.\n");
}

// A curve file in the work zone, read by trtcrv.
struct CurveRun {
    testkit::CalcZone zone;
    testkit::ScopedEnv cfg{"CFGPATH", (zone.home() + "/config").c_str()};  // where nurbsopt.dat is looked for
    Store store;
    CurveSampler sampler{store};
    std::vector<Point> points;
    int run(const std::string& text, float zone_scale = 1.0f, int maximum = 50000) {
        testkit::write_file(zone.zone_file("outil3.cur"), text);
        return trtcrv(sampler, zone_scale, "  " + zone.zone_file("outil3.cur"), maximum, points, 0.001f);
    }
};

TEST(CurveFiles, ScaleRecordsAndZoneScale) {
    CurveRun c;
    const std::string line = testkit::points_record(6, {{0, 0, 0}, {1, 1, 0}});
    EXPECT_EQ(c.run(testkit::scale_record(2) + line), kCurvesRead);
    EXPECT_EQ(c.points, (std::vector<Point>{{0, 0, 0}, {2, 2, 0}, kEnd}));
    // The zone scale is taken out again: the net factor is the last record's f.
    EXPECT_EQ(c.run(line + testkit::scale_record(3) + line, 2.0f), kCurvesRead);
    EXPECT_EQ(c.points, (std::vector<Point>{{0, 0, 0}, {1, 1, 0}, kEnd, {0, 0, 0}, {3, 3, 0}, kEnd}));
    // A type-2 record is a control-point curve of three values a line.
    EXPECT_EQ(c.run("2 1 2 0\n0 0 5\n4 0 5\n"), kCurvesRead);
    EXPECT_EQ(c.points, (std::vector<Point>{{0, 0, 5}, {4, 0, 5}, kEnd}));
    // A scale of 0 is no scale.
    EXPECT_THROW(c.run(testkit::scale_record(0) + line), tvk::ProgramStop);
}

TEST(CurveFiles, TouchingCurvesJoin) {
    CurveRun c;
    const std::vector<Xyz> first{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}, {20, 20, 0}};
    const std::vector<Xyz> second{{20, 20, 0}, {30, 20, 0}, {30, 30, 0}, {40, 30, 0}};
    std::vector<Xyz> apart = second;
    for (Xyz& p : apart) p[0] += 0.002;
    EXPECT_EQ(c.run(testkit::points_record(22, first) + testkit::points_record(22, second)), kCurvesRead);
    std::vector<Point> joined;
    for (const auto& p : first) joined.push_back({float(p[0]), float(p[1]), float(p[2])});
    for (std::size_t i = 1; i < second.size(); ++i) joined.push_back({float(second[i][0]), float(second[i][1]), 0});
    joined.push_back(kEnd);
    EXPECT_EQ(c.points, joined);
    EXPECT_EQ(c.run(testkit::points_record(22, first) + testkit::points_record(22, apart)), kCurvesRead);
    EXPECT_EQ(c.points.size(), first.size() + apart.size() + 2);
}

TEST(CurveFiles, EmptyMissingAndFull) {
    CurveRun c;
    EXPECT_EQ(c.run(""), kCurvesRead);
    EXPECT_TRUE(c.points.empty());
    EXPECT_EQ(trtcrv(c.sampler, 1.0f, c.zone.zone_file("outil9.cur"), 100, c.points, 0.001f), kCurvesNoFile);
    EXPECT_TRUE(c.points.empty());
    // Curves of two points each; the list stops below its maximum, joined so far.
    std::string many;
    for (int i = 0; i < 20; ++i) many += testkit::points_record(6, {{10.0 * i, 0, 0}, {10.0 * i + 5, 1, 0}});
    EXPECT_EQ(c.run(many), kCurvesRead);
    const std::vector<Point> all = c.points;
    EXPECT_EQ(all.size(), 60u);
    EXPECT_EQ(c.run(many, 1.0f, 40), kCurvesTooMany);
    EXPECT_LE(c.points.size(), 20u);
    EXPECT_EQ(c.points, std::vector<Point>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.points.size())));
}

TEST(CurveFiles, JoinRuleOfCmprpt) {
    std::vector<Point> pts{{0, 0, 0}, {1, 0, 0}, kEnd, {1.0005f, 0, 0}, {2, 0, 0}, kEnd, {2.5f, 0, 0}, {3, 0, 0}, kEnd};
    cmprpt(pts);
    EXPECT_EQ(pts, (std::vector<Point>{{0, 0, 0}, {1.0005f, 0, 0}, {2, 0, 0}, kEnd, {2.5f, 0, 0}, {3, 0, 0}, kEnd}));
}

TEST(CurveFiles, TheNurbsOptionIsLookedUpOncePerRun) {
    testkit::TempDir cfg;
    testkit::ScopedEnv path("CFGPATH", cfg.str().c_str());
    Store store;
    CurveSampler sampler(store);
    linurb(sampler);
    EXPECT_FALSE(sampler.never_clamp);
    cfg.write("nurbsopt.dat", "");
    linurb(sampler);
    EXPECT_FALSE(sampler.never_clamp);
    sampler.reset();
    linurb(sampler);
    EXPECT_TRUE(sampler.never_clamp);
}

}  // namespace
}  // namespace curvemill
