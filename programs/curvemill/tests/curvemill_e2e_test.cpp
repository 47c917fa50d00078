// The curve machining program run as a process: each run's files checked against what they must be.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "testkit/curvefile.h"
#include "testkit/curverun.h"
#include "testkit/parfile.h"
#include "testkit/partbase.h"
#include "testkit/recstream.h"
#include "testkit/testkit.h"
#include "zonefiles/journal.h"

namespace {

namespace fs = std::filesystem;
using testkit::CurveRecord;
using testkit::Xyz;

constexpr int kCut = -1003, kApproach = -1002, kRapid = -1001;

// The parameters of a type-712 toolpath 7: tool radius 5, safe base 10, approach 2, final join 0.5.
testkit::ParFile curve_par(int type) {
    testkit::ParFile par;
    par.value(2, 7).value(3, 0).value(4, 5).value(10, 0).value(17, 0).value(18, 10).value(20, 2);
    par.value(28, static_cast<float>(type)).value(37, 0.5f).value(38, 0).value(40, 0).value(50, 0);
    return par;
}

struct CurveZone {
    testkit::TempDir dir;
    explicit CurveZone(const testkit::ParFile& par) { testkit::lay_out_curve_run(dir.str(), par); }
    std::string tmp(const std::string& name) const { return dir.file("tmp/" + name); }
    std::string zone(const std::string& name) const { return dir.file("zone/" + name); }
    void curves(const std::string& text) const { testkit::write_file(zone("outil7.cur"), text); }
    testkit::ProgramResult run() const {
        auto r = testkit::run_curvemill_in(dir.str());
        EXPECT_EQ(r.exit_code, 0) << r.output;
        return r;
    }
    // A run that must end normally: no run marker left.
    void run_ok() const {
        auto r = run();
        ASSERT_FALSE(fs::exists(tmp("erreur.tmp"))) << r.output;
    }
    std::vector<float> numbers(const std::string& path) const {
        std::istringstream s(testkit::read_file(path));
        std::vector<float> v;
        for (float x; s >> x;) v.push_back(x);
        return v;
    }
    // Value i of the parameter file the run left.
    float par_value(int i) const {
        std::istringstream s(testkit::read_file(tmp("outil.par")));
        std::string line;
        for (int n = 1; std::getline(s, line); ++n)
            if (n == i) return std::stof(line);
        return NAN;
    }
};

bool same(const CurveRecord& r, float x, float y, float z, int code) {
    return std::fabs(r.x - x) < 5e-4f && std::fabs(r.y - y) < 5e-4f && std::fabs(r.z - z) < 5e-4f && r.code == code;
}

std::string show(const std::vector<CurveRecord>& rs) {
    std::ostringstream s;
    for (const auto& r : rs) s << r.x << " " << r.y << " " << r.z << " " << r.code << "\n";
    return s.str();
}

// One polyline worked by hand: every record of the result, the journal, the box, the clearance and
// the move codes the run leaves for the chain.
TEST(CurvemillRun, APolylineGivesTheResultWorkedByHand) {
    CurveZone z(curve_par(712).value(120, 42.5f));
    z.curves(testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}, Xyz{10, 10, 0}}));
    z.run_ok();

    const std::string res = testkit::read_file(z.zone("outil7.res"));
    EXPECT_EQ(res.substr(0, res.find_first_of("\r\n")), "      5.00         0         0     0");
    const auto rs = testkit::read_curve_records(z.zone("outil7.res"), 1);
    const float expected[][4] = {{0, 0, 15, kRapid},  {0, 0, 2, kRapid},   {0, 0, 0, kApproach}, {0, 0, 0, kCut},
                                 {10, 0, 0, kCut},    {10, 10, 0, kCut},   {10, 10, 15, kRapid}};
    ASSERT_EQ(rs.size(), std::size(expected)) << show(rs);
    for (std::size_t i = 0; i < rs.size(); ++i)
        EXPECT_TRUE(same(rs[i], expected[i][0], expected[i][1], expected[i][2], static_cast<int>(expected[i][3])))
            << i << "\n" << show(rs);
    EXPECT_FALSE(fs::exists(z.zone("outil7.res.tmp")));

    const std::string journal = testkit::read_file(z.tmp("journal"));
    EXPECT_NE(journal.find("Curve machining: first point of each contour"), std::string::npos) << journal;
    EXPECT_NE(journal.find("\n      0.00      0.00"), std::string::npos) << journal;
    EXPECT_EQ(z.numbers(z.tmp("cur.lim")), (std::vector<float>{0, 10, 0, 10}));
    EXPECT_EQ(z.numbers(z.zone("outil7.zma")), (std::vector<float>{5}));
    EXPECT_FLOAT_EQ(z.par_value(23), -1003);
    EXPECT_FLOAT_EQ(z.par_value(24), -1002);
    EXPECT_FLOAT_EQ(z.par_value(25), -1001);
    EXPECT_FLOAT_EQ(z.par_value(120), 42.5f);  // the lines this program does not use stay
    EXPECT_FALSE(fs::exists(z.tmp("iso4.tmp")));
    EXPECT_FALSE(fs::exists(z.tmp("iso1.dat")));
    EXPECT_FALSE(fs::exists(z.tmp("appro.tmp")));

    journal_set_dir(z.dir.file("zone").c_str());
    char text[81] = {};
    int rec = 0;
    journal_get(7, rec, 41, text, 80);
    EXPECT_EQ(std::stof(text), 5.0f) << text;
    tvk::journal_reset();
    journal_reset_dir();
}

