#include "calc/zrough/pocket_rings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "calc/zrough/passes_detail.h"
#include "calc/zrough/pocket_entry.h"
#include "foundation/unitio.h"
#include "pass_driver.h"
#include "testkit/recstream.h"
#include "testkit/passcheck.h"

namespace {

using testkit::RoughPart;

// Signed area of the polygon of the visited vertices, in the order cut.
double loop_area(const std::vector<testkit::ResultPosition>& moves, const std::vector<std::size_t>& at) {
    double a = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
        const auto &p = moves[at[i]], &q = moves[at[(i + 1) % at.size()]];
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return a / 2;
}

void expect_sound(const testkit::RoughScene& scene, const std::vector<testkit::ResultPosition>& moves, float z) {
    for (const auto& f : testkit::check_cut_heights(moves, z)) ADD_FAILURE() << f;
    for (const auto& f : testkit::check_tool_centre(scene, moves)) ADD_FAILURE() << f;
    for (const auto& f : testkit::check_ramp_angles(moves, scene.ramp_angle)) ADD_FAILURE() << f;
    for (const auto& f : testkit::check_links_above(scene, moves)) ADD_FAILURE() << f;
}

class PocketRings : public ::testing::Test {
protected:
    testkit::CalcZone zone;
    testkit::RoughFixture make(const testkit::RoughScene& scene) {
        return testkit::write_rough_fixture(scene, zone.tmp(), zone.zone(), zone.tmp_file("expected"));
    }
};

// A rectangular pocket: the smallest ring is entered by a ramp, then every ring outwards, each cut
// whole and counter-clockwise as stored, every cut at the level inside the region.
TEST_F(PocketRings, BoxRingsFromTheInsideOutByRamp) {
    testkit::RoughScene scene;
    scene.max_levels = 2;
    const auto fx = make(scene);
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        const auto got = passdrive::drive_piece(zone, fx, passdrive::drive_for(fx, level));
        ASSERT_EQ(got.status, zrough::PieceStatus::ready);
        ASSERT_FALSE(got.moves.empty());
        const float z = fx.levels[static_cast<std::size_t>(level - 1)].z;
        expect_sound(scene, got.moves, z);
        for (int k = 1; k <= got.piece.count(); ++k) EXPECT_EQ(got.piece.c(k).done, 1) << k;
        const auto& contours = fx.levels[static_cast<std::size_t>(level - 1)].pieces[0].contours;
        std::size_t previous = 0;
        for (std::size_t c = contours.size(); c-- > 0;) {
            const auto at = testkit::loop_visits(got.moves, contours[c].points);
            ASSERT_GE(at.size(), contours[c].points.size() - 1) << "ring " << c;
            EXPECT_GE(at.front(), previous) << "ring " << c << " out of order";
            previous = at.back();
            EXPECT_GT(loop_area(got.moves, at), 0.0) << "ring " << c << " not counter-clockwise";
        }
        // The first cut is reached by descending approach moves from above the level.
        std::size_t first_cut = 0;
        while (got.moves[first_cut].code != -1003) ++first_cut;
        ASSERT_GT(first_cut, 0u);
        EXPECT_EQ(got.moves[first_cut - 1].code, -1002);
    }
}

}  // namespace

