#include "programs/plungemill/htable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "calc/lib/points.h"

namespace plunge {
namespace {

struct HtableTest : ::testing::Test {
    void SetUp() override { htable_reset(); }
    void TearDown() override { htable_reset(); }
};

int insert(float x, float y, float z) {
    const float p[3] = {x, y, z};
    int index = -2;
    htable_insert(p, index);
    return index;
}

int count() {
    int n = -1;
    htable_count(n);
    return n;
}

TEST_F(HtableTest, EqualPointsAreFoundWithinTheTolerance) {
    int status = -2;
    htable_create(10000, 1000, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(insert(1, 2, 3), 0);
    EXPECT_EQ(insert(1, 2, 3), 0);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(insert(1.0005f, 2, 3), 0);
    EXPECT_EQ(insert(1.002f, 2, 3), 1);
    EXPECT_EQ(count(), 2);
    float p[3] = {};
    htable_get_point(1, p);
    EXPECT_EQ(p[0], 1.002f);
}

TEST_F(HtableTest, CreateOnAnExistingTableClearsIt) {
    int status = -2;
    htable_create(10000, 1000, status);
    insert(1, 2, 3);
    insert(4, 5, 6);
    htable_create(50, 3, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(htable_single()->bucket_count(), 1009);  // keeps its sizes
    EXPECT_EQ(insert(4, 5, 6), 0);
}

TEST_F(HtableTest, BucketCountsAndGrowth) {
    struct Case {
        int requested, buckets;
    };
    for (Case c : {Case{2, 997}, Case{-5, 997}, Case{1000, 1009}, Case{13, 13}, Case{3, 3}, Case{24, 29}, Case{25, 29}})
        EXPECT_EQ(htable_bucket_count(c.requested), c.buckets) << c.requested;
    Htable t(10000, 1000);
    EXPECT_EQ(t.bucket_capacity(), 10);
    EXPECT_EQ(bucket_grown_capacity(10), 14);
    EXPECT_EQ(bucket_grown_capacity(14), 19);
    EXPECT_EQ(bucket_grown_capacity(19), 26);
    EXPECT_EQ(bucket_grown_capacity(2000000000), -1);  // past a 32-bit count: refused, not wrapped
}

// Growth of the point array past its room and of a bucket past its first ten entries keeps every point
// findable, in both lookups.
TEST_F(HtableTest, GrowthKeepsEveryPointFindable) {
    for (HtableLookup lookup : {HtableLookup::buckets, HtableLookup::grid}) {
        Htable t(10000, 1000, lookup);
        const int n = 12000;
        for (int i = 0; i < n; ++i) ASSERT_EQ(t.insert(0.01f * i, -0.01f * i, 7.0f), i);  // one key: one bucket
        EXPECT_EQ(t.capacity(), 15000);
        EXPECT_EQ(t.bucket(7)->count(), n);
        for (int i = 0; i < n; i += 97) EXPECT_EQ(t.insert(0.01f * i, -0.01f * i, 7.0f), i);
        EXPECT_EQ(t.count(), n);
    }
}

// Two points within the tolerance whose sums fall on both sides of an integer, too far apart for the
// searched neighbours to meet, are both stored: the lookup answers by the key rule, not by geometry.
TEST_F(HtableTest, PointsWhoseKeysStraddleAnIntegerAreBothStored) {
    const float x1 = 11000.9971f, x2 = std::nextafter(x1, 1e9f);
    ASSERT_TRUE(htable_points_equal({x1, 11000, 11000}, x2, 11000, 11000));
    for (HtableLookup lookup : {HtableLookup::buckets, HtableLookup::grid}) {
        Htable t(100, 1000, lookup);
        EXPECT_EQ(t.insert(x1, 11000, 11000), 0);
        EXPECT_EQ(t.insert(x2, 11000, 11000), 1);
        EXPECT_EQ(t.insert(x1, 11000, 11000), 0);
    }
}

// Inserts the same points into a table of each lookup and compares every answer.
void expect_same_answers(const std::vector<calc::Point>& points, int requested_buckets) {
    Htable plain(10000, requested_buckets, HtableLookup::buckets);
    Htable grid(10000, requested_buckets, HtableLookup::grid);
    int news = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const calc::Point& p = points[i];
        int a = plain.insert(p.x, p.y, p.z);
        int b = grid.insert(p.x, p.y, p.z);
        ASSERT_EQ(a, b) << "point " << i << " (" << p.x << ", " << p.y << ", " << p.z << ")";
        if (a == plain.count() - 1) ++news;
    }
    EXPECT_EQ(plain.count(), grid.count());
    EXPECT_GT(news, 0);
    EXPECT_LT(static_cast<std::size_t>(news), points.size());  // the set must have met repeats
}

TEST_F(HtableTest, GridLookupGivesTheBucketSearchAnswers) {
    std::mt19937 rng(20);
    std::uniform_real_distribution<float> part(-100.0f, 100.0f), jitter(-0.0012f, 0.0012f);
    std::uniform_int_distribution<int> pick(0, 1 << 30);

    // Random samples over a part, a third of them offered again near a point already offered.
    std::vector<calc::Point> random;
    for (int i = 0; i < 100000; ++i) {
        if (i > 0 && i % 3 == 0) {
            calc::Point q = random[static_cast<std::size_t>(pick(rng)) % random.size()];
            random.push_back({q.x + jitter(rng), q.y + jitter(rng), q.z + jitter(rng)});
        } else {
            random.push_back({part(rng), part(rng), 0.1f * part(rng)});
        }
    }
    expect_same_answers(random, 1000);

    // Adversarial: every point on x + y + z = 12 (one bucket), clustered so that many equal points
    // compete for the lowest index, and sums near integers where the searched neighbours differ.
    std::vector<calc::Point> plane;
    for (int i = 0; i < 20000; ++i) {
        float x = 0.0007f * static_cast<float>(pick(rng) % 3000), y = 0.0007f * static_cast<float>(pick(rng) % 30);
        plane.push_back({x, y, 12.0f - x - y});
    }
    expect_same_answers(plane, 1000);

    std::vector<calc::Point> boundary;
    for (int i = 0; i < 20000; ++i) {
        float s = static_cast<float>(pick(rng) % 50) + jitter(rng);  // sums close to whole numbers
        float x = 0.0004f * static_cast<float>(pick(rng) % 8), y = 0.0004f * static_cast<float>(pick(rng) % 8);
        boundary.push_back({x, y, s - x - y});
        float big = 11000.0f + static_cast<float>(pick(rng) % 3);  // sums whose float step exceeds the tolerance
        boundary.push_back({big + 0.0005f * static_cast<float>(pick(rng) % 8), big, big});
    }
    expect_same_answers(boundary, 2);
    expect_same_answers(boundary, 13);
}

// The tolerance is shared by every table and may change between inserts.
TEST_F(HtableTest, ToleranceChangeKeepsTheLookupsTogether) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    Htable plain(100, 1000, HtableLookup::buckets), grid(100, 1000, HtableLookup::grid);
    for (float tol : {0.001f, 0.05f, 0.0f, 0.2f}) {
        htable_set_tolerance_f(tol);
        for (int i = 0; i < 3000; ++i) {
            float x = d(rng), y = d(rng), z = d(rng);
            ASSERT_EQ(plain.insert(x, y, z), grid.insert(x, y, z)) << tol;
        }
    }
    EXPECT_EQ(plain.count(), grid.count());
}

}  // namespace
}  // namespace plunge