// The cut records of a result file, contour by contour (a rapid move ends a contour).
std::vector<std::vector<CurveRecord>> cut_contours(const std::vector<CurveRecord>& rs) {
    std::vector<std::vector<CurveRecord>> out;
    bool open = false;
    for (const auto& r : rs) {
        if (r.code != kCut) {
            open = false;
            continue;
        }
        if (!open) out.emplace_back();
        open = true;
        out.back().push_back(r);
    }
    return out;
}

// A view file with identity frames whose view rectangle is the box.
std::string view_file(float xmin, float xmax, float ymin, float ymax) {
    std::string s = "  0\n";
    for (int m = 0; m < 2; ++m)
        s += "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    s += std::to_string(xmin) + " " + std::to_string(xmax) + "\n" + std::to_string(ymin) + " " + std::to_string(ymax) +
         "\n-100 100\n";
    return s;
}

// An arc and a rational quarter circle: every cut point on its curve, consecutive points within
// the sagitta of the tolerance (the result file rounds to 0.001).
TEST(CurvemillRun, ArcsAndNurbsAreSampledWithinTheTolerance) {
    struct Case {
        const char* what;
        std::string curve;
        float cx, cy, radius;
    };
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {"arc", testkit::arc_record(0.0, 3.1415927, 5.0, {20, 0, 0}), 20, 0, 5},
        {"nurbs", testkit::nurbs_record({Xyz{10, 0, 0}, Xyz{10, 10, 0}, Xyz{0, 10, 0}}, {1, h, 1}, 2, 1, 0, 1, {0, 0, 0, 1, 1, 1}),
         0, 0, 10},
    };
    for (const Case& c : cases) {
        CurveZone z(curve_par(712));
        z.curves(c.curve);
        z.run_ok();
        const auto contours = cut_contours(testkit::read_curve_records(z.zone("outil7.res"), 1));
        ASSERT_EQ(contours.size(), 1u) << c.what;
        const auto& pts = contours[0];
        ASSERT_GT(pts.size(), 10u) << c.what;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            EXPECT_NEAR(std::hypot(pts[i].x - c.cx, pts[i].y - c.cy), c.radius, 1e-3) << c.what << " " << i;
            if (i == 0) continue;
            const double chord = std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
            const double sagitta = c.radius - std::sqrt(c.radius * c.radius - chord * chord / 4);
            EXPECT_LE(sagitta, 0.0015) << c.what << " " << i;
        }
    }
}

// Pieces written in the wrong order, one reversed: the contours start along the nearest-neighbour
// chain from the leftmost, each where the chain comes to it.
TEST(CurvemillRun, ContoursFollowTheNearestNeighbourChainFromTheLeftmost) {
    CurveZone z(curve_par(712));
    z.curves(testkit::points_record(22, {Xyz{30, 0, 0}, Xyz{35, 0, 0}}) +
             testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{5, 0, 0}}) +
             testkit::points_record(22, {Xyz{25, 0, 0}, Xyz{20, 0, 0}}) +
             testkit::points_record(22, {Xyz{10, 0, 0}, Xyz{15, 0, 0}}));
    z.run_ok();
    std::string journal = testkit::read_file(z.tmp("journal"));
    std::erase(journal, '\r');
    EXPECT_NE(journal.find("\n      0.00      0.00\n     10.00      0.00\n     20.00      0.00\n     30.00      0.00"),
              std::string::npos)
        << journal;
    EXPECT_EQ(cut_contours(testkit::read_curve_records(z.zone("outil7.res"), 1)).size(), 4u);
}

