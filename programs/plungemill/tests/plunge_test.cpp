// Plunging a level, and the other plunge and resampling routines, on a real z-buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/lib/outilres.h"
#include "foundation/unitio.h"
#include "programs/plungemill/alternatives.h"
#include "programs/plungemill/htable.h"
#include "programs/plungemill/plunge.h"
#include "testkit/calcrun.h"
#include "testkit/testkit.h"

namespace plunge {
namespace {

using calc::Point;

TEST(Stretches, VerticalMovesEndThemAndRapidsDoNotStartThem) {
    const int R = calc::kRapidMove, A = calc::kApproachMove, C = calc::kCutMove;
    struct Case {
        const char* what;
        std::vector<Point> points;
        std::vector<int> codes;
        int pos, start, end;
    } cases[] = {
        {"rapids only", {{0, 0, 5}, {10, 0, 5}, {10, 10, 5}}, {R, R, R}, 1, 4, 3},
        {"down, across, up",
         {{0, 0, 5}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 10, 5}},
         {R, A, C, C, R},
         1, 2, 4},
        // Along dx = -dy the move is not vertical: it goes on to the end.
        {"dx = -dy", {{0, 0, 5}, {1, -1, 4}, {2, -2, 3}}, {C, C, C}, 1, 1, 3},
        {"from a later position", {{0, 0, 0}, {5, 0, 0}, {5, 0, 3}, {5, 0, 0}, {9, 0, 0}}, {C, C, R, A, C}, 3, 4, 5},
    };
    for (const Case& c : cases) {
        int start = 0, end = 0;
        next_stretch(c.points, c.codes, static_cast<int>(c.points.size()), c.pos, start, end);
        EXPECT_EQ(start, c.start) << c.what;
        EXPECT_EQ(end, c.end) << c.what;
    }
    const std::vector<int> codes = {R, A, A, C, C, C, R};
    int code = A, e = 0;
    code_run_end(codes, 7, 1, code, e);
    EXPECT_EQ(e, 3);
    EXPECT_EQ(code, C);
    code_run_end(codes, 6, 3, code, e);
    EXPECT_EQ(e, 6);
    EXPECT_EQ(code, C);
}

TEST(Resampling, RunsOfEvenSteps) {
    std::vector<Point> samples;
    // Length 10 with a segment of no length inside it; z follows the segments.
    const std::vector<Point> run = {{0, 0, 0}, {4, 0, -4}, {4, 0, -4}, {10, 0, 2}};
    EXPECT_EQ(resample_run(run, 1, 4, 3.0f, samples), 5);
    const std::vector<Point> want = {{0, 0, 0}, {2.5f, 0, -2.5f}, {5, 0, -3}, {7.5f, 0, -0.5f}, {10, 0, 2}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_FLOAT_EQ(samples[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(samples[i].z, want[i].z) << i;
    }
    // Shorter than the step: its two ends, also when they coincide.
    EXPECT_EQ(resample_run(run, 1, 2, 6.0f, samples), 2);
    EXPECT_EQ(resample_run(run, 2, 3, 6.0f, samples), 2);
    EXPECT_EQ(samples[0], samples[1]);

    // The carrying resamplers.
    std::vector<Point> out;
    float d = 0.0f;
    EXPECT_EQ(resample_segment(0, {0, 0, 0}, {5, 0, 0}, d, 2.0f, out), 2);
    EXPECT_FLOAT_EQ(out[0].x, 2.0f);
    EXPECT_FLOAT_EQ(out[1].x, 4.0f);
    EXPECT_NEAR(d, 1.0f, 1e-5);
    out.clear();
    d = 1.5f;
    EXPECT_EQ(resample_segment(0, {0, 0, 0}, {0.4f, 0, 0}, d, 2.0f, out), 0);
    EXPECT_FLOAT_EQ(d, 1.9f);
    EXPECT_EQ(resample_segment(2, {1, 1, 1}, {1, 1, 1}, d, 2.0f, out), 1);  // no length: carried on
    EXPECT_FLOAT_EQ(d, 1.9f);

    PlungeState state;
    state.echantil = 3.0f;
    out.clear();
    const std::vector<Point> poly = {{0, 0, 0}, {1, 0, 0}, {1.4f, 0, 0}};
    EXPECT_EQ(resample_polyline_xy(state, poly, 1, 3, out), 1);  // shorter than echantil / 2: its start
    out.clear();
    const std::vector<Point> longer = {{0, 0, 0}, {4, 0, 4}, {7, 0, 4}, {8, 0, 4}};
    EXPECT_EQ(resample_polyline_xy(state, longer, 1, 4, out), 4);  // 0, 3, 6 and the end 8
    EXPECT_FLOAT_EQ(out[1].x, 3.0f);
    EXPECT_FLOAT_EQ(out[1].z, 3.0f);
    EXPECT_FLOAT_EQ(out[2].x, 6.0f);
    EXPECT_EQ(resample_polyline_xy(state, longer, 3, 2, out), 0);

    testkit::ConsoleCapture console;
    EXPECT_THROW(resample_run(run, 1, 4, 0.0f, samples), tvk::ProgramStop);
    EXPECT_THROW(resample_segment(0, {0, 0, 0}, {5, 0, 0}, d, -1.0f, out), tvk::ProgramStop);
}

// A stock of height 0 over 0..60 x 0..60 (cells 0.5, margin 10 at -10), a flat tool of radius 5: the
// working and escape cutters 4.5, the clearance cutter 8, the stock cutter 5.
struct Plunging : ::testing::Test {
    void SetUp() override {
        htable_reset();
        tvk::unit_close_all();
        int status = 0;
        htable_create(10000, 1000, status);
        ASSERT_EQ(zbuf.create_grid(0.5f, 0, 60, 0, 60, 10, -10), 0);
        zbuf.fill_rect(0.0f);
        state.zbuf = &zbuf;
        state.radius = 5.0f;
        state.echantil = 3.0f;
        state.approach = 2.0f;
        state.safe_height = 12.0f;
        state.working_cutter = state.escape_cutter = zbuf.add_cutter(0, 4.5f);
        state.clearance_cutter = zbuf.add_cutter(0, 8.0f);
        state.stock_cutter = zbuf.add_cutter(0, 5.0f);
        escape_directions(state, 36);
        calc::crfres(state.out_unit, out.file("plungemill.res"), 7, 10.0f);
    }
    void TearDown() override {
        tvk::unit_close_all();
        htable_reset();
    }
    std::vector<testkit::ResultPosition> records() {
        tvk::unit_close(state.out_unit);
        return testkit::read_result_file(out.file("plungemill.res")).positions;
    }
    testkit::TempDir out;
    calc::ZBuffer zbuf;
    PlungeState state;
};

void expect_records(const std::vector<testkit::ResultPosition>& got, const std::vector<testkit::ResultPosition>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-3) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-3) << i;
        EXPECT_NEAR(got[i].z, want[i].z, 1e-3) << i;
        EXPECT_EQ(got[i].code, want[i].code) << i;
    }
}

