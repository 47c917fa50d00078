#include "calc/zrough/open_passes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pass_driver.h"
#include "testkit/fieldgen.h"
#include "testkit/passcheck.h"

namespace {

using passdrive::add_polyline;
using zrough::Point;
using Moves = std::vector<testkit::ResultPosition>;

constexpr float kZ = 20.0f;

// A square section 0..100 and the settings of a pocket run with a flat tool of radius 5.
class OpenPasses : public ::testing::Test {
protected:
    testkit::CalcZone zone;
    std::vector<testkit::XYZ> section;
    passdrive::Drive drive;

    void SetUp() override {
        add_polyline(section, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 0}});
        testkit::RoughScene scene;
        drive.settings = passdrive::settings_for(scene);  // pass step 5, approach 2, safe height 40
    }
    passdrive::Driven run(const std::vector<testkit::XYZ>& piece) {
        return passdrive::drive_records(zone, section, piece, kZ, drive);
    }
};

std::size_t first_cut(const Moves& m, std::size_t from = 0) {
    while (from < m.size() && m[from].code != -1003) ++from;
    return from;
}

TEST_F(OpenPasses, DirectionOfThePass) {
    std::vector<testkit::XYZ> line;
    add_polyline(line, {{20, 50, 0}, {50, 50, 0}, {80, 50, 0}});
    struct Case {
        int mode;
        bool stock;
        Point last;
        float first_x;
    };
    const Case cases[] = {
        {1, false, {90, 50, 0}, 20},     // forward
        {2, false, {10, 50, 0}, 80},     // backward
        {0, false, {10, 50, 0}, 20},     // the nearer end
        {0, false, {90, 52, 0}, 80},
        {0, false, {50, 50, 0}, 20},     // equally near: forward
        {2, true, {10, 50, 0}, 20},      // stock mode: forward
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " stock " << c.stock << " last " << c.last.x);
        drive.settings.direction_mode = c.mode;
        drive.settings.stock_mode = c.stock;
        drive.last = c.last;
        const auto got = run(line);
        ASSERT_EQ(got.status, zrough::PieceStatus::ready);
        const auto i = first_cut(got.moves);
        ASSERT_LT(i, got.moves.size());
        EXPECT_EQ(got.moves[i].x, c.first_x);
        EXPECT_EQ(got.piece.c(1).done, 1);
        EXPECT_EQ(got.state.open_done, 1);
        EXPECT_EQ(got.state.has_closed, 0);
        for (const auto& m : got.moves) {
            if (m.code == -1003) {
                EXPECT_EQ(m.z, kZ);
            }
        }
    }
}

// A contour that starts within twice the pass step of the end of the last one, with the way clear, is
// entered straight: no link between the two.
TEST_F(OpenPasses, NearContourIsEnteredWithoutALink) {
    std::vector<testkit::XYZ> piece;
    add_polyline(piece, {{20, 47, 0}, {80, 47, 0}});  // contour 1
    add_polyline(piece, {{20, 50, 0}, {80, 50, 0}});  // contour 2, taken first (highest number)
    drive.last = {10, 50, 0};
    const auto got = run(piece);
    const auto i = first_cut(got.moves);
    ASSERT_LT(i + 3, got.moves.size());
    EXPECT_EQ(got.moves[i].x, 20.0f);
    EXPECT_EQ(got.moves[i].y, 50.0f);
    EXPECT_EQ(got.moves[i + 1].x, 80.0f);
    // The next record is the near end of contour 1, cut at the level.
    EXPECT_EQ(got.moves[i + 2].x, 80.0f);
    EXPECT_EQ(got.moves[i + 2].y, 47.0f);
    EXPECT_EQ(got.moves[i + 2].code, -1003);
    EXPECT_EQ(got.moves[i + 3].x, 20.0f);
    EXPECT_EQ(i + 4, got.moves.size());
}