// Type 710 keeps what lies inside the view rectangle: every cut point inside it (with its 0.2
// margin) or a crossing on its boundary.
TEST(CurvemillRun, TheClippedTypeKeepsThePointsInsideTheLimit) {
    CurveZone z(curve_par(710));
    testkit::write_file(z.zone("outil7.mul"), view_file(0, 10, 0, 10));
    z.curves(testkit::points_record(22, {Xyz{-5, 5, 0}, Xyz{5, 5, 0}, Xyz{15, 5, 0}, Xyz{15, 8, 0}, Xyz{5, 8, 0}}));
    z.run_ok();
    const auto contours = cut_contours(testkit::read_curve_records(z.zone("outil7.res"), 1));
    ASSERT_EQ(contours.size(), 2u);
    for (const auto& c : contours)
        for (const auto& p : c) {
            EXPECT_GE(p.x, -0.2f - 0.002f);
            EXPECT_LE(p.x, 10.2f + 0.002f);
        }
    // The last piece holding the smallest x comes first: the re-entering piece, without a crossing.
    ASSERT_EQ(contours[0].size(), 1u);
    EXPECT_TRUE(same(contours[0][0], 5, 8, 0, kCut));
    ASSERT_EQ(contours[1].size(), 2u);
    EXPECT_TRUE(same(contours[1][0], 5, 5, 0, kCut));
    EXPECT_TRUE(same(contours[1][1], 10.2f, 5, 0, kCut));  // leaving: the crossing on the limit
}

// Types 720 and above: the joined pieces stay in iso1.dat and their points, divided to the chord,
// go in groups that share their boundary points.
TEST(CurvemillRun, PointGroupsShareTheirBoundaryPointsWithinTheChord) {
    // Tool radius 5, step height 0.01: chord about 0.632, groups of at most 15.
    CurveZone z(curve_par(720).value(9, 0.01f));
    z.curves(testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}, Xyz{10, 10, 0}}));
    z.run_ok();
    EXPECT_FALSE(fs::exists(z.zone("outil7.res")));
    EXPECT_FALSE(fs::exists(z.tmp("piece.dat")));
    EXPECT_FALSE(fs::exists(z.tmp("essai.tmp")));
    const auto iso1 = testkit::read_curve_records(z.tmp("iso1.dat"));
    std::vector<CurveRecord> cut;
    for (const auto& r : iso1)
        if (r.x < 90000) cut.push_back(r);
    ASSERT_EQ(cut.size(), 3u);
    auto stream = testkit::read_point_stream(z.tmp("essai.dat"));
    ASSERT_TRUE(stream);
    std::vector<std::vector<testkit::XYZ>> groups;
    bool open = false;
    for (const auto& p : *stream) {
        if (p.x >= 99988) {
            open = false;
            continue;
        }
        if (!open) groups.emplace_back();
        open = true;
        groups.back().push_back(p);
    }
    ASSERT_GT(groups.size(), 2u);
    const float chord = 2 * 5 * std::sqrt(1 - 0.998f * 0.998f);
    std::size_t points = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_LE(groups[g].size(), 16u) << g;
        points += groups[g].size();
        for (std::size_t i = 0; i < groups[g].size(); ++i) {
            const auto& p = groups[g][i];
            EXPECT_TRUE((std::fabs(p.y) < 1e-3f && p.x > -1e-3f && p.x < 10.001f) ||
                        (std::fabs(p.x - 10) < 1e-3f && p.y > -1e-3f && p.y < 10.001f))
                << p.x << " " << p.y;
            if (i > 0) {
                EXPECT_LE(std::hypot(p.x - groups[g][i - 1].x, p.y - groups[g][i - 1].y), chord + 1e-3f);
            }
        }
        if (g + 1 < groups.size()) {
            EXPECT_EQ(groups[g].back().x, groups[g + 1].front().x) << g;
            EXPECT_EQ(groups[g].back().y, groups[g + 1].front().y) << g;
        }
    }
    EXPECT_GT(points, 20u / chord);
}