namespace {

std::vector<testkit::XYZ> pass_file(const testkit::CalcZone& zone) {
    auto recs = testkit::read_point_stream(zone.tmp_file("first.tmp"));
    return recs ? *recs : std::vector<testkit::XYZ>{};
}

// A piece of one counter-clockwise square ring 0..10 (contour 1) and a clockwise one 20..30 (contour 2).
zrough::PieceData two_squares() {
    zrough::PieceData pc;
    for (auto p : {zrough::Point{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}) pc.points.push_back(p);
    for (auto p : {zrough::Point{20, 20, 0}, {20, 30, 0}, {30, 30, 0}, {30, 20, 0}, {20, 20, 0}}) pc.points.push_back(p);
    pc.contours = {{5, 1, 0, 0, 0}, {10, 1, 0, 0, 0}};
    return pc;
}

TEST_F(PocketRings, RingFileStartsAndEndsAtTheNearestPointInTheTurnOfTheRule) {
    const auto pc = two_squares();
    struct Case {
        int q, k;
        zrough::Point a;
        float nx, ny;  // the nearest point N
        float second_x, second_y;  // the first ring point after N
    };
    const Case cases[] = {
        {0, 1, {5, -2, 0}, 5, 0, 10, 0},    // forward: no turn asked
        {1, 1, {5, -2, 0}, 5, 0, 0, 0},     // CCW ring, a outside: against its own turn
        {1, 1, {5, 2, 0}, 5, 0, 10, 0},     // a inside: with it
        {-1, 1, {5, 2, 0}, 5, 0, 0, 0},     // q reverses
        {1, 2, {25, 18, 0}, 25, 20, 20, 20},  // a CW ring seen from outside: -q x -1 = forward
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "q " << c.q << " ring " << c.k << " a " << c.a.x << "," << c.a.y);
        const auto got = zrough::write_ring_file(true, c.q, pc, c.k, c.a);
        EXPECT_FLOAT_EQ(got.nearest.x, c.nx);
        EXPECT_FLOAT_EQ(got.nearest.y, c.ny);
        const auto recs = pass_file(zone);
        ASSERT_GE(recs.size(), 7u);
        EXPECT_EQ(recs[0].x, c.a.x);
        EXPECT_EQ(recs[1].x, c.nx);
        EXPECT_EQ(recs.back().x, c.nx);
        EXPECT_EQ(recs.back().y, c.ny);
        EXPECT_EQ(recs[2].x, c.second_x);
        EXPECT_EQ(recs[2].y, c.second_y);
        for (std::size_t i = 3; i + 1 < recs.size(); ++i) {
            EXPECT_FALSE(recs[i].x == recs[i - 1].x && recs[i].y == recs[i - 1].y) << i;
            EXPECT_EQ(recs[i].z, -99999.0f);
        }
        // Every corner once: the loop is whole.
        EXPECT_EQ(recs.size(), 2u + 4u + 1u);
    }
    const auto d = zrough::write_ring_file(false, 1, pc, 2, {19, 25, 0});
    EXPECT_FLOAT_EQ(d.distance, 1.0f);
}

TEST_F(PocketRings, RingRampDescendsAtTheAngleThenCutsTheWholeRing) {
    const std::vector<zrough::Point> ring{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    zrough::write_ring_ramp(ring, 1.0f, 5.0f, {5, -3, 0}, 4.0f);
    auto recs = pass_file(zone);
    ASSERT_GE(recs.size(), 3u);
    EXPECT_EQ(recs[0].x, 5.0f);
    EXPECT_EQ(recs[0].z, 5.0f);
    // Ramp length 1 / tan 5 = 11.43: along (5,0)-(10,0)-(10,6.43).
    EXPECT_EQ(recs[1].x, 10.0f);
    EXPECT_NEAR(recs[1].z, 4.0f + (11.4301f - 5.0f) * std::tan(5.0 * 3.141593 / 180), 0.001);
    EXPECT_EQ(recs[2].x, 10.0f);
    EXPECT_NEAR(recs[2].y, 6.43f, 0.01f);
    EXPECT_EQ(recs[2].z, 4.0f);
    EXPECT_EQ(recs.back().x, recs[2].x);
    EXPECT_EQ(recs.back().y, recs[2].y);
    EXPECT_EQ(recs.back().z, -99999.0f);
    std::size_t level_points = 0;
    for (const auto& r : recs) level_points += r.z == -99999.0f;
    EXPECT_EQ(level_points, 5u + 1u);  // the ring from the point reached round, and the end of the ramp

    zrough::write_ring_ramp(ring, 1.0f, 80.0f, {5, -3, 0}, 4.0f);  // steep: a ramp of 0.01
    recs = pass_file(zone);
    ASSERT_GE(recs.size(), 2u);
    EXPECT_NEAR(recs[1].x, 5.01f, 0.0001f);
    EXPECT_EQ(recs[1].z, 4.0f);

    std::filesystem::remove(zone.tmp_file("first.tmp"));
    zrough::write_ring_ramp(ring, 1.0f, 0.02f, {5, -3, 0}, 4.0f);  // too flat: nothing
    EXPECT_FALSE(std::filesystem::exists(zone.tmp_file("first.tmp")));

    // A ring of no length gets no ramp and does not walk round for ever.
    const std::vector<zrough::Point> dot{{3, 3, 0}, {3, 3, 0}, {3, 3, 0}};
    zrough::write_ring_ramp(dot, 1.0f, 5.0f, {0, 0, 0}, 4.0f);
    recs = pass_file(zone);
    ASSERT_GE(recs.size(), 2u);
    EXPECT_EQ(recs[1].z, 4.0f);
}

TEST_F(PocketRings, VisitsOfSinglePointsNearThePass) {
    auto pc = two_squares();
    pc.singles = {{5, 1.5f, 0}, {5, 8.0f, 0}, {50, 50, 0}};
    const std::vector<zrough::Point> pass{{0, 0, 2.0f}, {0, 0, -99999.0f}, {10, 0, -99999.0f}, {10, 10, -99999.0f},
                                          {0, 10, -99999.0f}, {0, 0, -99999.0f}};
    auto visits = zrough::build_visit_list(pc, pass, 1.5f);
    ASSERT_EQ(visits.size(), 1u);  // 8.0 lies 2 from the top side: beyond 1.5 + 0.5
    EXPECT_EQ(visits[0].single, 1);
    EXPECT_EQ(visits[0].start.x, 0.0f);
    EXPECT_EQ(visits[0].leave.x, 5.0f);
    EXPECT_EQ(visits[0].leave.y, 0.0f);
    EXPECT_EQ(pc.singles[0].visited, 1);
    EXPECT_EQ(pc.singles[1].visited, 0);
    EXPECT_EQ(zrough::find_visit(visits, {0.0005f, 0, 0}), 1);
    EXPECT_EQ(zrough::find_visit(visits, {10, 0, 0}), 0);
    // Nothing inside near enough: the points outside are taken.
    pc.singles = {{5, -1.0f, 0}};
    visits = zrough::build_visit_list(pc, pass, 1.5f);
    ASSERT_EQ(visits.size(), 1u);
    // A full list leaves the further points unvisited and unmarked.
    pc.singles.clear();
    for (int i = 0; i < 101; ++i) pc.singles.push_back({0.05f + 0.098f * static_cast<float>(i), 9.5f, 0});
    visits = zrough::build_visit_list(pc, pass, 1.5f);
    EXPECT_EQ(visits.size(), 100u);
    EXPECT_EQ(pc.singles.back().visited, 0);
}

}  // namespace

namespace {

std::size_t first_cut(const std::vector<testkit::ResultPosition>& moves) {
    std::size_t i = 0;
    while (i < moves.size() && moves[i].code != -1003) ++i;
    return i;
}

TEST_F(PocketRings, RingsFollowOneAnotherWithoutLinksAndReverseInDirectionModeTwo) {
    testkit::RoughScene scene;
    scene.max_levels = 1;
    const auto fx = make(scene);
    auto drive = passdrive::drive_for(fx);
    auto got = passdrive::drive_piece(zone, fx, drive);
    ASSERT_EQ(got.status, zrough::PieceStatus::ready);
    // After the ramp every move is a cut: each ring is entered straight from the one before.
    for (std::size_t i = first_cut(got.moves); i < got.moves.size(); ++i) EXPECT_EQ(got.moves[i].code, -1003) << i;

    testkit::rewrite_piece(fx, 1, 1);
    drive.settings.direction_mode = 2;
    got = passdrive::drive_piece(zone, fx, drive);
    expect_sound(scene, got.moves, fx.levels[0].z);
    for (const auto& c : fx.levels[0].pieces[0].contours) {
        const auto at = testkit::loop_visits(got.moves, c.points);
        ASSERT_GE(at.size(), c.points.size() - 1);
        EXPECT_LT(loop_area(got.moves, at), 0.0) << "ring " << c.ring << " not reversed";
    }
}

TEST_F(PocketRings, FirstRingIsTheSmallestAboveTheRingLimit) {
    testkit::RoughScene scene;
    scene.max_levels = 1;
    scene.values[59] = 30.0f;  // entry size 15, ring limit 30: rings of 30 and less are not started on
    const auto fx = make(scene);
    const auto got = passdrive::drive_piece(zone, fx, passdrive::drive_for(fx));
    ASSERT_EQ(got.status, zrough::PieceStatus::ready);
    const auto& contours = fx.levels[0].pieces[0].contours;
    const auto& ring5 = contours[5];  // 39 x 19 at offset 25
    ASSERT_EQ(ring5.ring, 5);
    const auto at = testkit::loop_visits(got.moves, ring5.points);
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at.front(), first_cut(got.moves));
    for (int k = 1; k <= got.piece.count(); ++k) EXPECT_EQ(got.piece.c(k).done, 1);
    expect_sound(scene, got.moves, fx.levels[0].z);
}

// The small ring in the middle became a single point: it is visited once from the ring round it, and
// the tool comes back to the point it left from.
TEST_F(PocketRings, SinglePointInTheMiddleIsVisitedOnce) {
    testkit::RoughScene scene;
    scene.x0 = 0, scene.x1 = 41, scene.y0 = 0, scene.y1 = 41, scene.step = 4;
    scene.tool = {1.0f, 5.0f, 0.5f};
    scene.max_levels = 1;
    const auto fx = make(scene);
    const auto got = passdrive::drive_piece(zone, fx, passdrive::drive_for(fx));
    ASSERT_EQ(got.status, zrough::PieceStatus::ready);
    ASSERT_EQ(got.piece.singles.size(), 1u);
    EXPECT_EQ(got.piece.singles[0].visited, 1);
    const float sx = got.piece.singles[0].x, sy = got.piece.singles[0].y;
    int visits = 0;
    for (std::size_t i = 0; i < got.moves.size(); ++i) {
        const auto& m = got.moves[i];
        if (std::abs(m.x - sx) > 0.001f || std::abs(m.y - sy) > 0.001f) continue;
        ++visits;
        ASSERT_GT(i, 0u);
        ASSERT_LT(i + 1, got.moves.size());
        EXPECT_EQ(got.moves[i - 1].x, got.moves[i + 1].x);
        EXPECT_EQ(got.moves[i - 1].y, got.moves[i + 1].y);
        EXPECT_EQ(m.code, -1003);
    }
    EXPECT_EQ(visits, 1);
    expect_sound(scene, got.moves, fx.levels[0].z);
}

// Islands and cut-open pockets: every piece of every level is machined whole inside its region.
TEST_F(PocketRings, IslandsDomesAndBowlsStayInsideTheRegion) {
    testkit::RoughScene boss;
    boss.part = RoughPart::boss;
    testkit::RoughScene cut = boss;
    cut.cy = 15;
    testkit::RoughScene split = boss;
    split.y0 = 20, split.y1 = 60, split.radius = 12;
    testkit::RoughScene corners = boss;
    corners.x0 = 30, corners.x1 = 70, corners.y0 = 20, corners.y1 = 60, corners.radius = 12;
    testkit::RoughScene dome;
    dome.part = RoughPart::dome;
    dome.radius = 15;
    testkit::RoughScene bowl;
    bowl.part = RoughPart::bowl;
    bowl.radius = 30;
    bowl.level_step = 4;
    for (const auto& [name, scene] : {std::pair{"boss", boss}, {"boss cutting a side", cut}, {"boss splitting", split},
                                      {"boss leaving four corners", corners}, {"dome", dome}, {"bowl", bowl}}) {
        SCOPED_TRACE(name);
        const auto fx = make(scene);
        for (const auto& level : fx.levels) {
            if (level.number % 4 != 1 && level.number != static_cast<int>(fx.levels.size())) continue;
            for (const auto& piece : level.pieces) {
                SCOPED_TRACE(testing::Message() << "level " << level.number << " piece " << piece.number);
                const auto got = passdrive::drive_piece(zone, fx, passdrive::drive_for(fx, level.number, piece.number));
                ASSERT_EQ(got.status, zrough::PieceStatus::ready);
                expect_sound(scene, got.moves, level.z);
                for (int k = 1; k <= got.piece.count(); ++k) EXPECT_EQ(got.piece.c(k).done, 1) << k;
                for (const auto& c : piece.contours) {
                    if (c.ring == -1 && !got.piece.singles.empty()) continue;  // collapsed to its point
                    const auto at = testkit::loop_visits(got.moves, c.points);
                    EXPECT_GE(at.size(), c.points.size() - 1) << "ring " << c.ring << (c.island ? " island" : "");
                }
            }
        }
    }
}

}  // namespace