TEST_F(OpenPasses, SinglePointExcursionAndDetourRing) {
    std::vector<testkit::XYZ> piece;
    add_polyline(piece, {{20, 50, 0}, {80, 50, 0}});
    add_polyline(piece, {{40, 52, 0}, {40.5f, 52, 0}});  // short: becomes a single point
    add_polyline(piece, {{58, 53, 0}, {62, 53, 0}, {62, 57, 0}, {58, 57, 0}, {58, 53, 0}}, true);  // detour ring
    drive.last = {10, 50, 0};
    drive.settings.direction_mode = 1;
    const auto got = run(piece);
    ASSERT_EQ(got.piece.singles.size(), 1u);
    EXPECT_EQ(got.piece.singles[0].visited, 1);
    EXPECT_EQ(got.piece.c(3).detour, -1);
    EXPECT_EQ(got.piece.c(3).done, 1);
    const auto i = first_cut(got.moves);
    const Moves cut(got.moves.begin() + static_cast<long>(i), got.moves.end());
    // (20,50); the excursion q, point, q; the detour from the foot of its nearest point (the last of
    // equal ones: the closing point) backwards round the ring and back to the foot; (80,50).
    const std::vector<std::pair<float, float>> expected{{20, 50}, {40.5f, 50}, {40.5f, 52}, {40.5f, 50},
                                                        {58, 50}, {58, 53},    {58, 57},    {62, 57},
                                                        {62, 53}, {58, 53},    {58, 50},    {80, 50}};
    ASSERT_EQ(cut.size(), expected.size());
    for (std::size_t k = 0; k < cut.size(); ++k) {
        EXPECT_EQ(cut[k].x, expected[k].first) << k;
        EXPECT_EQ(cut[k].y, expected[k].second) << k;
        EXPECT_EQ(cut[k].code, -1003) << k;
    }
}

zrough::PieceData lines(std::initializer_list<std::pair<Point, Point>> ls) {
    zrough::PieceData pc;
    for (const auto& [a, b] : ls) {
        pc.points.push_back(a);
        pc.points.push_back(b);
        pc.contours.push_back({static_cast<int>(pc.points.size()), 0, 0, 0, 0});
    }
    return pc;
}

TEST(NextOpenContour, NearestOnTheRightUnlessAnotherLiesBetween) {
    // From contour 1 (along +x at y 50): contour 2 lies 6 to its right, contour 3 is not under it.
    auto pc = lines({{{20, 50, 0}, {50, 50, 0}}, {{20, 44, 0}, {80, 44, 0}}, {{56, 47, 0}, {80, 47, 0}}});
    pc.c(1).done = 1;
    EXPECT_EQ(zrough::next_open_contour(pc, 1, 2).contour, 0);  // contour 3 lies between 2 and 1
    pc.c(3).done = 1;
    const auto next = zrough::next_open_contour(pc, 1, 2);
    EXPECT_EQ(next.contour, 2);
    EXPECT_FLOAT_EQ(next.distance, 6.0f);
    // On the left it does not count.
    auto left = lines({{{20, 50, 0}, {50, 50, 0}}, {{20, 56, 0}, {80, 56, 0}}});
    left.c(1).done = 1;
    EXPECT_EQ(zrough::next_open_contour(left, 1, 2).contour, 0);
}

TEST(NearPolyline, WithinThreeQuartersOfTheDistance) {
    auto pc = lines({{{0, 0, 0}, {10, 0, 0}}});
    EXPECT_EQ(zrough::near_polyline(pc, 1, 2, 1, {5, 1.4f, 0}, 2.0f), 1);
    EXPECT_EQ(zrough::near_polyline(pc, 1, 2, 1, {5, 1.6f, 0}, 2.0f), 0);
    // Beyond the far end the distance is taken to the segment's start.
    EXPECT_EQ(zrough::near_polyline(pc, 2, 1, -1, {-1.2f, 0, 0}, 2.0f), 0);
    EXPECT_EQ(zrough::near_polyline(pc, 2, 1, -1, {11.2f, 0, 0}, 2.0f), 1);
}

TEST(SectionTests, CrossingsAndRampPoints) {
    const std::vector<Point> sec{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 0}, {99999, 99999, 0}};
    EXPECT_EQ(zrough::segment_crosses_section(sec, {10, 10, 0}, {90, 90, 0}), 0);
    EXPECT_EQ(zrough::segment_crosses_section(sec, {10, 10, 0}, {110, 10, 0}), 1);
    EXPECT_EQ(zrough::segment_crosses_section(sec, {10, 10, 0}, {100.05f, 10, 0}), 0);  // at its end
    EXPECT_EQ(zrough::segment_crosses_section(sec, {120, 10, 0}, {130, 10, 0}), 1);     // wholly outside
    const std::vector<Point> ramp{{-1, 5, 0}, {5, 5, 0}, {5, 6, 0}, {-2, 6, 0}};
    EXPECT_EQ(zrough::ramp_outside_section(sec, ramp, 1), 1);
    EXPECT_EQ(zrough::ramp_outside_section(sec, ramp, 2), 1);
    const std::vector<Point> in_out{{5, 5, 0}, {5, 6, 0}, {5, 7, 0}, {-2, 6, 0}};
    EXPECT_EQ(zrough::ramp_outside_section(sec, in_out, 1), 0);  // the last two are not tested
    EXPECT_EQ(zrough::max_sample_height({}), -1.0e8f);
}