// The curves of the part base when there is no curve file: the display points of the active curve
// entities, each entity its own contour.
TEST(CurvemillRun, ThePartBaseGivesTheCurvesWithoutACurveFile) {
    CurveZone z(curve_par(712));
    testkit::PartBase base;
    auto& a = base.add(2);
    a.visu = {{0, 0, 0}, {5, 0, 0}};
    auto& b = base.add(2);
    b.visu = {{20, 0, 0}, {25, 0, 0}};
    auto& surface = base.add(1);
    surface.visu = {{50, 50, 0}, {60, 50, 0}};
    auto& inactive = base.add(2);
    inactive.state = 2;
    inactive.visu = {{70, 0, 0}, {75, 0, 0}};
    base.write(z.dir.file("zone"));
    z.run_ok();
    const auto contours = cut_contours(testkit::read_curve_records(z.zone("outil7.res"), 1));
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_EQ(contours[0].front().x, 0);
    EXPECT_EQ(contours[0].back().x, 5);
    EXPECT_EQ(contours[1].front().x, 20);
}

// n polylines of m points that no reduction thins.
std::string zigzags(int n, int m) {
    std::string text;
    for (int k = 0; k < n; ++k) {
        std::vector<Xyz> pts;
        for (int i = 0; i < m; ++i) pts.push_back({0.1 * i, static_cast<double>(i % 2), 10.0 * k});
        text += testkit::points_record(22, pts);
    }
    return text;
}

// Stops of the run: the message in the error report, the run marker left, nothing written.
TEST(CurvemillRun, BadInputStopsTheRunWithItsMessage) {
    struct Case {
        const char* what;
        testkit::ParFile par;
        std::string curves;
        const char* message;
    } cases[] = {
        {"value 1 is 0", curve_par(712).value(1, 0), testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{1, 0, 0}}),
         "rdata(1)=0 in curvemill"},
        {"no curve", curve_par(712), testkit::scale_record(1.0), "No database in curvemill"},
        {"nothing inside the limit", curve_par(710), testkit::points_record(22, {Xyz{5, 5, 0}, Xyz{6, 5, 0}}),
         "No curve inside the limit in curvemill"},
        {"zero tool", curve_par(720).value(4, 0), testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{1, 0, 0}}),
         "Tool radius 0"},
        {"more than 50000 curve points", curve_par(712), zigzags(4, 15000), "Too many curve points in curvemill"},
        // The curve reader shows the line it stopped on on the console, and the report names the file.
        {"bad curve line", curve_par(712), "2 1 22 0.0\n0 0 0\n1 x 0\n", "line=[1 x 0]"},
        {"bad curve line named", curve_par(712), "2 1 22 0.0\n0 0 0\n1 x 0\n", "outil7.cur, line 3: cannot be read"},
        {"a coordinate beyond the part's", curve_par(712), "2 1 22 0.0\n0 0 0\n1e20 0 0\n", "outil7.cur, line 3"},
        {"tool radius -1", curve_par(712).value(4, -1), testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{1, 0, 0}}),
         "outil.par, line 4: the tool radius -1 is below 0"},
        {"type 1e13", curve_par(712).value(28, 1e13f), testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{1, 0, 0}}),
         "outil.par, line 28: value 28 1e+13 is out of range"},
    };
    for (const Case& c : cases) {
        CurveZone z(c.par);
        z.curves(c.curves);
        const auto r = z.run();
        EXPECT_TRUE(fs::exists(z.tmp("erreur.tmp"))) << c.what;
        const std::string report = fs::exists(z.tmp("tvkerror.prg")) ? testkit::read_file(z.tmp("tvkerror.prg")) : "";
        EXPECT_NE((report + r.output).find(c.message), std::string::npos) << c.what << ": " << r.output;
        EXPECT_FALSE(fs::exists(z.zone("outil7.res"))) << c.what;
    }
}