namespace {

// The pass file is the run's own scratch file: one that cannot be read back stops the run with a
// reported error instead of leaving the ring uncut without a word.
TEST_F(PocketRings, UnreadablePassFileStopsTheRun) {
    std::filesystem::remove(zone.tmp_file("first.tmp"));
    EXPECT_THROW(zrough::detail::read_pass_file(), tvk::ProgramStop);
    EXPECT_NE(zone.console.text().find("first.tmp ???"), std::string::npos);
    EXPECT_NE(testkit::read_file(zone.tmp_file("tvkerror.prg")).find("first.tmp ???"), std::string::npos);
}

}  // namespace

namespace {

// A piece of one ring after earlier pieces of the level is entered by a ramp down along the ring from
// its point nearest to where the tool is, at the ramp angle.
TEST_F(PocketRings, SingleRingAfterEarlierPiecesRampsFromTheNearestPoint) {
    testkit::RoughScene scene;
    scene.max_levels = 1;
    scene.step = 40.0f;  // one ring: the section itself
    scene.small_last_ring = false;
    const auto fx = make(scene);
    ASSERT_EQ(fx.levels[0].pieces[0].contours.size(), 1u);
    auto drive = passdrive::drive_for(fx);
    drive.links.separator_counter = 2;
    drive.last = {50, -20, 0};  // below the lower side at x 50
    const auto got = passdrive::drive_piece(zone, fx, drive);
    ASSERT_EQ(got.status, zrough::PieceStatus::ready);
    std::size_t i = 0;
    while (i < got.moves.size() && got.moves[i].code != -1002) ++i;
    ASSERT_LT(i + 1, got.moves.size());
    // The ramp's first approach point lies over (50, 5.5), the ring's nearest point.
    std::size_t top = i;
    while (top + 1 < got.moves.size() && got.moves[top + 1].code == -1002 &&
           std::hypot(got.moves[top + 1].x - got.moves[top].x, got.moves[top + 1].y - got.moves[top].y) < 0.002f) {
        ++top;
    }
    EXPECT_NEAR(got.moves[top].x, 50.0f, 0.002f);
    EXPECT_NEAR(got.moves[top].y, 5.5f, 0.002f);
    expect_sound(scene, got.moves, fx.levels[0].z);
    EXPECT_EQ(got.moves.back().z, fx.levels[0].z);
}

}  // namespace

