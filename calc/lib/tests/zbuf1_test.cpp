#include "calc/lib/zbuf1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "testkit/testkit.h"

namespace {

using namespace calc;

class Zbuf : public ::testing::Test {
protected:
    void SetUp() override { zbuf_reset(); }
    void TearDown() override { zbuf_reset(); }

    static float at(int ix, int iy) {
        const ZbufView v = zbuf_view();
        return v.heights[static_cast<std::size_t>(ix) + static_cast<std::size_t>(iy) * static_cast<std::size_t>(v.nx)];
    }
    static float cx(int ix) { return zbuf_view().x0 + static_cast<float>(ix) * zbuf_view().cell; }
    static float cy(int iy) { return zbuf_view().y0 + static_cast<float>(iy) * zbuf_view().cell; }
    static float dist_to_segment(float px, float py, float x1, float y1, float x2, float y2) {
        const double dx = x2 - x1, dy = y2 - y1, l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / l2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        return static_cast<float>(std::hypot(px - (x1 + t * dx), py - (y1 + t * dy)));
    }
    // The highest cell whose centre lies within r of the segment, by looking at every cell.
    static float brute_max(float x1, float y1, float x2, float y2, float r) {
        const ZbufView v = zbuf_view();
        float best = kZbufNone;
        for (int j = 0; j < v.ny; ++j)
            for (int i = 0; i < v.nx; ++i)
                if (dist_to_segment(cx(i), cy(j), x1, y1, x2, y2) <= r) best = std::max(best, at(i, j));
        return best;
    }
};

TEST_F(Zbuf, CreationLaysOutTheGridAroundTheBox) {
    ASSERT_EQ(zbuf_create_grid(2.0f, 0.0f, 10.0f, 0.0f, 20.0f, 5.0f, 3.5f), 0);
    const ZbufView v = zbuf_view();
    EXPECT_EQ(v.x0, -7.0f);
    EXPECT_EQ(v.y0, -7.0f);
    EXPECT_EQ(v.nx, 13);
    EXPECT_EQ(v.ny, 18);
    EXPECT_EQ(at(12, 17), 3.5f);
    float a, b, c, d;
    zbuf_get_box(a, b, c, d);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 10.0f);
    EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(d, 20.0f);
    EXPECT_EQ(zbuf_get_step(), 2.0f);
    // A box that is inverted or a cell that is no size makes no grid.
    EXPECT_EQ(zbuf_create_grid(1.0f, 10.0f, 0.0f, 0.0f, 20.0f, 5.0f, 0.0f), -1);
    EXPECT_EQ(zbuf_view().heights, nullptr);
    EXPECT_EQ(zbuf_create_grid(0.0f, 0.0f, 10.0f, 0.0f, 20.0f, 5.0f, 0.0f), -1);
}

TEST_F(Zbuf, CutterTables) {
    EXPECT_EQ(zbuf_add_cutter(0.0f, 5.0f), -1);  // no grid yet
    ASSERT_EQ(zbuf_create_grid(2.0f, 0.0f, 10.0f, 0.0f, 20.0f, 5.0f, 0.0f), 0);
    const int flat = zbuf_add_cutter(0.0f, 5.0f);
    const int ball = zbuf_add_cutter(3.0f, 0.0f);
    const int torus = zbuf_add_cutter(2.0f, 5.0f);
    EXPECT_EQ(flat, 0);
    EXPECT_EQ(ball, 1);
    EXPECT_EQ(torus, 2);
    EXPECT_EQ(zbuf_cutter_table_length(flat), 82284);
    EXPECT_EQ(zbuf_cutter_entry(flat, 0), 0.0f);
    EXPECT_EQ(zbuf_cutter_entry(flat, 25000), 0.0f);
    EXPECT_EQ(zbuf_cutter_entry(flat, 25001), -99999.0f);
    EXPECT_EQ(zbuf_cutter_entry(flat, 82283), -99999.0f);
    // The ball's stored radius is its corner radius: the table is sized for 3.
    EXPECT_EQ(zbuf_cutter_table_length(ball), static_cast<int>(std::lround((3 * 1.4142135 + 2) * (3 * 1.4142135 + 2) * 1000)));
    EXPECT_EQ(zbuf_cutter_entry(ball, 0), 3.0f);
    EXPECT_FLOAT_EQ(zbuf_cutter_entry(ball, 5000), std::sqrt(4.0f));
    EXPECT_EQ(zbuf_cutter_entry(ball, 9000), 0.0f);
    EXPECT_EQ(zbuf_cutter_entry(ball, 9001), -99999.0f);
    // Torus R 5, corner 2: flat at 2 out to r = 3, then the corner circle.
    EXPECT_EQ(zbuf_cutter_entry(torus, 0), 2.0f);
    EXPECT_EQ(zbuf_cutter_entry(torus, 8999), 2.0f);
    EXPECT_FLOAT_EQ(zbuf_cutter_entry(torus, 9000), 2.0f);
    EXPECT_FLOAT_EQ(zbuf_cutter_entry(torus, 16000), std::sqrt(3.0f));
    EXPECT_NEAR(zbuf_cutter_entry(torus, 25000), 0.0f, 1e-3f);
    EXPECT_EQ(zbuf_cutter_entry(torus, 25001), -99999.0f);
}

