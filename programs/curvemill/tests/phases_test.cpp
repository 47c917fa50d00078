// The steps of the curvemill phases on small fixtures: contours, duplicates, clipping, the joining
// passes, the nearest-neighbour order (plain and indexed alike) and the point groups.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "calc/lib/maths.h"
#include "programs/curvemill/insert.h"
#include "programs/curvemill/passes.h"
#include "programs/curvemill/prepar.h"

namespace curvemill {
namespace {

constexpr Point kSep = calc::kNoPoint;

std::vector<Record> records(std::initializer_list<Point> pts) {
    std::vector<Record> r;
    for (const Point& p : pts) r.push_back({p.x, p.y, p.z, 0});
    return r;
}

// The pieces of a record list, each its points.
std::vector<std::vector<Point>> pieces_of(const std::vector<Record>& rs) {
    std::vector<std::vector<Point>> out;
    bool open = false;
    for (const Record& r : rs) {
        if (r.x >= 90000.0f) {
            open = false;
            continue;
        }
        if (!open) out.emplace_back();
        open = true;
        out.back().push_back(r.point());
    }
    return out;
}

TEST(Contours, SplitDropsAnEmptyAndThenASinglePointLastContour) {
    const Point c{100000, 100000, 100000};
    std::vector<Point> pts;
    // A single-point contour in the middle stays; the single-point last one goes.
    auto cs = split_contours(std::vector<Point>{{0, 0, 0}, {1, 0, 0}, c, {5, 5, 1}, c, {2, 0, 0}, {3, 0, 0}, c, {9, 9, 9}, c},
                             2.0f, pts);
    ASSERT_EQ(cs.size(), 3u);
    EXPECT_EQ(cs[1].count(), 1);
    EXPECT_EQ(pts[static_cast<std::size_t>(cs[1].first)], (Point{5, 5, 3}));  // z raised by the offset
    pts.clear();
    EXPECT_TRUE(split_contours(std::vector<Point>{c, c, c}, 0.0f, pts).empty());
}

TEST(Contours, DuplicatesLeaveTheLaterCopyEitherWayRound) {
    struct Case {
        const char* what;
        std::vector<Point> second;  // after the contour (0,0) (1,0) (2,0) (3,0) (4,0) (5,0)
        bool first_flagged;
    } cases[] = {
        {"identical", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}, true},
        {"reversed", {{5, 0, 0}, {4, 0, 0}, {3, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}}, true},
        {"within 0.15", {{0.15f, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3.1f, 0, 0}, {4, 0, 0}, {5, 0.1f, 0}}, true},
        {"0.2 off", {{0.2f, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}, false},
        {"other count", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {5, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        std::vector<Point> list{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, kSep};
        list.insert(list.end(), c.second.begin(), c.second.end());
        std::vector<Point> pts;
        auto cs = split_contours(list, 0.0f, pts);
        mark_duplicates(pts, cs, duplicate_tolerance(pts, cs));
        EXPECT_EQ(cs[0].duplicate, c.first_flagged) << c.what;
        EXPECT_FALSE(cs[1].duplicate) << c.what;
    }
}

TEST(Contours, ASmallContourLowersTheDuplicateTolerance) {
    std::vector<Point> pts;
    auto cs = split_contours(std::vector<Point>{{0, 0, 0}, {1, 1, 0}, {0.05f, 0.02f, 0}, kSep, {0, 0, 0}, {9, 0, 0}}, 0, pts);
    EXPECT_NEAR(duplicate_tolerance(pts, cs), 0.04f, 1e-6f);
    pts.clear();
    cs = split_contours(std::vector<Point>{{0, 0, 0}, {1, 1, 0}, {0.005f, 0, 0}}, 0, pts);
    EXPECT_FLOAT_EQ(duplicate_tolerance(pts, cs), 0.01f);  // never below 0.01
    pts.clear();
    cs = split_contours(std::vector<Point>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}, 0, pts);
    EXPECT_FLOAT_EQ(duplicate_tolerance(pts, cs), 0.19f);  // no contour of at most five points
}

TEST(Clipping, LeavingEndsWithTheCrossingAndReenteringStartsANewPiece) {
    const std::vector<Point> square{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    std::vector<Point> pts;
    // In, out across x = 10 (z rising along the way), back in.
    auto cs = split_contours(std::vector<Point>{{5, 5, 0}, {15, 5, 10}, {8, 5, 0}, {6, 5, 0}}, 0, pts);
    auto out = clip_contours(pts, cs, &square);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0], kSep);
    EXPECT_EQ(out[1], (Point{5, 5, 0}));
    EXPECT_NEAR(out[2].x, 10, 1e-4);
    EXPECT_NEAR(out[2].z, 5, 1e-4);
    EXPECT_EQ(out[3], kSep);
    EXPECT_EQ(out[4], (Point{8, 5, 0}));  // re-entering: no crossing point
    EXPECT_EQ(out[5], (Point{6, 5, 0}));
    EXPECT_EQ(out[6], kSep);
    // Fewer than three limit points: nothing is inside.
    const std::vector<Point> two{{0, 0, 0}, {10, 10, 0}};
    for (const Point& p : clip_contours(pts, cs, &two)) EXPECT_EQ(p, kSep);
    // Unclipped types keep every point.
    EXPECT_EQ(clip_contours(pts, cs, nullptr).size(), 6u);
}

TEST(Clipping, APolygonWithoutItsClosingPointIsClosed) {
    const std::vector<Point> open{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    EXPECT_TRUE(point_in_polygon({5, 5, 0}, open));
    EXPECT_FALSE(point_in_polygon({-1, 5, 0}, open));
    auto x = intseg(open, {5, 5, 0}, {-5, 5, 0});  // across the edge from the last point to the first
    ASSERT_TRUE(x);
    EXPECT_NEAR(x->x, 0, 1e-4);
    EXPECT_FALSE(intseg(open, {5, 5, 0}, {5.05f, 5, 0}));  // shorter than 0.1
}

TEST(Passes, APieceWithinTheDistanceJoinsTheOneBefore) {
    // Pieces as the preparation writes them, one separator apart: 0.05 apart they join.
    auto out = join_pass(records({kSep, {0, 0, 0}, {1, 0, 0}, kSep, {1.05f, 0, 0}, {2, 0, 0}, kSep, {3, 0, 0}, {4, 0, 0}}),
                         0.1f);
    auto ps = pieces_of(out);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ps[0].size(), 4u);
    EXPECT_EQ(out.back(), kSeparatorRecord);
    // Two separators between pieces: the first one consumes the second, which is far from anything.
    EXPECT_EQ(pieces_of(join_pass(records({kSep, {0, 0, 0}, {1, 0, 0}, kSep, kSep, {1.05f, 0, 0}}), 0.1f)).size(), 2u);
}

TEST(Passes, TheOrderLinksNearEndsByThePassNumber) {
    // Ends 0.15 apart: joined without a separator after pass 2, not after pass 1.
    const auto in = records({{0, 0, 0}, {1, 0, 0}, kSep, {1.15f, 0, 0}, {2, 0, 0}, kSep});
    EXPECT_EQ(pieces_of(unpass_order_plain(in, 1)).size(), 2u);
    EXPECT_EQ(pieces_of(unpass_order_plain(in, 2)).size(), 1u);
}

TEST(Passes, PiecesComeOutNearestNeighbourFromTheLeftmost) {
    // Written right to left and one of them reversed.
    const auto in = records({{30, 0, 0}, {31, 0, 0}, kSep, {21, 0, 0}, {20, 0, 0}, kSep, {10, 0, 0}, {11, 0, 0}, kSep,
                             {0, 0, 0}, {1, 0, 0}, kSep});
    auto ps = pieces_of(unpass_order_plain(in, 1));
    ASSERT_EQ(ps.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(ps[static_cast<std::size_t>(k)].front().x, 10.0f * static_cast<float>(k)) << k;
        EXPECT_EQ(ps[static_cast<std::size_t>(k)].back().x, 10.0f * static_cast<float>(k) + 1) << k;
    }
}

// Generated piece sets: the indexed order is the plain order, record for record.
TEST(Passes, TheIndexedOrderIsThePlainOrder) {
    std::mt19937 gen(23);
    for (int trial = 0; trial < 40; ++trial) {
        std::uniform_real_distribution<float> pos(0.0f, trial % 2 ? 20.0f : 200.0f);
        std::uniform_real_distribution<float> step(-0.3f, 0.3f);
        std::vector<Record> in;
        const int n = 1 + trial * 7;
        for (int k = 0; k < n; ++k) {
            Point p{pos(gen), pos(gen), 0.0f};
            // Some pieces start where the one before ended, some on a grid (ties of distance).
            if (k % 5 == 1 && !in.empty()) p = {in.back().x + step(gen), in.back().y + step(gen), 0.0f};
            if (k % 7 == 3) p = {std::round(p.x), std::round(p.y), 0.0f};
            const int len = 1 + k % 4;
            for (int i = 0; i < len; ++i) in.push_back({p.x + static_cast<float>(i), p.y, 0.0f, 0});
            in.push_back(kSeparatorRecord);
        }
        for (int p = 1; p <= 3; ++p) ASSERT_EQ(unpass_order(in, p), unpass_order_plain(in, p)) << trial << " " << p;
    }
}

TEST(Passes, Distances) {
    RunValues r;
    r.par.values[3] = 5.0f;   // value 4
    r.par.values[36] = 1.0f;  // value 37
    r.par.values[27] = 712.0f;
    EXPECT_FLOAT_EQ(pass_distance(r, 1, 0), 0.1f);
    EXPECT_FLOAT_EQ(pass_distance(r, 4, 0), 1.0f);
    r.par.values[27] = 720.0f;
    EXPECT_FLOAT_EQ(pass_distance(r, 2, 0), 0.1f);
    EXPECT_FLOAT_EQ(pass_distance(r, 4, 1000000.0f), 7.5f);
    EXPECT_FLOAT_EQ(pass_distance(r, 4, 2.0f), 1.8f);
    r.par.values[27] = 752.0f;
    r.par.values[5] = 8.0f;  // value 6
    EXPECT_FLOAT_EQ(pass_distance(r, 4, 1000000.0f), 12.0f);
    r.par.values[3] = 0.4f;
    EXPECT_FLOAT_EQ(pass_distance(r, 4, 2.0f), 0.5f);
    EXPECT_FLOAT_EQ(pass_distance(r, 1, 2.0f), 0.04f);
    EXPECT_FLOAT_EQ(smallest_opening(records({{0, 0, 0}, {0.05f, 0, 0}, kSep, {0, 0, 0}, {3, 4, 0}, kSep})), 5.0f);
}

TEST(Insertion, ChordAndGroupSizes) {
    EXPECT_NEAR(insertion_chord(5, 0.01f), 0.632f, 5e-4f);
    EXPECT_EQ(group_limit(5, insertion_chord(5, 0.01f)), 15);
    EXPECT_FLOAT_EQ(insertion_chord(5, 7), 10.0f);  // deeper than the radius: the diameter, never NaN
    EXPECT_EQ(group_limit(5, 10), 5);
    EXPECT_EQ(group_size(23, 10), 8);  // remainders 3, 5, 7, 2, 5
    EXPECT_EQ(group_size(12, 5), 5);   // 5 and 4 only: remainders 2, 0
    EXPECT_EQ(group_size(30, 10), 8);  // remainders 0, 3, 6, 2, 0
}

TEST(Insertion, GroupsShareTheirBoundaryPoints) {
    std::vector<Point> pts, out;
    for (int i = 0; i < 7; ++i) pts.push_back({static_cast<float>(i), 0, 0});
    write_groups(pts, 3, out);
    const std::vector<Point> expected{kSep, pts[0], pts[1], pts[2], kSep, pts[2], pts[3], pts[4], pts[5],
                                      kSep, pts[5], pts[6], kSep};
    EXPECT_EQ(out, expected);
}

TEST(Insertion, SegmentsAreDividedToTheChordAndRepeatsDropped) {
    long total = 0;
    const auto pieces = records({kSep, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, kSep, {5, 5, 5}, kSep});
    auto dense = densify(pieces, 0.3f, true, total);
    auto groups = group_points(dense, 48);
    std::vector<Point> pts;
    for (const Point& p : groups)
        if (p.x < 90000.0f) pts.push_back(p);
    // Three parts of 1/3 would each be longer than the chord 0.3: four quarters; the single point gives
    // nothing.
    ASSERT_EQ(pts.size(), 9u);
    for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_LE(calc::point_distance(pts[i - 1], pts[i]), 0.3f);
    // Without subdividing only the segment ends remain.
    total = 0;
    groups = group_points(densify(pieces, 0.3f, false, total), 48);
    EXPECT_EQ(groups, (std::vector<Point>{kSep, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, kSep}));
}

TEST(Insertion, ALongPieceKeepsEveryPoint) {
    // More than the 10,000 points a fixed buffer would hold: none is dropped.
    std::vector<Point> dense{kSep};
    for (int i = 0; i < 12345; ++i) dense.push_back({static_cast<float>(i) * 0.01f, 0, 0});
    dense.push_back(kSep);
    std::vector<Point> kept;
    for (const Point& p : group_points(dense, 10))
        if (p.x < 90000.0f && (kept.empty() || !(kept.back() == p))) kept.push_back(p);
    ASSERT_EQ(kept.size(), 12345u);
    EXPECT_EQ(kept.back(), dense[12345]);
}

}  // namespace
}  // namespace curvemill