namespace {

// Three square rings 50, 40 and 30 wide round (20, 20) on a section of the outer one, and two short
// open contours that become single points at a and b; machined at level 20 with a pass step of 5.
passdrive::Driven three_rings(const testkit::CalcZone& zone, zrough::Point a, zrough::Point b) {
    std::vector<testkit::XYZ> section, piece;
    passdrive::add_polyline(section, {{-5, -5, 0}, {45, -5, 0}, {45, 45, 0}, {-5, 45, 0}, {-5, -5, 0}});
    passdrive::add_polyline(piece, {{-5, -5, 0}, {45, -5, 0}, {45, 45, 0}, {-5, 45, 0}, {-5, -5, 0}});
    passdrive::add_polyline(piece, {{0, 0, 0}, {40, 0, 0}, {40, 40, 0}, {0, 40, 0}, {0, 0, 0}});
    passdrive::add_polyline(piece, {{5, 5, 0}, {35, 5, 0}, {35, 35, 0}, {5, 35, 0}, {5, 5, 0}});
    for (const auto& p : {a, b}) passdrive::add_polyline(piece, {{p.x, p.y + 0.1f, 0}, {p.x, p.y, 0}});
    testkit::RoughScene scene;
    passdrive::Drive drive;
    drive.settings = passdrive::settings_for(scene);
    return passdrive::drive_records(zone, section, piece, 20.0f, drive);
}

// The next ring is entered from the rings machined before it: a short open contour kept as a single
// point is done but was never cut, so the way to the ring is not taken from it.
TEST_F(PocketRings, NextRingIsEnteredFromTheRingsMachinedBefore) {
    const auto got = three_rings(zone, {20, 7}, {21, 2.5f});
    ASSERT_EQ(got.status, zrough::PieceStatus::ready);
    ASSERT_EQ(got.piece.singles.size(), 2u);
    for (const auto& s : got.piece.singles) EXPECT_EQ(s.visited, 1);
    // After the ramp down onto the inner ring every ring follows straight from the one before.
    const std::size_t i = first_cut(got.moves);
    ASSERT_LT(i, got.moves.size());
    for (std::size_t k = i; k < got.moves.size(); ++k) {
        EXPECT_EQ(got.moves[k].code, -1003) << k;
        EXPECT_EQ(got.moves[k].z, 20.0f) << k;
    }
    // The middle ring starts at its point nearest to where the tool left the inner one, (20, 5).
    std::size_t at = i;
    while (at < got.moves.size() && !(got.moves[at].x == 20.0f && got.moves[at].y == 0.0f)) ++at;
    ASSERT_LT(at, got.moves.size());
    EXPECT_EQ(got.moves[at - 1].x, 20.0f);
    EXPECT_EQ(got.moves[at - 1].y, 5.0f);
}

}  // namespace