TEST_F(Zbuf, IndexesAreHandedOutOnceAndTenAtMost) {
    ASSERT_EQ(zbuf_create_grid(1.0f, 0.0f, 10.0f, 0.0f, 10.0f, 5.0f, 0.0f), 0);
    EXPECT_EQ(zbuf_add_cutter(0.0f, 1.0f), 0);
    zbuf_free_cutter(0);
    EXPECT_EQ(zbuf_cutter_table_length(0), 0);
    EXPECT_EQ(zbuf_drop_cutter(5.0f, 5.0f, 0), kZbufNone);  // a freed cutter answers nothing
    zbuf_cut_point(5.0f, 5.0f, -3.0f, 0);
    EXPECT_EQ(at(10, 10), 0.0f);
    EXPECT_EQ(zbuf_add_cutter(0.0f, 1.0f), 1);
    for (int k = 2; k < 10; ++k) EXPECT_EQ(zbuf_add_cutter(0.0f, 1.0f), k);
    EXPECT_EQ(zbuf_add_cutter(0.0f, 1.0f), -1);
    EXPECT_EQ(zbuf_drop_cutter(5.0f, 5.0f, 10), kZbufNone);
    EXPECT_EQ(zbuf_drop_cutter(5.0f, 5.0f, -1), kZbufNone);
}

TEST_F(Zbuf, RaiseAndFill) {
    ASSERT_EQ(zbuf_create_grid(1.0f, 0.0f, 10.0f, 0.0f, 10.0f, 2.0f, -1.0f), 0);  // x0 = y0 = -3
    zbuf_raise_segment(0.0f, 0.0f, 5.0f, 10.0f, 0.0f, 5.0f);
    for (int i = 3; i <= 13; ++i) EXPECT_EQ(at(i, 3), 5.0f) << i;
    EXPECT_EQ(at(2, 3), -1.0f);
    EXPECT_EQ(at(3, 4), -1.0f);
    // Only a higher height raises a cell; points outside the grid are ignored.
    zbuf_raise_segment(0.0f, 0.0f, 2.0f, 10.0f, 0.0f, 2.0f);
    EXPECT_EQ(at(5, 3), 5.0f);
    zbuf_raise_segment(-50.0f, -50.0f, 9.0f, -40.0f, -50.0f, 9.0f);
    // A segment shorter than a cell raises its two end points only.
    zbuf_raise_segment(2.0f, 5.0f, 7.0f, 2.9f, 5.0f, 7.0f);
    EXPECT_EQ(at(5, 8), 7.0f);
    EXPECT_EQ(at(6, 8), 7.0f);
    zbuf_fill_rect(4.0f);
    EXPECT_EQ(at(3, 3), 4.0f);
    EXPECT_EQ(at(13, 13), 4.0f);
    EXPECT_EQ(at(2, 3), -1.0f);   // the margin keeps its height
    EXPECT_EQ(at(14, 14), -1.0f);
}

// A ball cutter moved along a level line cuts the swept surface z - sqrt(R^2 - d^2) to within the
// error of sampling at one cell; cells farther than the footprint stay as they were.
TEST_F(Zbuf, CutFollowsTheSweptSurfaceOfABall) {
    const float cell = 0.25f, rb = 3.0f, z = 5.0f;
    ASSERT_EQ(zbuf_create_grid(cell, 0.0f, 20.0f, 0.0f, 10.0f, 4.0f, 10.0f), 0);
    const int ball = zbuf_add_cutter(rb, 0.0f);
    zbuf_cut_segment(3.0f, 5.0f, z, 17.0f, 5.0f, z, ball);
    const float along = cell / 2.0f;  // the farthest a cell lies from a sample along the path
    const ZbufView v = zbuf_view();
    int compared = 0;
    for (int j = 0; j < v.ny; ++j)
        for (int i = 0; i < v.nx; ++i) {
            const float d = dist_to_segment(cx(i), cy(j), 3.0f, 5.0f, 17.0f, 5.0f);
            if (d <= 2.5f) {
                const float exact = z - std::sqrt(rb * rb - d * d);
                const float tolerance = std::sqrt(rb * rb - d * d) - std::sqrt(rb * rb - d * d - along * along) + 1e-3f;
                EXPECT_NEAR(at(i, j), exact, tolerance) << i << "," << j;
                EXPECT_GE(at(i, j), exact - 2e-3f);  // sampling never cuts below the swept surface
                ++compared;
            } else if (d > rb + cell) {
                EXPECT_EQ(at(i, j), 10.0f) << i << "," << j;
            }
        }
    EXPECT_GT(compared, 1000);
    // The cutter placed where it cut touches the cut surface: it drops to the cut height.
    EXPECT_NEAR(zbuf_drop_cutter(10.0f, 5.0f, ball), z, 1e-4f);
    EXPECT_NEAR(zbuf_drop_cutter(3.0f, 5.0f, ball), z, 1e-4f);
}