// Insertion reads only what this run joined; types 740 to 749 leave the pieces for later; type 730
// keeps the segment ends and records value 27 = 3.
TEST(CurvemillRun, InsertionByType) {
    {
        CurveZone z(curve_par(700));
        testkit::write_file(z.tmp("piece.dat"), "  1.0 1.0 1.0 0\n");
        z.curves(testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{1, 0, 0}}));
        z.run_ok();
        EXPECT_EQ(testkit::read_file(z.tmp("piece.dat")), "  1.0 1.0 1.0 0\n");
        EXPECT_FALSE(fs::exists(z.tmp("iso1.dat")));
        EXPECT_FALSE(fs::exists(z.tmp("essai.dat")));
    }
    {
        CurveZone z(curve_par(745));
        z.curves(testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}}));
        z.run_ok();
        EXPECT_TRUE(fs::exists(z.tmp("piece.dat")));
        EXPECT_FALSE(fs::exists(z.tmp("essai.dat")));
    }
    {
        CurveZone z(curve_par(730).value(9, 0.01f));
        testkit::write_file(z.zone("outil7.mul"), view_file(-50, 50, -50, 50));
        z.curves(testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}, Xyz{10, 10, 0}}));
        z.run_ok();
        auto stream = testkit::read_point_stream(z.tmp("essai.dat"));
        ASSERT_TRUE(stream);
        std::vector<testkit::XYZ> pts;
        for (const auto& p : *stream)
            if (p.x < 99988) pts.push_back(p);
        ASSERT_EQ(pts.size(), 3u);
        EXPECT_FLOAT_EQ(z.par_value(27), 3.0f);
    }
}

// The approach rule raises the curves and marks the run; the top rule lifts the top to value 38; the
// clearance is the tool plus the top.
TEST(CurvemillRun, TheApproachAndTopRules) {
    struct Case {
        float v38, v17, v50;
        bool approach;    // curves raised by |v38| and $TMP/appro.tmp written
        float clearance;  // tool radius 5 plus the top
    } cases[] = {
        {-5, 0, 0, true, 10},     // the approach rule
        {-5, 9999, 0, false, 5},  // value 17 above 9990: no approach; the top stays above value 38
        {-5, 9999, 4, true, 10},  // value 50 = 4 forces it
        {3, 0, 1, false, 8},      // value 50 = 1: value 38 is a floor of the top
        {3, 0, 0, false, 5},
    };
    for (const Case& c : cases) {
        CurveZone z(curve_par(712).value(38, c.v38).value(17, c.v17).value(50, c.v50));
        z.curves(testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}}));
        z.run_ok();
        const std::string what = std::to_string(c.v38) + " " + std::to_string(c.v17) + " " + std::to_string(c.v50);
        EXPECT_EQ(fs::exists(z.tmp("appro.tmp")), c.approach) << what;
        if (c.approach) {
            EXPECT_EQ(z.numbers(z.tmp("appro.tmp")), (std::vector<float>{1})) << what;
        }
        EXPECT_EQ(z.numbers(z.zone("outil7.zma")), (std::vector<float>{c.clearance})) << what;
        const auto contours = cut_contours(testkit::read_curve_records(z.zone("outil7.res"), 1));
        ASSERT_EQ(contours.size(), 1u) << what;
        EXPECT_FLOAT_EQ(contours[0][0].z, c.approach ? 5.0f : 0.0f) << what;
        EXPECT_FLOAT_EQ(testkit::read_curve_records(z.zone("outil7.res"), 1)[0].z, c.clearance + 10) << what;
    }
}

// Drill points moved into the calculation frame, written with value 36 as z and the side's direction.
TEST(CurvemillRun, DrillPointsGoToThePointFile) {
    for (float side : {1.0f, 2.0f}) {
        CurveZone z(curve_par(712).value(34, side).value(36, -7));
        z.curves(testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}}));
        testkit::write_file(z.zone("outil7.per"), "1 2 3\r\n4.5 5 6\r\n");
        z.run_ok();
        const std::vector<float> expected{1000, side == 2.0f ? -1.0f : 1.0f, 0, 1, 2, -7, 4.5f, 5, -7};
        EXPECT_EQ(z.numbers(z.tmp("outil.poi")), expected) << side;
    }
    // A line that does not read is a stop naming it, not a silently shorter list.
    CurveZone z(curve_par(712));
    z.curves(testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}}));
    testkit::write_file(z.zone("outil7.per"), "1 2 3\n4 five 6\n7 8 9\n");
    z.run();
    EXPECT_NE(testkit::read_file(z.tmp("tvkerror.prg")).find("at line 2"), std::string::npos);
}