namespace {

// A single point nearest to the way in from the entry point to the next ring is visited on that way,
// from the entry point where the tool stands.
TEST_F(PocketRings, SinglePointBesideTheWayInIsVisitedFromTheEntryPoint) {
    // The first point is visited from the inner ring, the second lies beside the way (5, 5)-(0, 5).
    const auto got = three_rings(zone, {33, 7}, {2.5f, 4.5f});
    ASSERT_EQ(got.status, zrough::PieceStatus::ready);
    ASSERT_EQ(got.piece.singles.size(), 2u);
    for (const auto& s : got.piece.singles) {
        EXPECT_EQ(s.visited, 1);
        int visits = 0;
        for (std::size_t i = 0; i < got.moves.size(); ++i) {
            const auto& m = got.moves[i];
            if (m.x != s.x || m.y != s.y) continue;
            ++visits;
            ASSERT_GT(i, 0u);
            ASSERT_LT(i + 1, got.moves.size());
            EXPECT_EQ(m.code, -1003);
            EXPECT_EQ(got.moves[i - 1].x, got.moves[i + 1].x);  // back to the leaving point
            EXPECT_EQ(got.moves[i - 1].y, got.moves[i + 1].y);
        }
        EXPECT_EQ(visits, 1) << s.x << " " << s.y;
    }
}

}  // namespace