TEST_F(Zbuf, DropOverLevelStock) {
    ASSERT_EQ(zbuf_create_grid(0.5f, 0.0f, 20.0f, 0.0f, 20.0f, 10.0f, 2.0f), 0);
    const int flat = zbuf_add_cutter(0.0f, 4.0f);
    const int ball = zbuf_add_cutter(3.0f, 0.0f);
    const int torus = zbuf_add_cutter(1.0f, 4.0f);
    EXPECT_EQ(zbuf_drop_cutter(10.0f, 10.0f, flat), 2.0f);
    EXPECT_EQ(zbuf_drop_cutter(10.0f, 10.0f, ball), 5.0f);
    EXPECT_EQ(zbuf_drop_cutter(10.0f, 10.0f, torus), 3.0f);
    // A flat cutter over a step meets it with its edge.
    zbuf_cut_point(10.0f, 10.0f, 0.0f, flat);
    EXPECT_EQ(zbuf_drop_cutter(10.0f, 10.0f, flat), 0.0f);
    EXPECT_EQ(zbuf_drop_cutter(11.0f, 10.0f, flat), 2.0f);
}

TEST_F(Zbuf, FootprintsAreClippedToTheGrid) {
    ASSERT_EQ(zbuf_create_grid(1.0f, 0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 1.0f), 0);  // x0 = -1, 13 cells
    const int flat = zbuf_add_cutter(0.0f, 3.0f);
    // Wholly outside: nothing changes, nothing is found.
    zbuf_cut_point(-100.0f, 5.0f, -5.0f, flat);
    zbuf_cut_segment(-100.0f, -100.0f, -5.0f, -50.0f, 200.0f, -5.0f, flat);
    EXPECT_EQ(zbuf_drop_cutter(-100.0f, 5.0f, flat), kZbufNone);
    EXPECT_EQ(zbuf_max_in_disc(500.0f, 5.0f, 2.0f), kZbufNone);
    EXPECT_EQ(zbuf_max_along_segment(-100.0f, -100.0f, -100.0f, 100.0f, 2.0f), kZbufNone);
    const ZbufView v = zbuf_view();
    for (int j = 0; j < v.ny; ++j)
        for (int i = 0; i < v.nx; ++i) ASSERT_EQ(at(i, j), 1.0f);
    // Across the edge: the cells inside are cut exactly as an unclipped cut would.
    zbuf_cut_point(-1.0f, 5.0f, -5.0f, flat);
    EXPECT_EQ(at(0, 6), -5.0f);
    EXPECT_EQ(at(3, 6), -5.0f);
    EXPECT_EQ(at(4, 6), 1.0f);
    EXPECT_EQ(zbuf_drop_cutter(-2.0f, 5.0f, flat), -5.0f);
    EXPECT_EQ(zbuf_max_along_segment(-3.0f, 5.0f, 30.0f, 5.0f, 0.5f), 1.0f);
}

TEST_F(Zbuf, SegmentQueryCoversTheSweptDisc) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> h(0.0f, 100.0f), pos(-5.0f, 25.0f), rad(0.0f, 4.0f), len(0.0f, 1.5f);
    for (const float cell : {1.0f, 2.0f, 0.5f, 0.1f}) {
        zbuf_reset();
        ASSERT_EQ(zbuf_create_grid(cell, 0.0f, cell * 20.0f, 0.0f, cell * 20.0f, 0.0f, 0.0f), 0);
        const ZbufView v = zbuf_view();
        for (int j = 0; j < v.ny; ++j)
            for (int i = 0; i < v.nx; ++i) {
                const float z = h(rng);
                zbuf_raise_segment(cx(i), cy(j), z, cx(i), cy(j), z);
            }
        for (int trial = 0; trial < 150; ++trial) {
            const float s = cell * 20.0f / 20.0f;
            const float x1 = pos(rng) * s, y1 = pos(rng) * s, r = rad(rng) * s;
            // Long and very short segments, those that fall to the midpoint disc among them.
            const float l = trial % 3 == 0 ? len(rng) * std::sqrt(cell) : pos(rng) * s;
            const float a = static_cast<float>(trial);
            const float x2 = x1 + l * std::cos(a), y2 = y1 + l * std::sin(a);
            const float got = zbuf_max_along_segment(x1, y1, x2, y2, r);
            EXPECT_GE(got, brute_max(x1, y1, x2, y2, r)) << cell << " " << trial;
            EXPECT_LE(got, brute_max(x1, y1, x2, y2, r + 2.0f * cell + std::fabs(l) / 2.0f)) << cell << " " << trial;
        }
    }
}