// Value 37 is the final joining distance of the types below 720: pieces 0.8 apart are one contour
// with 1, two with 0.5; copies of a curve are machined once.
TEST(CurvemillRun, TheFinalPassJoinsWithinValue37AndCopiesGo) {
    const std::string two = testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}}) +
                            testkit::points_record(22, {Xyz{10.8, 0, 0}, Xyz{20, 0, 0}});
    for (float v37 : {0.5f, 1.0f}) {
        CurveZone z(curve_par(712).value(37, v37));
        z.curves(two);
        z.run_ok();
        EXPECT_EQ(cut_contours(testkit::read_curve_records(z.zone("outil7.res"), 1)).size(), v37 == 1.0f ? 1u : 2u) << v37;
    }
    CurveZone z(curve_par(712));
    z.curves(testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}, Xyz{10, 10, 0}}) +
             testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}, Xyz{10, 10, 0}}) +
             testkit::points_record(22, {Xyz{50, 0, 0}, Xyz{60, 0, 0}}));
    z.run_ok();
    EXPECT_EQ(cut_contours(testkit::read_curve_records(z.zone("outil7.res"), 1)).size(), 2u);
}

// A limit file of fewer than three points leaves nothing inside: the run stops rather than write an
// empty toolpath with an absurd clearance.
TEST(CurvemillRun, ALimitFileOfTwoPointsLeavesNothing) {
    CurveZone z(curve_par(710).value(40, 1));
    z.curves(testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}}));
    testkit::write_point_stream(z.zone("outil7.bin"), {{-50, -50, 0}, {50, 50, 0}});
    z.run();
    EXPECT_NE(testkit::read_file(z.tmp("tvkerror.prg")).find("No curve inside the limit"), std::string::npos);
    EXPECT_FALSE(fs::exists(z.zone("outil7.res")));
    // The same limit closed round the curve keeps it.
    CurveZone inside(curve_par(710).value(40, 1));
    inside.curves(testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}}));
    testkit::write_point_stream(inside.zone("outil7.bin"), {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}});
    inside.run_ok();
    EXPECT_EQ(cut_contours(testkit::read_curve_records(inside.zone("outil7.res"), 1)).size(), 1u);
    // An empty limit file is no limit: the run stops naming it, and the file stays as it was.
    CurveZone empty(curve_par(712).value(40, 1));
    empty.curves(testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}}));
    testkit::write_file(empty.zone("outil7.bin"), "");
    const auto r = empty.run();
    EXPECT_NE(testkit::read_file(empty.tmp("tvkerror.prg")).find("outil7.bin, record 1"), std::string::npos) << r.output;
    EXPECT_EQ(testkit::read_file(empty.zone("outil7.bin")), "");
    EXPECT_FALSE(fs::exists(empty.zone("outil7.res")));
}

// The example curve toolpath of the demo: a polyline, a half circle and a quarter circle, each a
// contour of its own.
TEST(CurvemillRun, TheExampleToolpathRuns) {
    testkit::TempDir dir;
    fs::copy(fs::path(testkit::source_dir()) / "examples/curvemill", dir.path(), fs::copy_options::recursive);
    fs::copy(fs::path(testkit::source_dir()) / "install", dir.path() / "install", fs::copy_options::recursive);
    const auto r = testkit::run_curvemill_in(dir.str());
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_FALSE(fs::exists(dir.file("tmp/erreur.tmp"))) << r.output;
    EXPECT_EQ(cut_contours(testkit::read_curve_records(dir.file("zone/outil7.res"), 1)).size(), 3u);
}

// A sub-toolpath's number is read whole: the clearance of toolpath 5 is not its sub-toolpath's.
TEST(CurvemillRun, TheSafeHeightOfASubToolpathIsItsOwn) {
    CurveZone z(curve_par(712).value(2, 10005));
    testkit::write_file(z.zone("outil5.1.cur"), testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}}));
    testkit::write_file(z.zone("outil5.zma"), " 99.0\n");
    z.run_ok();
    const auto rs = testkit::read_curve_records(z.zone("outil5.1.res"), 1);
    ASSERT_FALSE(rs.empty());
    EXPECT_FLOAT_EQ(rs[0].z, 15.0f);
    EXPECT_EQ(testkit::read_file(z.zone("outil5.zma")), " 99.0\n");
}

}  // namespace