TEST_F(Plunging, FirstAndLaterPlungeRecords) {
    plunge_point_new(state, {10, 10, 0});  // at the stock height: not plunged
    plunge_point_new(state, {10, 10, -3});
    plunge_point_new(state, {10, 10.0005f, -3});  // at the last plunge's place: dropped
    plunge_point_new(state, {14, 10, -3});        // every escape blocked: straight up over the last
    EXPECT_EQ(state.update_count, 2);
    EXPECT_EQ(state.last, (Point{14, 10, -3}));
    const int R = calc::kRapidMove, C = calc::kCutMove;
    expect_records(records(), {{10, 10, 12, R}, {10, 10, 0, R}, {10, 10, -3, C},
                               {10, 10, 2, R}, {14, 10, 2, R}, {14, 10, 0, R}, {14, 10, -3, C}});
    // The stock is lowered under the working cutter.
    EXPECT_LE(zbuf.drop_cutter(10, 10, state.working_cutter), -3.0f + 1e-6f);
}

// Near the edge of a grid with a small margin the cutters, the escape test and the link reach past
// the grid: what lies outside holds no material and is not cut.
TEST_F(Plunging, QueriesPastTheGridReadNoMaterial) {
    calc::ZBuffer narrow;
    ASSERT_EQ(narrow.create_grid(0.5f, 0, 60, 0, 60, 0.5f, -10), 0);
    narrow.fill_rect(0.0f);
    state.zbuf = &narrow;
    state.working_cutter = state.escape_cutter = narrow.add_cutter(0, 4.5f);
    state.clearance_cutter = narrow.add_cutter(0, 8.0f);
    state.stock_cutter = narrow.add_cutter(0, 5.0f);
    plunge_point_new(state, {59, 30, -3});
    plunge_point_new(state, {59, 1, -3});
    plunge_point_new(state, {60, 60, -3});
    EXPECT_EQ(state.update_count, 3);
    EXPECT_LE(narrow.drop_cutter(59, 30, state.working_cutter), -3.0f + 1e-6f);
    // Directions that leave the grid find no material there: free, so the escapes go sideways.
    int plunges = 0;
    for (const auto& r : records()) plunges += r.code == calc::kCutMove && r.z == -3.0f ? 1 : 0;
    EXPECT_EQ(plunges, 3);
}