// Stock mode: a contour on the section is entered and left by arcs of radius r on its left.
TEST_F(OpenPasses, StockModeLeadInAndLeadOutArcs) {
    std::vector<testkit::XYZ> piece;
    add_polyline(piece, {{20, 0, 0}, {80, 0, 0}});  // on the section's lower side
    drive.settings.stock_mode = true;
    drive.settings.ramp_rise = 1.0f;
    drive.last = {50, 50, 0};
    const auto got = run(piece);
    ASSERT_EQ(got.piece.c(1).contact, 1);
    const float r = std::min(drive.settings.pass_step, drive.settings.approach_height);
    const auto i = first_cut(got.moves);
    ASSERT_GT(i, 2u);
    // Lead-in: approach moves round (20, r) from (20 - r, r) down to (20, 0).
    std::size_t start = i;
    while (start > 0 && got.moves[start - 1].code == -1002 && std::hypot(got.moves[start - 1].x - 20, got.moves[start - 1].y - r) < r + 0.01f &&
           std::abs(std::hypot(got.moves[start - 1].x - 20, got.moves[start - 1].y - r) - r) < 0.01f) {
        --start;
    }
    ASSERT_LT(start, i);
    EXPECT_NEAR(got.moves[start].x, 20 - r, 0.002f);
    EXPECT_NEAR(got.moves[start].y, r, 0.002f);
    EXPECT_EQ(got.moves[i].x, 20.0f);
    EXPECT_EQ(got.moves[i].y, 0.0f);
    // Lead-out: after (80, 0), round (80, r) out to (80 + r, r).
    std::size_t j = i;
    while (j + 1 < got.moves.size() && got.moves[j + 1].code == -1003) ++j;
    EXPECT_EQ(got.moves[j].x, 80.0f);
    ASSERT_GT(got.moves.size(), j + 2);
    for (std::size_t k = j + 1; k < got.moves.size(); ++k) {
        EXPECT_EQ(got.moves[k].code, -1002);
        EXPECT_NEAR(std::hypot(got.moves[k].x - 80, got.moves[k].y - r), r, 0.01f);
        EXPECT_EQ(got.moves[k].z, kZ);
    }
    EXPECT_NEAR(got.moves.back().x, 80 + r, 0.002f);
    EXPECT_NEAR(got.moves.back().y, r, 0.002f);
    EXPECT_EQ(got.state.last_x, got.moves.back().x);
}

}  // namespace

namespace {

// Outside pocket mode the first contour, closed, is entered by a ramp down along it and cut whole.
TEST_F(OpenPasses, FirstContourOutsidePocketModeByRamp) {
    std::vector<testkit::XYZ> piece;
    add_polyline(piece, {{10, 10, 0}, {90, 10, 0}, {90, 90, 0}, {10, 90, 0}, {10, 10, 0}});
    drive.settings.pocket_mode = false;
    const auto got = run(piece);
    ASSERT_EQ(got.status, zrough::PieceStatus::ready);
    EXPECT_EQ(got.piece.c(1).done, 1);
    EXPECT_EQ(got.state.has_closed, 1);
    const auto i = first_cut(got.moves);
    ASSERT_LT(i, got.moves.size());
    ASSERT_GT(i, 1u);
    EXPECT_EQ(got.moves[i - 1].code, -1002);
    EXPECT_GT(got.moves[i - 2].z, got.moves[i - 1].z);  // descending along the contour
    for (std::size_t k = i; k < got.moves.size(); ++k) {
        EXPECT_EQ(got.moves[k].z, kZ);
        EXPECT_EQ(got.moves[k].code, -1003);
        EXPECT_FALSE(got.moves[k].x == got.moves[k - 1].x && got.moves[k].y == got.moves[k - 1].y) << k;
    }
    EXPECT_EQ(got.moves.back().x, 10.0f);
    EXPECT_EQ(got.moves.back().y, 10.0f);
    EXPECT_EQ(got.state.last_x, 10.0f);
    testkit::RoughScene scene;
    for (const auto& f : testkit::check_ramp_angles(got.moves, drive.settings.ramp_angle)) ADD_FAILURE() << f;
}

TEST_F(OpenPasses, VariantKeepsOnlyTheLastOpenContourBesideAClosedFirst) {
    std::vector<testkit::XYZ> piece;
    add_polyline(piece, {{10, 10, 0}, {90, 10, 0}, {90, 90, 0}, {10, 90, 0}, {10, 10, 0}});
    add_polyline(piece, {{20, 40, 0}, {30, 40, 0}, {40, 40, 0}, {50, 40, 0}, {60, 40, 0}, {70, 40, 0}});
    add_polyline(piece, {{20, 60, 0}, {30, 60, 0}, {40, 60, 0}, {50, 60, 0}, {60, 60, 0}, {70, 60, 0}});
    drive.settings.plunge_variant = true;
    drive.settings.min_closed_points = 2;
    const auto got = run(piece);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(got.piece.c(k).done, 1) << k;
    EXPECT_EQ(got.piece.p(got.piece.first(2)).x, 99999.0f);  // blanked
    int kept = 0;
    for (const auto& m : got.moves) {
        EXPECT_NE(m.y, 40.0f);
        kept += m.code == -1003 && m.y == 60.0f;
    }
    EXPECT_EQ(kept, 8);  // the kept line, and the ring's nearest point N where its loop starts and ends
}

}  // namespace

