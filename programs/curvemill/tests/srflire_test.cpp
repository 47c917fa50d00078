// The entity reader: free-form lines, polyline reduction, NURBS knots, store entities and the limits
// of the buffers.

#include "programs/curvemill/srflire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "programs/curvemill/tests/fixture.h"
#include "testkit/curvefile.h"

namespace curvemill {
namespace {

using testkit::Xyz;

// Feeds small text files to the record readers and checks the points, knots and store cells that
// result. Each read on a unit goes on where the last one stopped, so the records of one text must
// be read in the order they stand. Point and NURBS readers fill plain containers, while
// EntityReader builds linked blocks in a Store and puts Bezier curves into a CurveBuffer. Refused
// input ends in a program stop, whose text is compared.
std::vector<Xyz> collinear(int n) {
    std::vector<Xyz> pts;
    for (int i = 0; i < n; ++i) pts.push_back({static_cast<double>(i), 0.0, 0.0});
    return pts;
}

// The body of a record: the data lines without the header.
std::string body(const std::string& record) { return record.substr(record.find('\n') + 1); }

// The header is cut off, so the point count goes in as an argument; the result is the number of
// points kept. Even a straight run keeps every twentieth point, and the last point always stays,
// which leaves a shorter span from 80 to 99.
TEST(Polylines, ReductionKeepsSpansOfTwentyAndCorners) {
    {
        TextUnit file(body(testkit::points_record(2, collinear(100))));
        std::vector<Point> pts;
        EXPECT_EQ(litype2(file.unit(), 100, pts), 6);
        std::vector<float> xs;
        for (const Point& p : pts) xs.push_back(p.x);
        EXPECT_EQ(xs, (std::vector<float>{0, 20, 40, 60, 80, 99}));  // points 1, 21, 41, 61, 81, 100
    }
    {
        // Only the corner at (2, 0) survives between the ends; (1, 0) and (2, 1) lie inside
        // straight spans, so five points become three.
        TextUnit file("0 0 7\n1 0 7\n2 0 7\n2 1 7\n2 2 7\n");
        std::vector<Point> pts;
        EXPECT_EQ(litp22(file.unit(), 5, pts), 3);
        EXPECT_EQ(pts, (std::vector<Point>{{0, 0, 7}, {2, 0, 7}, {2, 2, 7}}));
    }
    {
        TextUnit file("0 0\n5 5\n");
        std::vector<Point> pts;
        EXPECT_EQ(litype2(file.unit(), 2, pts), 2);
    }
}

TEST(Polylines, TooManyPointsStop) {
    testkit::ConsoleCapture console;
    TextUnit file("0 0\n");
    std::vector<Point> pts;
    EXPECT_EQ(stop_text(console, [&] { litype2(file.unit(), 15001, pts); }),
              " Software error in subroutine litype2 15001 : > 15000\nfile \"" + file.path() + "\" line=[0 0]\n " +
                  file.path() + ", line 1: cannot be read\n");
}

TEST(LineReads, FreeFormAcrossLinesAndFailures) {
    testkit::ConsoleCapture console;
    TextUnit file("1.5, 2\n3 rest of line\n4\nx y\n");
    float v[3];
    lirels(file.unit(), std::span<float>(v, 3));
    EXPECT_EQ(v[0], 1.5f);
    EXPECT_EQ(v[2], 3.0f);
    int i = 0;
    liints(file.unit(), std::span<int>(&i, 1));
    EXPECT_EQ(i, 4);
    // The file and the line go to the stop's report too.
    EXPECT_EQ(stop_text(console, [&] { liints(file.unit(), std::span<int>(&i, 1)); }),
              " line=[x y]\n " + file.path() + ", line 4: cannot be read\n Fatal error in liints : \n erreur de lecture de 1 "
              "entiers\n Program terminated.\n");
    // A real that is not finite is no value.
    TextUnit big("1e39\n", 8);
    // 1e39 is a well-formed number but lies above the largest float, about 3.4e38.
    EXPECT_EQ(stop_text(console, [&] { lirels(big.unit(), std::span<float>(v, 1)); }),
              " line=[1e39]\n " + big.path() + ", line 1: cannot be read\n Fatal error in lirels : \n erreur de lecture de 1 "
              "reels\n Program terminated.\n");
}

// The first flag is the sampler's and keeps the knots from being stretched; the second stands for
// the option file, which would turn clamping off.
NurbsRules curvemill_rules() { return {true, false, false}; }

// Without given knots the reader makes n + degree + 1 of them, with degree + 1 equal ones at each
// end. Four points of degree 3 need 8, which leaves none inside; six points of degree 2 over 0 to
// 4 need 9, with 1, 2 and 3 inside.
TEST(Nurbs, GeneratedKnotsAreClampedUniform) {
    TextUnit file(body(testkit::nurbs_record({{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}}, {}, 3, 0, 0, 2, {})));
    Nurbs c;
    litp09(file.unit(), 4, c, curvemill_rules());
    EXPECT_EQ(c.knots, (std::vector<float>{0, 0, 0, 0, 2, 2, 2, 2}));
    EXPECT_EQ(c.w, (std::vector<float>{1, 1, 1, 1}));
    TextUnit more(body(testkit::nurbs_record(
                      {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, {4, 0, 0}, {5, 1, 0}}, {}, 2, 0, 0, 4, {})),
                  8);
    litp09(more.unit(), 6, c, curvemill_rules());
    EXPECT_EQ(c.knots, (std::vector<float>{0, 0, 0, 1, 2, 3, 4, 4, 4}));
}

TEST(Nurbs, KnotRules) {
    const std::vector<Xyz> pts{{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}};
    struct Case {
        std::vector<double> knots;
        NurbsRules rules;
        double u1;
        std::vector<float> expected;
        float expected_u1;
    };
    // With 4 points of degree 3, clamping gives the first four knots the value of the fourth and
    // the last four that of the fifth. The first case therefore ends as 3 and 4, while u1 stays 7.
    const std::vector<Case> cases = {
        // End clamping of given knots; a knot below its predecessor is raised.
        {{0, 1, 2, 3, 4, 3.5, 6, 7}, curvemill_rules(), 7, {3, 3, 3, 3, 4, 4, 4, 4}, 7},
        // "-3, -2, -1, 0" marks knots that stay unclamped; u1 is lowered to the last knot.
        {{-3, -2, -1, 0, 1, 2, 3, 4}, curvemill_rules(), 9, {-3, -2, -1, 0, 1, 2, 3, 4}, 4},
        // With the option file nothing is clamped.
        {{0, 1, 2, 3, 4, 5, 6, 7}, {true, true, false}, 7, {0, 1, 2, 3, 4, 5, 6, 7}, 7},
        // Stretched by 10 without the sampler's flag (a range below 100).
        {{0, 0, 0, 0, 5, 5, 5, 5}, {false, false, false}, 50, {0, 0, 0, 0, 50, 50, 50, 50}, 50},
    };
    for (const Case& c : cases) {
        TextUnit file(body(testkit::nurbs_record(pts, {}, 3, 0, 0, c.u1, c.knots)));
        Nurbs n;
        litp09(file.unit(), 4, n, c.rules);
        EXPECT_EQ(n.knots, c.expected);
        EXPECT_EQ(n.u1, c.expected_u1);
    }
}

TEST(Nurbs, LimitsAreRefused) {
    testkit::ConsoleCapture console;
    const std::vector<Xyz> pts{{0, 0, 0}, {1, 1, 0}};
    struct Case {
        std::string text;
        int n;
        std::string message;
    };
    // Degree 2 needs at least 3 points, and 2 points of degree 1 need 2 + 1 + 1 = 4 knots. The
    // last text is empty, so its count has to be refused before a line is read, or the stop would
    // report a failed read instead.
    const std::vector<Case> cases = {
        {body(testkit::nurbs_record(pts, {}, 30, 0, 0, 1, {})), 2, " Count 30 out of range 0 to 29\n"},
        {body(testkit::nurbs_record(pts, {}, 2, 0, 0, 1, {})), 2, " NURBS of 2 points with degree 2\n"},
        {body(testkit::nurbs_record(pts, {}, 1, 0, 0, 1, {0, 0, 1})), 2, " Count 3 out of range 4 to 10000\n"},
        {"", 10001, " Count 10001 out of range 1 to 10000\n"},
    };
    for (const Case& c : cases) {
        TextUnit file(c.text);
        Nurbs n;
        EXPECT_NE(stop_text(console, [&] { litp09(file.unit(), c.n, n, curvemill_rules()); }).find(c.message),
                  std::string::npos)
            << c.message;
    }
    TextUnit file("");
    CurveBuffer b;
    EXPECT_NE(stop_text(console, [&] { litpcp(file.unit(), 22, b); }).find(" Count 22 out of range 1 to 21\n"),
              std::string::npos);
}

TEST(Entities, ArcsLinesAndComposites) {
    Store s;
    CurveBuffer b;
    EntityReader reader(s, b);
    const std::string text = "2 1 15 0.0\n" + testkit::arc_record(0, 1.5, 2, {0, 0, 0}) +
                             testkit::arc_record(0, 3, 1, {5, 0, 0}, {Xyz{1, 0, 0}, Xyz{0, 1, 0}, Xyz{0, 0, 1}}, {0, 0, 10}) +
                             testkit::line_record(0, 1, {0, 0, 0}, {4, 0, 0});
    TextUnit file(text);
    const int c = reader.licrba(file.unit());
    EXPECT_EQ(s.type_at(c), kComposite);
    // From cell 4 on, each component has three cells: its block's offset from the composite, its
    // type and the parameter where it ends. The ends add up, 1.5 and then 1.5 + 3 = 4.5, and the
    // last is also the composite's upper end in cell 2.
    EXPECT_EQ(s.cell(c + 3), 2.0f);
    EXPECT_EQ(s.cell(c + 6), 1.5f);
    EXPECT_EQ(s.cell(c + 9), 4.5f);
    EXPECT_EQ(s.cell(c + 2), 4.5f);
    EXPECT_EQ(s.cell(c + 5), static_cast<float>(kArc));
    // The second arc with its placement: at angle 0 it is (6, 0, 10).
    const int arc2 = c + static_cast<int>(s.cell(c + 7));
    const Point p = eval_arc(s, arc2, 0.0f);
    EXPECT_FLOAT_EQ(p.x, 6.0f);
    EXPECT_FLOAT_EQ(p.z, 10.0f);
    // The line after the composite is a store line.
    const int line = reader.licrba(file.unit());
    EXPECT_EQ(s.type_at(line), kLine);
    // Releasing the composite must also free both arcs and the placement, or the free count would
    // stay short of an empty store's.
    s.release_entity(c);
    s.release_entity(line);
    EXPECT_EQ(s.free_cells(), kStoreFree);
    int n, m, type;
    float value;
    EXPECT_EQ(reader.litete(file.unit(), n, m, type, value), 1);
}

TEST(Entities, RefusedShapes) {
    testkit::ConsoleCapture console;
    const std::string bez = testkit::points_record(6, {{0, 0, 0}, {1, 0, 0}});
    struct Case {
        std::string text;
        std::string message;
    };
    // There is one curve buffer, so a composite cannot hold two Beziers. The fourth text ends
    // before the radius and fails as a read; the fifth has a radius, but a negative one, which the
    // arc reader refuses.
    const std::vector<Case> cases = {
        {"2 1 15 0.0\n" + bez + bez, " Composite curve @1 holds two buffer curves\n"},
        {"1 1 15 0.0\n1 1 15 0.0\n" + bez, " Composite curve @1 in a composite curve @1\n"},
        {"1 1 3 0.0\n", " Type de courbe 3 inconnu\n"},
        {"1 1 14 0.0\n0 1\n", "line 2: cannot be read\n Fatal error in lirels : \n erreur de lecture de 1 reels\n"},
        {"1 1 14 0.0\n0 1\n-5.0\n", "line 3: cannot be read\n Fatal error in licorb : \n Arc radius not above 0\n"},
    };
    for (const Case& c : cases) {
        // A new store for each case makes addresses start at 1 again, as the expected texts
        // require.
        Store s;
        CurveBuffer b;
        EntityReader reader(s, b);
        TextUnit file(c.text);
        EXPECT_NE(stop_text(console, [&] { reader.licrba(file.unit()); }).find(c.message), std::string::npos)
            << c.message << console.text();
    }
    Store s;
    CurveBuffer b;
    EntityReader reader(s, b);
    TextUnit file("");
    // The end of the file is fatal here, whereas litete reports it by returning 1.
    EXPECT_EQ(stop_text(console, [&] { reader.licrba(file.unit()); }),
              " line=[]\n " + file.path() + ", line 0: cannot be read\n Fatal error in licrba : \n Unexpected EOF unit 7\n "
              "Program terminated.\n");
}

TEST(Entities, SurfacesAreReadAndEvaluated) {
    Store s;
    CurveBuffer b;
    EntityReader reader(s, b);
    // A cylinder of radius 3 about the axis through (1, 1, 0) along z, its profile a line.
    TextUnit file("0.5 0.25\n1 1 0\n0 0 2\n9 1 0\n" + testkit::line_record(0, 1, {4, 1, 0}, {4, 1, 10}) + "7\n8\n0 1\n" +
                  testkit::points_record(6, {{0, 0, 0}, {0, 4, 0}}) + "0 1\n" +
                  testkit::line_record(0, 1, {2, 0, 0}, {2, 4, 0}));
    const int rev = reader.lisrfa(file.unit(), kRevolution, 42.0f);
    EXPECT_EQ(surface_tag(s, rev), 42.0f);
    EXPECT_EQ(s.cell(rev + 39), static_cast<float>(kLine));
    // The revolution cache lives outside the store, so it is cleared before the first evaluation
    // and again at the end to keep tests independent.
    reset_revolution_cache();
    // The profile at 0.5 is (4, 1, 5), 3 away from the axis, and a quarter turn takes it to (1, 4,
    // 5). The axis direction has length 2 in the file, which must not scale the result.
    const Point p = evsurf(s, b, rev, 0.5f, std::numbers::pi_v<float> / 2, true, true);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 4.0f, 1e-5f);
    EXPECT_NEAR(p.z, 5.0f, 1e-5f);
    const int ruled = reader.lisrfa(file.unit(), kRuled, 0.0f);
    EXPECT_EQ(s.cell(ruled + 8), 7.0f);
    // A negative value is the type of a buffered curve; a curve in the store has its block's
    // offset here instead.
    EXPECT_EQ(s.cell(ruled + 6), -6.0f);  // the buffered Bezier
    const Point q = evsurf(s, b, ruled, 0.5f, 0.5f, true, true);
    EXPECT_FLOAT_EQ(q.x, 1.0f);
    EXPECT_FLOAT_EQ(q.y, 2.0f);
    s.release_entity(rev);
    s.release_entity(ruled);
    EXPECT_EQ(s.free_cells(), kStoreFree);
    reset_revolution_cache();
}

TEST(CurveFileHeader, Li15NormalisesAndStopsOnABadHeader) {
    // Counts of 0 come back as 1, and type 1 with m = 2 comes back as type 2. Blank lines are
    // passed over, also at the end.
    TextUnit file("0 0 1 2.5\n3 2 1 0\n\n4 1 1 0\n  \n");
    int n, m, type;
    float value;
    EXPECT_EQ(li15(file.unit(), n, m, type, value), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(li15(file.unit(), n, m, type, value), 0);
    EXPECT_EQ(type, 2);  // type 1 with m other than 1
    EXPECT_EQ(li15(file.unit(), n, m, type, value), 0);  // after a blank line
    EXPECT_EQ(n, 4);
    EXPECT_EQ(li15(file.unit(), n, m, type, value), 1);  // blank lines before the end
    testkit::CalcZone zone;
    TextUnit bad("4 1 x 0\n");
    EXPECT_THROW(li15(bad.unit(), n, m, type, value), tvk::ProgramStop);
    EXPECT_NE(zone.console.text().find("   Software error in subroutine li15 "), std::string::npos);
    EXPECT_NE(testkit::read_file(zone.tmp_file("tvkerror.prg")).find("Software error in subroutine li15"), std::string::npos);
    // A header cut short by the end of the file is no end.
    TextUnit cut("4 1\n");
    EXPECT_THROW(li15(cut.unit(), n, m, type, value), tvk::ProgramStop);
}

TEST(CommentLines, AreSkipped) {
    // The first line without a # must stay unread, or liints would miss it. Reaching the end of
    // the file while skipping is no error.
    TextUnit file("# one\n# two\n5 6\n#after\n");
    skip_comment_lines(file.unit());
    int v[2];
    liints(file.unit(), std::span<int>(v, 2));
    EXPECT_EQ(v[1], 6);
    skip_comment_lines(file.unit());
    EXPECT_EQ(file.rest(), "");
}

}  // namespace
}  // namespace curvemill