// A position that is no number names no cell: nothing is raised, cut or found there.
TEST_F(Zbuf, NoNumberNamesNoCell) {
    ASSERT_EQ(zbuf_create_grid(1.0f, 0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 0.0f), 0);
    const int flat = zbuf_add_cutter(0.0f, 2.0f);
    const float nan = std::nanf("");
    zbuf_raise_segment(nan, 5.0f, 9.0f, nan, 5.0f, 9.0f);
    zbuf_raise_segment(5.0f, nan, 9.0f, 5.0f, nan, 9.0f);
    zbuf_cut_point(nan, 5.0f, -9.0f, flat);
    const ZbufView v = zbuf_view();
    for (int j = 0; j < v.ny; ++j)
        for (int i = 0; i < v.nx; ++i) ASSERT_EQ(at(i, j), 0.0f) << i << "," << j;
    EXPECT_EQ(zbuf_max_in_disc(nan, 5.0f, 1.0f), kZbufNone);
    EXPECT_EQ(zbuf_drop_cutter(5.0f, nan, flat), kZbufNone);
}

TEST_F(Zbuf, DiscQuery) {
    ASSERT_EQ(zbuf_create_grid(1.0f, 0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 0.0f), 0);  // x0 = -1
    zbuf_raise_segment(8.0f, 5.0f, 4.0f, 8.0f, 5.0f, 4.0f);
    EXPECT_EQ(zbuf_max_in_disc(5.0f, 5.0f, 2.0f), 4.0f);  // 3 away: within r + cell, bound included
    EXPECT_EQ(zbuf_max_in_disc(5.0f, 5.0f, 1.9f), 0.0f);
}

TEST_F(Zbuf, SaveAndLoadRoundTrip) {
    testkit::TempDir dir;
    ASSERT_EQ(zbuf_create_grid(0.5f, -3.0f, 7.0f, 1.0f, 4.0f, 1.5f, 0.0f), 0);
    zbuf_raise_segment(-3.0f, 1.0f, 2.5f, 7.0f, 4.0f, -0.5f);
    const int flat = zbuf_add_cutter(0.0f, 1.0f);
    zbuf_cut_point(2.0f, 2.0f, -1.25f, flat);
    const ZbufView before = zbuf_view();
    const std::vector<float> heights(before.heights, before.heights + before.nx * before.ny);
    const std::string file = dir.file("grid.bin");
    ASSERT_EQ(zbuf_save_grid(file), 0);
    const std::string bytes = testkit::read_file(file);
    ASSERT_EQ(bytes.size(), 36 + 4 * heights.size());
    std::int32_t nx;
    std::memcpy(&nx, bytes.data() + 28, 4);
    EXPECT_EQ(nx, before.nx);

    zbuf_reset();
    ASSERT_EQ(zbuf_load_grid(file), 0);
    const ZbufView after = zbuf_view();
    EXPECT_EQ(after.x0, before.x0);
    EXPECT_EQ(after.y0, before.y0);
    EXPECT_EQ(after.cell, 0.5f);
    EXPECT_EQ(after.nx, before.nx);
    EXPECT_EQ(after.ny, before.ny);
    EXPECT_EQ(std::vector<float>(after.heights, after.heights + after.nx * after.ny), heights);
    float a, b, c, d;
    zbuf_get_box(a, b, c, d);
    EXPECT_EQ(a, -3.0f);
    EXPECT_EQ(d, 4.0f);

    // Sizes that disagree with the file are refused, and the grid stays as it was.
    for (const auto& [what, damaged] : std::vector<std::pair<const char*, std::string>>{
             {"short", bytes.substr(0, bytes.size() - 4)},
             {"header only", bytes.substr(0, 20)},
             {"nx grown", [&] {
                  std::string s = bytes;
                  const std::int32_t big = 1 << 30;
                  std::memcpy(&s[28], &big, 4);
                  return s;
              }()},
             {"ny negative", [&] {
                  std::string s = bytes;
                  const std::int32_t neg = -4;
                  std::memcpy(&s[32], &neg, 4);
                  return s;
              }()}}) {
        testkit::write_file(dir.file("bad.bin"), damaged);
        EXPECT_EQ(zbuf_load_grid(dir.file("bad.bin")), -1) << what;
        EXPECT_EQ(zbuf_view().nx, before.nx) << what;
    }
    EXPECT_EQ(zbuf_load_grid(dir.file("missing.bin")), -1);
    EXPECT_EQ(zbuf_save_grid(dir.file("no/such/dir/grid.bin")), -1);
}

TEST_F(Zbuf, ASecondGridRebuildsTheProfilesForItsCell) {
    ASSERT_EQ(zbuf_create_grid(2.0f, 0.0f, 10.0f, 0.0f, 10.0f, 5.0f, 0.0f), 0);
    const int flat = zbuf_add_cutter(0.0f, 5.0f);
    EXPECT_EQ(zbuf_cutter_table_length(flat), 82284);
    ASSERT_EQ(zbuf_create_grid(0.5f, 0.0f, 40.0f, 0.0f, 40.0f, 5.0f, 0.0f), 0);
    const float w = 5.0f * 1.4142135f + 0.5f;
    EXPECT_EQ(zbuf_cutter_table_length(flat), static_cast<int>(std::lround(w * w * 1000.0f)));
    zbuf_cut_point(20.0f, 20.0f, -1.0f, flat);
    EXPECT_EQ(zbuf_drop_cutter(20.0f, 20.0f, flat), -1.0f);
}