TEST_F(Plunging, SideEscapeLeavesThroughTheWidestFreeRun) {
    // A deep hole where the last plunge was, opened towards +x: the directions near 0 degrees are free.
    for (float x = 10; x <= 22; x += 0.25f) zbuf.cut_point(x, 30, -8, state.working_cutter);
    state.first_plunge_done = 1;
    state.last = {10, 30, -8};
    Point e;
    int escape = -2;
    choose_escape(state, {30, 45, -3}, e, escape);
    ASSERT_EQ(escape, kEscapeSide);
    EXPECT_GT(e.x, 12.0f);  // out along the opening
    EXPECT_NEAR(e.y, 30.0f, 0.6f);
    plunge_point_new(state, {30, 45, -3});
    auto got = records();
    ASSERT_EQ(got.size(), 5u);
    // Sideways at depth + 2, up to the link height, across, down through the clearance to the plunge.
    EXPECT_EQ(got[0].code, calc::kCutMove);
    EXPECT_NEAR(got[0].z, -6.0f, 1e-3);
    EXPECT_EQ(got[1].code, calc::kRapidMove);
    EXPECT_NEAR(got[1].z, 2.0f, 1e-3);  // the stock top 0 + approach
    EXPECT_NEAR(got[2].x, 30.0f, 1e-3);
    EXPECT_NEAR(got[3].z, 0.0f, 1e-3);
    EXPECT_NEAR(got[4].z, -3.0f, 1e-3);
    EXPECT_EQ(got[4].code, calc::kCutMove);
}

TEST_F(Plunging, EscapeTiesAndTheAllOrNothingCases) {
    // A tiny escape cutter over a tall stock of fine cells, with holes at the free directions only.
    calc::ZBuffer fine;
    ASSERT_EQ(fine.create_grid(0.05f, 20, 40, 20, 40, 1, -10), 0);
    state.zbuf = &fine;
    state.escape_cutter = fine.add_cutter(0, 0.15f);
    int hole = fine.add_cutter(0, 0.25f);
    state.last = {30, 30, 0};
    auto open = [&](std::vector<int> free) {
        fine.fill_rect(10.0f);
        for (int i : free) {
            const EscapeDirection& d = state.directions[static_cast<std::size_t>(i - 1)];
            fine.cut_point(30 + d.dx, 30 + d.dy, -5, hole);
        }
        Point e;
        int escape = -2;
        choose_escape(state, {40, 40, 0}, e, escape);
        int k = 0;
        for (int i = 1; i <= 36; ++i) {
            const EscapeDirection& d = state.directions[static_cast<std::size_t>(i - 1)];
            if (std::fabs(30 + d.dx - e.x) < 1e-4f && std::fabs(30 + d.dy - e.y) < 1e-4f) k = i;
        }
        return std::pair<int, int>(escape, k);
    };
    std::vector<int> runs;
    for (int i = 5; i <= 9; ++i) runs.push_back(i);
    for (int i = 20; i <= 30; ++i) runs.push_back(i);
    EXPECT_EQ(open(runs), (std::pair<int, int>(kEscapeSide, 25)));
    EXPECT_EQ(open({1, 2, 3, 34, 35, 36}), (std::pair<int, int>(kEscapeSide, 2)));  // no wrap; the first wins
    EXPECT_EQ(open({}).first, kEscapeBlocked);
    std::vector<int> all;
    for (int i = 1; i <= 36; ++i) all.push_back(i);
    EXPECT_EQ(open(all).first, kEscapeOpen);
    Point e;
    int escape = 0;
    choose_escape(state, {30.0005f, 30, -1}, e, escape);
    EXPECT_EQ(escape, kEscapeNone);
}

TEST_F(Plunging, SharedRunPointsAreOfferedOnce) {
    EXPECT_EQ(is_new_point({1, 2, 3}), -1);
    EXPECT_EQ(is_new_point({1, 2, 3}), 1);
    htable_free();
    testkit::ConsoleCapture console;
    EXPECT_EQ(is_new_point({1, 2, 3}), -1);  // no table: treated as new
    EXPECT_NE(console.text().find(" pb htable"), std::string::npos);
}