namespace {

// A ramp that would leave the section, with its short fallback outside too, is dropped: the pass is
// entered by a plain link and left where it ends.
TEST_F(OpenPasses, StockModeRampsOutsideTheSectionAreDropped) {
    std::vector<testkit::XYZ> piece;
    add_polyline(piece, {{80, 0, 0}, {20, 0, 0}});  // on the section, its left side outside it
    drive.settings.stock_mode = true;
    drive.last = {50, 50, 0};
    const auto got = run(piece);
    ASSERT_EQ(got.piece.c(1).contact, 1);
    const auto i = first_cut(got.moves);
    ASSERT_GT(i, 0u);
    EXPECT_EQ(got.moves[i].x, 80.0f);
    EXPECT_EQ(got.moves[i - 1].x, 80.0f);  // straight down onto the start
    EXPECT_EQ(got.moves[i - 1].y, 0.0f);
    EXPECT_EQ(got.moves.back().x, 20.0f);
    EXPECT_EQ(got.moves.back().code, -1003);
}

}  // namespace

namespace {

// A boss standing free in open stock: outside pocket mode the first contour and the open contours
// round it, cut open at the stock's edge, are machined at the level inside the region where the tool
// centre may be.
TEST(OpenPassesGenerated, FreeBossInOpenStock) {
    testkit::CalcZone zone;
    testkit::FieldScene scene;
    scene.open = true;
    scene.x0 = 0, scene.x1 = 60, scene.y0 = 0, scene.y1 = 50;
    scene.height = [](float x, float y) { return std::hypot(x - 30.0f, y - 25.0f) <= 8.0f ? 30.0f : 10.0f; };
    scene.max_levels = 1;
    scene.cell = 0.1f;
    const auto fx = testkit::write_field_fixture(scene, zone.tmp(), zone.zone(), zone.tmp_file("expected"));
    ASSERT_FALSE(fx.chain.levels.empty());
    const auto& level = fx.chain.levels.front();
    testkit::FieldMap map(scene, level.z);
    auto drive = passdrive::drive_for(fx.chain);
    ASSERT_FALSE(drive.settings.pocket_mode);
    for (const auto& piece : level.pieces) {
        SCOPED_TRACE(piece.number);
        drive.piece = piece.number;
        const auto got = passdrive::drive_piece(zone, fx.chain, drive);
        ASSERT_EQ(got.status, zrough::PieceStatus::ready);
        int open = 0;
        for (int k = 1; k <= got.piece.count(); ++k) {
            open += got.piece.c(k).closed == 0;
            EXPECT_EQ(got.piece.c(k).done, 1) << k;
        }
        EXPECT_GT(open, 0);
        EXPECT_EQ(got.state.open_done, 1);
        for (const auto& f : testkit::check_cut_heights(got.moves, level.z)) ADD_FAILURE() << f;
        const auto inside = [&](float, float x, float y) {
            // Nothing stands outside the stock's box.
            if (x <= scene.x0 || x >= scene.x1 || y <= scene.y0 || y >= scene.y1) return 1.0f;
            return map.clearance(x, y);
        };
        for (const auto& f : testkit::check_tool_centre(inside, scene.top, got.moves, 0.06f)) ADD_FAILURE() << f;
        for (const auto& f : testkit::check_ramp_angles(got.moves, drive.settings.ramp_angle)) ADD_FAILURE() << f;
        for (const auto& f : testkit::check_links_above(fx.chain.scene, got.moves)) ADD_FAILURE() << f;
        std::size_t cut_moves = 0;
        for (const auto& m : got.moves) cut_moves += m.code == -1003;
        EXPECT_GT(cut_moves, 20u);
    }
}

}  // namespace