TEST_F(Zbuf, ByReferenceFormsAndTheStep) {
    testkit::TempDir dir;
    int status = -7;
    wf_create_grid(1.0f, 0.0f, 10.0f, 0.0f, 10.0f, 2.0f, 0.0f, status);
    EXPECT_EQ(status, 0);
    int k = -7;
    wf_add_cutter(0.0f, 2.0f, k);
    EXPECT_EQ(k, 0);
    wf_cut_point(5.0f, 5.0f, -1.0f, k);
    float h = 0.0f;
    wf_drop_cutter(5.0f, 5.0f, k, h);
    EXPECT_EQ(h, -1.0f);
    wf_max_in_disc(5.0f, 5.0f, 0.5f, h);
    EXPECT_EQ(h, -1.0f);
    // Names come blank-padded.
    const std::string holder = dir.write("h.hld", "#2 3 4\n");
    std::string padded = holder + "      ";
    int hk = -7;
    wf_add_holder(padded.data(), static_cast<int>(padded.size()), 0.0f, 0.0f, hk);
    EXPECT_EQ(hk, 0);
    padded = dir.file("g.bin") + "    ";
    wf_save_grid(padded.data(), static_cast<int>(padded.size()), status);
    EXPECT_EQ(status, 0);
    wf_load_grid(padded.data(), static_cast<int>(padded.size()), status);
    EXPECT_EQ(status, 0);
    float cell = 0.0f;
    wf_get_step(cell);
    EXPECT_EQ(cell, 1.0f);
    // A new step rebuilds the tables for it.
    wf_set_step(0.5f);
    const float w = 2.0f * 1.4142135f + 0.5f;
    EXPECT_EQ(zbuf_cutter_table_length(k), static_cast<int>(std::lround(w * w * 1000.0f)));
    wf_free_grid();
    wf_drop_cutter(5.0f, 5.0f, k, h);
    EXPECT_EQ(h, kZbufNone);
    EXPECT_EQ(zbuf_add_cutter(0.0f, 1.0f), 1);  // the cell size stays: profiles may still be registered
}

// A step set below 0 leaves no grid: nothing is raised or found, and the swept-disc query does not
// walk backwards for ever.
TEST_F(Zbuf, AStepBelowZeroIsNoGrid) {
    testkit::TempDir dir;
    ASSERT_EQ(zbuf_create_grid(1.0f, 0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 2.0f), 0);
    zbuf_set_step(-1.0f);
    EXPECT_EQ(zbuf_max_along_segment(1.0f, 1.0f, 9.0f, 9.0f, 1.0f), kZbufNone);
    EXPECT_EQ(zbuf_max_in_disc(5.0f, 5.0f, 3.0f), kZbufNone);
    zbuf_raise_segment(5.0f, 5.0f, 9.0f, 5.0f, 5.0f, 9.0f);
    zbuf_set_step(1.0f);
    EXPECT_EQ(zbuf_max_in_disc(5.0f, 5.0f, 3.0f), 2.0f);
    // Saved without a grid, the file holds the header alone, and loads as nothing.
    zbuf_set_step(-1.0f);
    ASSERT_EQ(zbuf_save_grid(dir.file("none.bin")), 0);
    EXPECT_EQ(testkit::read_file(dir.file("none.bin")).size(), 36u);
    EXPECT_EQ(zbuf_load_grid(dir.file("none.bin")), -1);
}

TEST_F(Zbuf, SectionAndMeshFiles) {
    testkit::TempDir dir;
    ASSERT_EQ(zbuf_create_grid(1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -123456.0f), 0);  // 4 x 4 cells
    zbuf_raise_segment(0.0f, 0.0f, 1.5f, 0.0f, 0.0f, 1.5f);
    zbuf_write_sections(dir.file("s.res"), 0.0f, 1.0f, 0.0f, 0.0f, 3, -1003);
    // Columns first (x 0 and 1, one row each), then the row; a value too wide keeps a blank before it.
    EXPECT_EQ(testkit::read_file(dir.file("s.res")),
              "    10.000         0         0     0\n"
              "     0.000     0.000     1.500 -1003\n"
              " 99999.000 99999.000 99999.000  9999\n"
              "     1.000     0.000 -123456.000 -1003\n"
              " 99999.000 99999.000 99999.000  9999\n"
              "     0.000     0.000     1.500 -1003\n"
              "     1.000     0.000 -123456.000 -1003\n"
              " 99999.000 99999.000 99999.000  9999\n");
    zbuf_write_window_mesh(dir.file("m.txt"), -0.5f, 0.9f, 0.0f, 0.0f);
    EXPECT_EQ(testkit::read_file(dir.file("m.txt")),
              "1 0 * mesh\n1 2\n-1.000000 0.000000 -123456.000000\n0.000000 0.000000 1.500000\n");
    zbuf_write_mesh(dir.file("all.txt"));
    EXPECT_EQ(testkit::read_file(dir.file("all.txt")).substr(0, 15), "1 0 * mesh\n4 4\n");
}