// One level as the roughing program writes it: to each piece at the safe height, down, the approach,
// the cutting loop, back up; the stock stands 3 above the level.
TEST_F(Plunging, SyntheticLevelPlungesOnItsCuttingRuns) {
    const int R = calc::kRapidMove, A = calc::kApproachMove, C = calc::kCutMove;
    const float z = -3.0f, safe = 12.0f;
    std::string input = out.file("outil7.res");
    calc::crfres(20, input, 7, 10.0f);
    auto piece = [&](std::vector<Point> loop) {
        calc::ecores(20, loop[0].x, loop[0].y, safe, R);
        calc::ecores(20, loop[0].x, loop[0].y, z + 2, R);
        calc::ecores(20, loop[0].x, loop[0].y, z, A);
        for (std::size_t i = 1; i < loop.size(); ++i) calc::ecores(20, loop[i].x, loop[i].y, z, C);
        calc::ecores(20, loop.back().x, loop.back().y, safe, R);
    };
    piece({{10, 10, 0}, {50, 10, 0}, {50, 50, 0}, {10, 50, 0}, {10, 10, 0}});
    piece({{20, 20, 0}, {40, 20, 0}, {40, 40, 0}, {20, 40, 0}, {20, 20, 0}});
    tvk::unit_close(20);

    // Read back with the result reader, as the program reads its input.
    std::vector<Point> points;
    std::vector<int> codes;
    int hi = 0;
    float hr = 0;
    calc::open_result_path(20, input, hi, hr);
    for (;;) {
        Point p;
        int code = 0;
        bool end = false;
        calc::read_result_record(20, p.x, p.y, p.z, code, end);
        if (end) break;
        points.push_back(p), codes.push_back(code);
    }
    tvk::unit_close(20);
    ASSERT_EQ(points.size(), 16u);
    plunge_level(state, points, codes, static_cast<int>(points.size()));
    auto got = records();
    ASSERT_GT(state.update_count, 10);

    // Every plunge (a cut straight down) lies on a cutting segment at the level's height, and the link
    // before it is at least the approach above the deeper ends.
    auto on_cut = [&](const testkit::ResultPosition& r) {
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (codes[i] != C) continue;
            const Point &a = points[i - 1], &b = points[i];
            float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            float t = ((r.x - a.x) * dx + (r.y - a.y) * dy) / len2;
            float fx = a.x + t * dx, fy = a.y + t * dy;
            if (t >= -1e-4f && t <= 1 + 1e-4f && std::hypot(r.x - fx, r.y - fy) < 1e-3f) return true;
        }
        return false;
    };
    int plunges = 0;
    float last_z = 0;
    for (std::size_t i = 1; i < got.size(); ++i) {
        const auto &r = got[i], &before = got[i - 1];
        if (r.code != C || before.x != r.x || before.y != r.y) continue;
        ++plunges;
        EXPECT_TRUE(on_cut(r)) << r.x << " " << r.y;
        EXPECT_NEAR(r.z, z, 1e-3);
        if (plunges > 1) {
            float h = -1e9f;
            for (std::size_t j = i - 1; j > 0 && got[j].code == R && got[j].x == r.x && got[j].y == r.y; --j)
                h = std::max(h, got[j].z);
            EXPECT_GE(h, state.approach + std::max(r.z, last_z) - 1e-3f) << i;
            EXPECT_GE(h, 0.0f + state.approach - 1e-3f) << i;  // above the stock top where it still stands
        }
        last_z = r.z;
    }
    EXPECT_EQ(plunges, state.update_count);
}

TEST_F(Plunging, TheOtherPlungeRoutines) {
    state.rcoin = 0;
    state.radius = 5;
    state.echantil = 3;
    escape_vector(state, 0.0f, 0, 0);
    EXPECT_NEAR(std::hypot(state.escape_vx, state.escape_vy), 3.0f, 1e-5);
    EXPECT_LT(state.escape_vy, 0.0f);  // turned over for parameter 8 = 0, parameter 21 not 1 or 3
    state.echantil = 50;               // outside the arc sine's domain: taken at its edge, not NaN
    escape_vector(state, 100.0f, 1, 1);
    EXPECT_TRUE(std::isfinite(state.escape_vx) && std::isfinite(state.escape_vy));

    plunge_point_old(state, {10, 10, -3});
    testkit::ConsoleCapture console;
    Point e;
    int code = 5;
    escape_point(state, {10, 10, -2}, e, code);
    EXPECT_EQ(code, -1);
    EXPECT_NE(console.text().find("points  identiques der p2 :"), std::string::npos);
    plunge_point_old(state, {14, 10, -3});
    EXPECT_EQ(state.update_count, 2);
    EXPECT_THROW(plunge_point_holder(state, {30, 30, -3}), tvk::ProgramStop);  // no holder registered

    std::string points = out.write("cut.res", "     10.00         7         0     0\n"
                                              "    30.000    30.000    -6.000 -1003\n");
    cut_points_file(state, points);
    EXPECT_LE(zbuf.drop_cutter(30, 30, state.working_cutter), -6.0f + 1e-6f);
    auto got = records();
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[3].code, calc::kCutMove);  // the old routine leaves the last hole at the link height
    EXPECT_NEAR(got[3].x, 10.0f, 1e-3);
}

}  // namespace
}  // namespace plunge
