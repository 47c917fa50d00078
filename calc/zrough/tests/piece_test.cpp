#include "calc/zrough/piece.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/unitio.h"
#include "testkit/calcrun.h"
#include "testkit/recstream.h"
#include "testkit/roughgen.h"
#include "testkit/testkit.h"

namespace {

using testkit::XYZ;
using zrough::PieceStatus;

constexpr float E = 99999.0f;

// A temporary directory of the run, with an empty level section unless a test writes one.
class PieceFiles : public ::testing::Test {
protected:
    testkit::CalcZone zone;
    zrough::RunSettings rules;
    std::vector<zrough::Point> section;
    std::vector<zrough::Point> refs{{99999.0f, 99999.0f, 0.0f}};
    zrough::PieceData data;

    void SetUp() override {
        rules.pocket_mode = true;
        rules.small_size = 4.0f;
        rules.radius_gap = 4.0f;
        rules.ring_step = 4.0f;
        rules.reach = 5.5f;
    }
    PieceStatus read(const std::vector<XYZ>& recs, int level = 1, int piece = 1) {
        testkit::write_point_stream(zone.tmp_file(testkit::gen_piece_name(level, piece)), recs);
        return zrough::read_piece(level, piece, rules, section, refs, data);
    }
    std::string stop_of(const std::vector<XYZ>& recs) {
        zone.console.clear();
        try {
            read(recs);
        } catch (const tvk::ProgramStop&) {
            // The message goes to the console and the error report, then the stop.
            const auto lines = zone.console.lines();
            return lines.empty() ? "" : lines.front().substr(1);
        }
        return "no stop";
    }
};

// A closed square of side a at (x, y), as contour records with its end record.
void square(std::vector<XYZ>& recs, float x, float y, float a, float end_z = E) {
    for (XYZ p : {XYZ{x, y, 0}, XYZ{x + a, y, 0}, XYZ{x + a, y + a, 0}, XYZ{x, y + a, 0}, XYZ{x, y, 0}}) recs.push_back(p);
    recs.push_back({E, E, end_z});
}

TEST(WorkFileNames, NumbersWithoutPaddingAndOutOfRangeRefused) {
    EXPECT_EQ(*zrough::level_file_name(7), "$TMP/niv7.tmp");
    EXPECT_EQ(*zrough::level_file_name(42), "$TMP/niv42.tmp");
    EXPECT_EQ(*zrough::level_file_name(999), "$TMP/niv999.tmp");
    EXPECT_EQ(*zrough::zone_file_name(123), "$TMP/zone123.tmp");
    EXPECT_EQ(*zrough::piece_file_name(3, 12), "$TMP/pm3.12");
    EXPECT_EQ(*zrough::piece_file_name(104, 7), "$TMP/pm104.7");
    EXPECT_FALSE(zrough::level_file_name(0));
    EXPECT_FALSE(zrough::level_file_name(1000));
    EXPECT_FALSE(zrough::zone_file_name(-1));
    EXPECT_FALSE(zrough::piece_file_name(1, 100));
    EXPECT_FALSE(zrough::piece_file_name(1000, 1));
}

TEST_F(PieceFiles, EndRecordsDuplicatesAndClosedContours) {
    std::vector<XYZ> recs;
    square(recs, 0, 0, 50);                       // contour 1: e - s = 4, closed
    recs.push_back({E, E, E});                    // a second end record: no empty contour
    for (XYZ p : {XYZ{0, 0, 0}, XYZ{10, 0, 0}, XYZ{10, 0, 0}, XYZ{10, 10, 0}, XYZ{0, 0, 0}}) recs.push_back(p);
    recs.push_back({E, E, E});                    // contour 2: the repeat dropped, e - s = 3: open
    for (XYZ p : {XYZ{0, 0, 0}, XYZ{30, 0, 0}, XYZ{30, 30, 0}}) recs.push_back(p);
    recs.push_back({E, E, E});                    // contour 3 starts on contour 2's last point: kept
    rules.pocket_mode = false;
    ASSERT_EQ(read(recs), PieceStatus::ready);
    ASSERT_EQ(data.count(), 3);
    EXPECT_EQ(data.c(1).end, 5);
    EXPECT_EQ(data.c(1).closed, 1);
    EXPECT_EQ(data.c(2).end, 9);
    EXPECT_EQ(data.c(2).closed, 0);
    EXPECT_EQ(data.c(3).end, 12);
    EXPECT_EQ(data.p(10).x, 0.0f);
    EXPECT_FALSE(std::filesystem::exists(zone.tmp_file("pm1.1")));  // deleted once read

    // Three points closing on themselves are a closed contour with the plunge variant's rule.
    rules.plunge_variant = true;
    rules.min_closed_points = 2;
    ASSERT_EQ(read({{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 0, 0}, {E, E, E}}), PieceStatus::ready);
    EXPECT_EQ(data.c(1).closed, 1);
    EXPECT_EQ(data.mark, 1);
}

TEST_F(PieceFiles, MissingEmptyAndShortPieces) {
    EXPECT_EQ(zrough::read_piece(1, 2, rules, section, refs, data), PieceStatus::missing);
    EXPECT_EQ(read({{E, E, E}, {E, E, E}}), PieceStatus::empty);
    // An open contour of a few points shorter than the radius gap becomes a single point; a lone
    // point needs no pass of its own and is visited as a single point too, unless it lies on the
    // section.
    rules.pocket_mode = false;
    std::vector<XYZ> recs;
    square(recs, 0, 0, 50);
    for (XYZ p : {XYZ{20, 20, 0}, XYZ{21, 20, 0}, XYZ{21, 21, 0}, XYZ{E, E, E}, XYZ{30, 30, 0}, XYZ{E, E, E}}) {
        recs.push_back(p);
    }
    ASSERT_EQ(read(recs), PieceStatus::ready);
    ASSERT_EQ(data.count(), 3);
    EXPECT_EQ(data.c(2).done, 1);
    EXPECT_EQ(data.c(3).done, 1);
    ASSERT_EQ(data.singles.size(), 2u);
    EXPECT_EQ(data.singles[0].x, 21.0f);
    EXPECT_EQ(data.singles[0].y, 21.0f);
    EXPECT_EQ(data.singles[1].x, 30.0f);
    EXPECT_EQ(data.singles[1].y, 30.0f);

    // In pocket mode a lone point on the section is done without a single point.
    rules.pocket_mode = true;
    section = {{0, 0, 0}, {50, 0, 0}, {50, 50, 0}, {0, 50, 0}, {0, 0, 0}, {E, E, E}};
    recs.clear();
    square(recs, 0, 0, 50);
    for (XYZ p : {XYZ{30, 30, 0}, XYZ{E, E, E}, XYZ{30, 0, 0}, XYZ{E, E, E}}) recs.push_back(p);
    ASSERT_EQ(read(recs), PieceStatus::ready);
    ASSERT_EQ(data.count(), 3);
    EXPECT_EQ(data.c(3).contact, 1);
    EXPECT_EQ(data.c(3).done, 1);
    ASSERT_EQ(data.singles.size(), 1u);
    EXPECT_EQ(data.singles[0].x, 30.0f);
    EXPECT_EQ(data.singles[0].y, 30.0f);
}

// A generated pocket: rings at whole multiples of the step stay, the small last ring off the multiples
// becomes a single point near the middle; kept by z = 99998; the contour after it takes its number.
TEST_F(PieceFiles, SmallLastRingCollapsesUnlessKept) {
    testkit::RoughScene scene;
    scene.x0 = 0, scene.x1 = 41, scene.y0 = 0, scene.y1 = 41, scene.step = 4;
    scene.tool = {1.0f, 5.0f, 0.5f};
    scene.max_levels = 1;
    auto fx = testkit::write_rough_fixture(scene, zone.tmp(), zone.zone(), zone.tmp_file("expected"));
    ASSERT_TRUE(zrough::read_level_section(1, section));
    EXPECT_EQ(section.size(), 6u);  // one loop and its separator
    auto& contours = fx.levels[0].pieces[0].contours;
    ASSERT_EQ(contours.size(), 5u);
    ASSERT_EQ(contours.back().ring, -1);

    ASSERT_EQ(zrough::read_piece(1, 1, rules, section, refs, data), PieceStatus::ready);
    ASSERT_EQ(data.count(), 4);
    EXPECT_EQ(data.c(1).contact, 1);  // on the section, no reference point
    EXPECT_EQ(data.c(2).contact, 0);
    EXPECT_EQ(data.c(2).detour, 0);
    EXPECT_EQ(data.c(4).detour, -1);  // the 6 x 6 ring: within twice the small size
    ASSERT_EQ(data.singles.size(), 1u);
    EXPECT_NEAR(data.singles[0].x, 20.5f, 0.01f);
    EXPECT_NEAR(data.singles[0].y, 20.5f, 0.01f);
    EXPECT_EQ(static_cast<int>(data.points.size()), data.c(4).end);

    contours.back().keep = true;
    contours.push_back(contours[1]);
    testkit::rewrite_piece(fx, 1, 1);
    ASSERT_EQ(zrough::read_piece(1, 1, rules, section, refs, data), PieceStatus::ready);
    EXPECT_EQ(data.count(), 6);
    EXPECT_TRUE(data.singles.empty());

    contours.back().keep = false;
    contours[4].keep = false;
    testkit::rewrite_piece(fx, 1, 1);
    ASSERT_EQ(zrough::read_piece(1, 1, rules, section, refs, data), PieceStatus::ready);
    ASSERT_EQ(data.count(), 5);  // the copy of ring 1 took the collapsed ring's number
    EXPECT_EQ(data.last(5) - data.first(5), data.last(2) - data.first(2));
    EXPECT_EQ(data.p(data.first(5)), data.p(data.first(2)));
}

TEST_F(PieceFiles, SkipRuleDropsAPieceOfTinyRingsAndStillDeletesIt) {
    std::vector<XYZ> recs;
    square(recs, 0, 0, 3);
    square(recs, 1, 1, 1);
    rules.skip_size = 10.0f;  // every point within 0.9 x 5 of its box centre
    EXPECT_EQ(read(recs), PieceStatus::skipped);
    EXPECT_FALSE(std::filesystem::exists(zone.tmp_file("pm1.1")));
    rules.skip_size = 0.0f;  // never skips
    EXPECT_EQ(read(recs), PieceStatus::ready);
}

TEST(SectionContact, OnTheSectionUnlessAReferencePointLiesNearTheFoot) {
    const std::vector<zrough::Point> sec{{0, 0, 0}, {100, 0, 0}, {E, E, E}, {0, 50, 0}, {100, 50, 0}};
    const std::vector<zrough::Point> ring{{10, 20, 0}, {40, 0.005f, 0}, {60, 20, 0}};
    const std::vector<zrough::Point> none{{E, E, 0}};
    const std::vector<zrough::Point> near{{41, 1, 0}};
    const std::vector<zrough::Point> far{{45, 1, 0}};
    EXPECT_EQ(zrough::section_contact(none, sec, ring, 1, 3, 4.0f, 0.01f), 1);
    EXPECT_EQ(zrough::section_contact(near, sec, ring, 1, 3, 4.0f, 0.01f), 0);
    EXPECT_EQ(zrough::section_contact(far, sec, ring, 1, 3, 4.0f, 0.01f), 1);
    EXPECT_EQ(zrough::section_contact(none, sec, ring, 1, 3, 4.0f, 0.001f), 0);  // tolerance
    // A segment across the separator is never a section segment.
    const std::vector<zrough::Point> gap{{50, 25, 0}};
    EXPECT_EQ(zrough::section_contact(none, sec, gap, 1, 1, 4.0f, 1.0f), 0);  // on (100, 0)-(0, 50)
}

TEST(RingSizes, BoxTestCircleFitAndShortContours) {
    const std::vector<zrough::Point> sq{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
    auto r = zrough::ring_within_size(sq, 1, 5, 2.0f);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.size, 2.0f);
    EXPECT_EQ(r.centre.x, 1.0f);
    EXPECT_EQ(zrough::ring_within_size(sq, 1, 5, 1.5f).result, -1);  // corner 1.414 beyond 1.35
    EXPECT_EQ(zrough::ring_within_size(sq, 1, 5, 1.0f).result, -1);
    const std::vector<zrough::Point> wide{{0, 0, 0}, {3, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(zrough::ring_within_size(wide, 1, 3, 1.7f).result, 1);  // a flat ring: 1.5 within 1.53
    auto fit = zrough::small_circle_centre(sq, 1, 5, 4.0f);
    EXPECT_NEAR(fit.centre.x, 1.0f, 0.1f);
    EXPECT_NEAR(fit.radius, 1.0f, 0.05f);  // every corner within w / 2 of the centre: the fit stands
    EXPECT_EQ(zrough::small_circle_centre(sq, 1, 5, 2.5f).radius, 1.0e7f);  // corners beyond 1.25
    EXPECT_EQ(zrough::is_short_contour(wide, 1, 3, 6.0f), 1);
    EXPECT_EQ(zrough::is_short_contour(wide, 1, 3, 3.0f), 1);  // the box
    EXPECT_EQ(zrough::is_short_contour(wide, 1, 3, 2.9f), 0);
}

TEST_F(PieceFiles, TableLimitsStopTheRun) {
    std::vector<XYZ> many;
    for (int i = 0; i < 50001; ++i) many.push_back({static_cast<float>(i % 5000), static_cast<float>(i / 5000), 0});
    EXPECT_EQ(stop_of(many), "nb > 50000");

    std::vector<XYZ> rings;
    rules.pocket_mode = false;
    square(rings, 0, 0, 5000);
    for (int i = 0; i < 501; ++i) square(rings, 10.0f + 10 * (i % 40), 10.0f + 10 * (i / 40), 1);
    EXPECT_EQ(stop_of(rings), "nbres > 500 !");

    std::vector<XYZ> long1;
    for (int i = 0; i < 5001; ++i) long1.push_back({static_cast<float>(i), 0, 0});
    long1.push_back({E, E, E});
    EXPECT_EQ(stop_of(long1), "id(1)>5000");
    std::vector<XYZ> long2{{0, 0, 0}, {1, 1, 0}, {E, E, E}};
    long2.insert(long2.end(), long1.begin(), long1.end());
    EXPECT_EQ(stop_of(long2), " control n>5000");
}

// The contour table ends at 1000: end records after the last contour are passed over, a point of a
// 1001st contour stops the run.
TEST_F(PieceFiles, ContourTableEndsAtOneThousand) {
    rules.pocket_mode = false;
    std::vector<XYZ> recs;
    for (int i = 0; i < 1000; ++i) {
        const float y = static_cast<float>(i);
        for (XYZ p : {XYZ{0, y, 0}, XYZ{20, y, 0}, XYZ{E, E, E}, XYZ{E, E, E}}) recs.push_back(p);
    }
    for (int i = 0; i < 3; ++i) recs.push_back({E, E, E});
    ASSERT_EQ(read(recs), PieceStatus::ready);
    EXPECT_EQ(data.count(), 1000);
    EXPECT_EQ(data.c(1000).end, 2000);
    recs.push_back({0, 2000, 0});
    EXPECT_EQ(stop_of(recs), "ncont > 1000");
}

}  // namespace