TEST_F(Zbuf, HolderFromDimensions) {
    testkit::TempDir dir;
    const std::string file = dir.write("outil1.hld", "#2 10 20\n");
    EXPECT_EQ(zbuf_add_holder(file, 0.0f, 1.0f), -1);  // no grid yet
    ASSERT_EQ(zbuf_create_grid(1.0f, 0.0f, 40.0f, 0.0f, 40.0f, 0.0f, 0.0f), 0);
    const int k = zbuf_add_holder(file, 30.0f, 1.0f);
    ASSERT_EQ(k, 0);
    // Offset by 2 (clearance + cell): the underside (0, -2)..(12, -2) over the radius 12.
    const float w = 12.0f * 1.4142135f + 1.0f;
    EXPECT_EQ(zbuf_holder_table_length(k), static_cast<int>(std::lround(w * w * 1000.0f)));
    EXPECT_EQ(zbuf_holder_entry(k, 0), 26.0f);
    EXPECT_EQ(zbuf_holder_entry(k, 144000), 26.0f);
    EXPECT_EQ(zbuf_holder_entry(k, 144001), 99999.0f);
    EXPECT_EQ(zbuf_drop_holder(20.0f, 20.0f, k), -26.0f);
    EXPECT_EQ(zbuf_holder_collision(20.0f, 20.0f, -30.0f, k), 4.0f);
    EXPECT_EQ(zbuf_holder_collision(20.0f, 20.0f, -20.0f, k), 0.0f);
    // Outside the creation box the holder meets nothing.
    EXPECT_EQ(zbuf_drop_holder(100.0f, 20.0f, k), kZbufNone);
    EXPECT_EQ(zbuf_holder_collision(100.0f, 20.0f, -100.0f, k), 0.0f);
    EXPECT_EQ(zbuf_add_holder(dir.file("none.hld"), 0.0f, 1.0f), -1);
    EXPECT_EQ(zbuf_add_holder(dir.write("empty.hld", "#3 x\n"), 0.0f, 1.0f), -1);
}

TEST_F(Zbuf, HolderProfileIsCutAfterItsWidestPointAndMitred) {
    testkit::TempDir dir;
    ASSERT_EQ(zbuf_create_grid(1.0f, 0.0f, 40.0f, 0.0f, 40.0f, 0.0f, 0.0f), 0);
    // (0,0) (4,0) (4,3) (10,9) then inward again: the last point is dropped.
    const int k = zbuf_add_holder(dir.write("h.hld", "#1 5\n0 0\n4 0\n4 3\n10 9\n6 20\n"), 0.0f, 0.0f);
    ASSERT_EQ(k, 0);
    // d = 1. The last point moves along the normal of (4,3)-(10,9): (1, -1)/sqrt 2.
    const float rh = 10.0f + 1.0f / std::sqrt(2.0f);
    const float w = rh * 1.4142135f + 1.0f;
    EXPECT_EQ(zbuf_holder_table_length(k), static_cast<int>(std::lround(w * w * 1000.0f)));
    // The underside is at -1 moved down by d again: -2, out to the mitred corner at r = 5.
    EXPECT_EQ(zbuf_holder_entry(k, 0), -2.0f);
    EXPECT_EQ(zbuf_holder_entry(k, 24000), -2.0f);
    // The corner (4, 3) is mitred onto (5, 3 - tan(22.5 deg)); the slope 1 runs from there.
    const float corner_z = 3.0f - std::tan(3.14159265f / 8.0f);
    EXPECT_NEAR(zbuf_holder_entry(k, 49000), corner_z + (7.0f - 5.0f) - 1.0f, 2e-3f);
    // A profile whose widest point is its first, or that folds back on itself, gives no offset.
    EXPECT_EQ(zbuf_add_holder(dir.write("first.hld", "#1 2\n0 0\n-1 5\n"), 0.0f, 0.0f), -1);
    EXPECT_EQ(zbuf_add_holder(dir.write("bad.hld", "#1 3\n0 0\n5 0\n5 0\n"), 0.0f, 0.0f), -1);
}

// Two segments in line make no corner: the point between them moves along their common normal,
// however the unit directions round.
TEST_F(Zbuf, HolderPointsInLineOnASlope) {
    testkit::TempDir dir;
    ASSERT_EQ(zbuf_create_grid(1.0f, 0.0f, 40.0f, 0.0f, 40.0f, 0.0f, 0.0f), 0);
    // (0,0) (1,4) (2,8) lie on z = 4r; d = 1 moves that line to z = 4r - sqrt(17), and the table
    // stands d lower again.
    const int k = zbuf_add_holder(dir.write("slope.hld", "#1 4\n0 0\n1 4\n2 8\n2 20\n"), 0.0f, 0.0f);
    ASSERT_EQ(k, 0);
    const float sqrt17 = std::sqrt(17.0f);
    for (const int i : {1000, 2250, 4000, 6250, 8000}) {
        const float r = std::sqrt(static_cast<float>(i) / 1000.0f);
        EXPECT_NEAR(zbuf_holder_entry(k, i), 4.0f * r - sqrt17 - 1.0f, 1e-4f) << i;
    }
    // A cell at 10, 2 from the axis, meets the underside where it stands 4 x 2 - sqrt(17) - 1.
    zbuf_raise_segment(22.0f, 20.0f, 10.0f, 22.0f, 20.0f, 10.0f);
    EXPECT_NEAR(zbuf_drop_holder(20.0f, 20.0f, k), 10.0f - (4.0f * 2.0f - sqrt17 - 1.0f), 1e-4f);
}

// The header as the byte table gives it: the box, the origin, the cell, then the counts.
TEST_F(Zbuf, GridFileHeaderFollowsTheTable) {
    testkit::TempDir dir;
    ZBuffer z;
    ASSERT_EQ(z.create_grid(0.5f, -3.0f, 7.0f, 1.0f, 4.0f, 1.5f, 0.0f), 0);  // x0 -5, y0 -1, 29 x 15
    ASSERT_EQ(z.save_grid(dir.file("g.bin")), 0);
    const std::string bytes = testkit::read_file(dir.file("g.bin"));
    ASSERT_EQ(bytes.size(), 36u + 4u * 29u * 15u);
    auto le32 = [&](std::size_t at) {
        std::uint32_t u = 0;
        for (std::size_t b = 0; b < 4; ++b) u |= std::uint32_t{static_cast<unsigned char>(bytes[at + b])} << (8 * b);
        return u;
    };
    for (const auto& [offset, value] : std::vector<std::pair<std::size_t, float>>{
             {0, -3.0f}, {4, 7.0f}, {8, 1.0f}, {12, 4.0f}, {16, -5.0f}, {20, -1.0f}, {24, 0.5f}}) {
        float v;
        const std::uint32_t u = le32(offset);
        std::memcpy(&v, &u, 4);
        EXPECT_EQ(v, value) << offset;
    }
    EXPECT_EQ(le32(28), 29u);
    EXPECT_EQ(le32(32), 15u);
}

// A z-buffer moved into another takes its grid and profiles with it.
TEST_F(Zbuf, AMovedZBufferTakesItsGridAndProfiles) {
    ZBuffer a;
    ASSERT_EQ(a.create_grid(1.0f, 0.0f, 10.0f, 0.0f, 10.0f, 2.0f, 0.0f), 0);
    ASSERT_EQ(a.add_cutter(0.0f, 2.0f), 0);
    a.cut_point(5.0f, 5.0f, -1.0f, 0);
    ZBuffer b = std::move(a);
    EXPECT_EQ(b.drop_cutter(5.0f, 5.0f, 0), -1.0f);
    ZBuffer c;
    c = std::move(b);
    EXPECT_EQ(c.drop_cutter(5.0f, 5.0f, 0), -1.0f);
    EXPECT_EQ(c.add_cutter(0.0f, 1.0f), 1);
}

// Two z-buffers used in turn, with different cells, tools and counts, keep their own grids and
// profiles, and each writes the bytes the zbuf_ forms write for the same calls.
TEST_F(Zbuf, InstancesKeepTheirOwnGridAndProfiles) {
    testkit::TempDir dir;
    const std::string holder = dir.write("h.hld", "#2 3 4\n");
    ZBuffer stock, tool;
    ASSERT_EQ(stock.create_grid(0.5f, 0.0f, 20.0f, 0.0f, 10.0f, 2.0f, 10.0f), 0);
    ASSERT_EQ(tool.create_grid(1.0f, -5.0f, 5.0f, -5.0f, 5.0f, 1.0f, 0.0f), 0);
    EXPECT_EQ(tool.add_cutter(0.0f, 2.0f), 0);
    EXPECT_EQ(tool.add_cutter(1.0f, 3.0f), 1);
    EXPECT_EQ(tool.add_holder(holder, 5.0f, 0.5f), 0);
    EXPECT_EQ(stock.add_cutter(2.0f, 0.0f), 0);
    stock.raise_segment(0.0f, 0.0f, 12.0f, 20.0f, 10.0f, 11.0f);
    tool.cut_point(0.0f, 0.0f, -1.0f, 1);
    stock.cut_segment(3.0f, 5.0f, 8.0f, 17.0f, 5.0f, 6.0f, 0);
    tool.raise_segment(-5.0f, 5.0f, 3.0f, 5.0f, -5.0f, 3.0f);
    EXPECT_EQ(stock.cutter_table_length(1), 0);
    EXPECT_EQ(stock.holder_table_length(0), 0);
    EXPECT_EQ(stock.get_step(), 0.5f);
    EXPECT_EQ(tool.get_step(), 1.0f);
    const float stock_drop = stock.drop_cutter(10.0f, 5.0f, 0);
    EXPECT_NEAR(stock_drop, 7.0f, 1e-3f);
    ASSERT_EQ(stock.save_grid(dir.file("stock.bin")), 0);
    ASSERT_EQ(tool.save_grid(dir.file("tool.bin")), 0);

    ASSERT_EQ(zbuf_create_grid(0.5f, 0.0f, 20.0f, 0.0f, 10.0f, 2.0f, 10.0f), 0);
    EXPECT_EQ(zbuf_add_cutter(2.0f, 0.0f), 0);
    zbuf_raise_segment(0.0f, 0.0f, 12.0f, 20.0f, 10.0f, 11.0f);
    zbuf_cut_segment(3.0f, 5.0f, 8.0f, 17.0f, 5.0f, 6.0f, 0);
    EXPECT_EQ(zbuf_drop_cutter(10.0f, 5.0f, 0), stock_drop);
    ASSERT_EQ(zbuf_save_grid(dir.file("default_stock.bin")), 0);
    EXPECT_EQ(testkit::read_file(dir.file("default_stock.bin")), testkit::read_file(dir.file("stock.bin")));

    zbuf_reset();
    ASSERT_EQ(zbuf_create_grid(1.0f, -5.0f, 5.0f, -5.0f, 5.0f, 1.0f, 0.0f), 0);
    EXPECT_EQ(zbuf_add_cutter(0.0f, 2.0f), 0);
    EXPECT_EQ(zbuf_add_cutter(1.0f, 3.0f), 1);
    EXPECT_EQ(zbuf_add_holder(holder, 5.0f, 0.5f), 0);
    zbuf_cut_point(0.0f, 0.0f, -1.0f, 1);
    zbuf_raise_segment(-5.0f, 5.0f, 3.0f, 5.0f, -5.0f, 3.0f);
    EXPECT_EQ(zbuf_drop_holder(0.0f, 0.0f, 0), tool.drop_holder(0.0f, 0.0f, 0));
    ASSERT_EQ(zbuf_save_grid(dir.file("default_tool.bin")), 0);
    EXPECT_EQ(testkit::read_file(dir.file("default_tool.bin")), testkit::read_file(dir.file("tool.bin")));

    // The zbuf_ forms left both alone; a load into one leaves the other as it was.
    ASSERT_EQ(stock.save_grid(dir.file("stock_again.bin")), 0);
    EXPECT_EQ(testkit::read_file(dir.file("stock_again.bin")), testkit::read_file(dir.file("stock.bin")));
    ASSERT_EQ(tool.load_grid(dir.file("stock.bin")), 0);
    EXPECT_EQ(tool.get_step(), 0.5f);
    const float w = 3.0f * 1.4142135f + 0.5f;
    EXPECT_EQ(tool.cutter_table_length(1), static_cast<int>(std::lround(w * w * 1000.0f)));
    EXPECT_EQ(stock.cutter_table_length(1), 0);
    EXPECT_EQ(zbuf_get_step(), 1.0f);
    EXPECT_EQ(zbuf_view().nx, 15);
}

}  // namespace

namespace {

// The queries that pass over low blocks give the bits of the plain loops, on stock raised at random
// and cut by plunges of every cutter shape, for points and segments anywhere, partly off the grid.
TEST(ZbufBlocks, QueriesGiveThePlainLoopsBits) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-8.0f, 48.0f), z(0.0f, 20.0f), len(0.0f, 25.0f), turn(0.0f, 6.2831853f);
    for (const float cell : {0.5f, 0.3f}) {
        SCOPED_TRACE(cell);
        calc::ZBuffer b;
        ASSERT_EQ(b.create_grid(cell, 0.0f, 40.0f, 0.0f, 30.0f, 3.0f, -5.0f), 0);
        b.fill_rect(15.0f);
        for (int i = 0; i < 40; ++i) b.raise_segment(u(rng), u(rng), z(rng) + 10.0f, u(rng), u(rng), z(rng) + 10.0f);
        const int flat = b.add_cutter(0.0f, 4.0f), ball = b.add_cutter(3.0f, 0.0f), torus = b.add_cutter(1.0f, 5.0f);
        for (int i = 0; i < 300; ++i) {
            const int k = i % 3 == 0 ? flat : i % 3 == 1 ? ball : torus;
            const float x = u(rng), y = u(rng);
            ASSERT_EQ(b.drop_cutter(x, y, k), b.drop_cutter_reference(x, y, k)) << i;
            const float a = turn(rng), l = i % 10 == 0 ? 0.1f : len(rng);
            const float x2 = x + l * std::cos(a), y2 = y + l * std::sin(a), r = 0.5f + 0.02f * static_cast<float>(i % 200);
            ASSERT_EQ(b.max_along_segment(x, y, x2, y2, r), b.max_along_segment_reference(x, y, x2, y2, r)) << i;
            b.cut_point(x, y, b.drop_cutter(x, y, k) - 3.0f, k);
        }
    }
}

}  // namespace
