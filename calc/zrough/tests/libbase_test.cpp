#include "calc/zrough/libbase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "calc/zrough/mathf.h"
#include "partbase_fixture.h"
#include "testkit/partbase.h"

namespace {

using calc::Chord;
using calc::Point;

TEST_F(PartBaseZone, StatusOfTheFiles) {
    EXPECT_EQ(calc::read_part_base(0, 0, 1.0f), 1);  // no files
    EXPECT_EQ(calc::part_base_count(), 0);
    // base.dim whose first record holds 1.
    testkit::write_file(zone_file("base.dim"),
                        testkit::direct_file_bytes("015R ", {testkit::real_record(std::vector<float>(15, 0.0f))}));
    testkit::write_file(zone_file("base.res"), testkit::direct_file_bytes("001R ", {testkit::real_record({1.0f})}));
    EXPECT_EQ(calc::read_part_base(0, 0, 1.0f), 1);
    std::vector<float> one(15, 0.0f);
    one[0] = 1.0f;
    testkit::write_file(zone_file("base.dim"), testkit::direct_file_bytes("015R ", {testkit::real_record(one)}));
    EXPECT_EQ(calc::read_part_base(0, 0, 1.0f), 1);
    // A base.res of the wrong record format.
    testkit::FacetBase base;
    base.add().faces.push_back(testkit::horizontal_rectangle(0, 10, 0, 10, 5));
    base.write(czone.zone());
    testkit::write_file(zone_file("base.res"), testkit::direct_file_bytes("003R ", {testkit::real_record({1, 2, 3})}));
    EXPECT_EQ(calc::read_part_base(0, 0, 1.0f), 1);
}

TEST_F(PartBaseZone, EntriesAndValues) {
    testkit::FacetBase base;
    auto& a = base.add();
    a.faces.push_back(testkit::horizontal_rectangle(0, 10, 0, 20, 5));
    a.thickness = 0.5f;
    a.tag = 7;
    base.add().active = false;
    base.entries[1].faces.push_back(testkit::horizontal_rectangle(0, 1, 0, 1, 1));
    ASSERT_EQ(load(base, 2.0f), 0);
    EXPECT_EQ(calc::part_base_count(), 3);
    const calc::BaseEntry e = calc::part_base_entry(2);
    EXPECT_EQ(e.start, 1);
    EXPECT_EQ(e.end, 1 + 4 + 15);
    EXPECT_EQ(e.xmax, 10.0f);
    EXPECT_EQ(e.ymax, 20.0f);
    EXPECT_EQ(e.zmin, 5.0f);
    EXPECT_EQ(e.thickness, 1.0f);  // times the zone scale
    EXPECT_EQ(e.tag, 7);
    EXPECT_EQ(e.basepart_record, 10);
    // An entry whose base-part record is not active has no geometry for the queries.
    EXPECT_EQ(calc::part_base_entry(3).start, 0);
    // The face reads back with its normal and its closing point, and the position moves past it.
    int pos = e.start;
    const calc::BaseFace f = calc::read_face(pos);
    EXPECT_EQ(pos, e.end);
    EXPECT_EQ(f.normal, (Point{0, 0, 1}));
    ASSERT_EQ(f.points.size(), 5u);
    EXPECT_EQ(f.points[2], (Point{10, 20, 5}));
    EXPECT_EQ(f.points[4], f.points[0]);
    EXPECT_EQ(calc::base_value_int(1), 5);
    EXPECT_EQ(calc::base_value(4), 1.0f);
    // Read with the work zone's own scale: 1 without a zone description.
    ASSERT_EQ(calc::read_part_base(0, 0), 0);
    EXPECT_EQ(calc::part_base_entry(2).thickness, 0.5f);
}

// A damaged part base is not taken for a missing one: a box, a thickness or a face value that is not a
// finite coordinate answers 2 and names the file and record; an entry not in use is not looked at.
TEST_F(PartBaseZone, ValuesThatAreNotCoordinatesAreDamage) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::function<void(testkit::FacetEntry&)> damage;
        const char* error;  // empty: read as usual
    };
    const Case cases[] = {
        {"a face corner NaN", [&](testkit::FacetEntry& e) { e.faces[0].points[1].y = nan; }, "base.res, record 9"},
        {"a normal infinite", [&](testkit::FacetEntry& e) { e.faces[0].normal.z = inf; }, "base.res, record 4"},
        {"a corner of 1e20", [&](testkit::FacetEntry& e) { e.faces[0].points[0].x = 1e20f; }, "base.res, record 5"},
        {"a box of 1e30", [](testkit::FacetEntry& e) { e.box = std::array<float, 6>{0, 1e30f, 0, 10, 0, 5}; }, "base.dim, record 2"},
        {"a thickness NaN", [&](testkit::FacetEntry& e) { e.thickness = nan; }, "base.dim, record 2"},
        {"a box of 1e30 not in use", [](testkit::FacetEntry& e) {
             e.box = std::array<float, 6>{0, 1e30f, 0, 10, 0, 5};
             e.active = false;
         }, ""},
        {"a separator", [](testkit::FacetEntry& e) { e.faces[0].points.push_back({99999, 99999, 99999}); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forget();
        testkit::FacetBase base;
        base.add().faces.push_back(testkit::horizontal_rectangle(0, 10, 0, 10, 5));
        c.damage(base.entries[0]);
        const int rc = load(base);
        if (*c.error == 0) {
            EXPECT_EQ(rc, 0);
            continue;
        }
        EXPECT_EQ(rc, 2);
        EXPECT_EQ(calc::part_base_count(), 0);
        EXPECT_EQ(calc::part_base_error().rfind(c.error, 0), 0u) << calc::part_base_error();
    }
}

TEST_F(PartBaseZone, CodePairsAndMissingBasePart) {
    testkit::FacetBase base;
    // Enough values that the second entry's codes pass 3000: stored as -3 with their second halves.
    auto& big = base.add();
    for (int i = 0; i < 200; ++i) big.faces.push_back(testkit::horizontal_rectangle(0, 1, 0, 1, static_cast<float>(i)));
    auto& paired = base.add();
    paired.faces.push_back(testkit::horizontal_rectangle(0, 10, 0, 10, 3));
    paired.pair_codes = true;
    ASSERT_EQ(load(base), 0);
    const calc::BaseEntry e = calc::part_base_entry(3);
    EXPECT_EQ(e.start, 200 * 19 + 1);
    EXPECT_EQ(e.end, 200 * 19 + 1 + 19);
    int pos = e.start;
    EXPECT_EQ(calc::read_face(pos).points[0].z, 3.0f);
    // Without basepart.bas no entry is active.
    calc::reset_part_base();
    tvk::base_reset();
    std::remove(zone_file("basepart.bas").c_str());
    ASSERT_EQ(calc::read_part_base(0, 0, 1.0f), 0);
    EXPECT_EQ(calc::part_base_entry(2).start, 0);
}

TEST(FaceSectionChords, Cases) {
    auto chords = [](std::vector<Point> pts, float xc) {
        std::vector<Chord> out;
        calc::face_section_chords(pts, xc, out);
        return out;
    };
    // A square cut through its middle: one chord across it.
    const std::vector<Point> square{{0, 0, 1}, {10, 0, 1}, {10, 10, 3}, {0, 10, 3}, {0, 0, 1}};
    auto c = chords(square, 5.0f);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_FLOAT_EQ(c[0].y1, 0.0f);
    EXPECT_FLOAT_EQ(c[0].z1, 1.0f);
    EXPECT_FLOAT_EQ(c[0].y2, 10.0f);
    EXPECT_FLOAT_EQ(c[0].z2, 3.0f);
    // Through a vertex: it counts once.
    const std::vector<Point> diamond{{0, 5, 0}, {5, 0, 0}, {10, 5, 0}, {5, 10, 0}, {0, 5, 0}};
    c = chords(diamond, 5.0f);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0].y1, 0.001f, 1e-4f);
    EXPECT_NEAR(c[0].y2, 9.999f, 1e-4f);
    // Touching the plane at a vertex from the low side: the two crossings next to it drop each other.
    const std::vector<Point> touch{{0, 0, 0}, {5, 5, 0}, {0, 10, 0}, {0, 0, 0}};
    EXPECT_TRUE(chords(touch, 5.0f).empty());
    // An odd number of crossings gives no chord; an open outline crossed once is such a case.
    EXPECT_TRUE(chords({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 5.0f).empty());
    // Separators split the outline; a concave face gives two chords, sorted by y.
    const std::vector<Point> u{{0, 0, 0}, {10, 0, 0}, {10, 3, 0}, {2, 3, 0}, {2, 6, 0}, {10, 6, 0}, {10, 9, 0},
                               {0, 9, 0}, {0, 0, 0}, {99999, 99999, 99999}, {50, 50, 0}, {51, 50, 0}};
    c = chords(u, 5.0f);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_FLOAT_EQ(c[0].y1, 0.0f);
    EXPECT_FLOAT_EQ(c[0].y2, 3.0f);
    EXPECT_FLOAT_EQ(c[1].y1, 6.0f);
    EXPECT_FLOAT_EQ(c[1].y2, 9.0f);
    // An end moved off the plane stays on its face: on z = 2x cut at x = 0.0005, the corners at x = 0
    // move to x = 0.0015 and rise with the face, so the chord lies on it (moved level it sank 0.003).
    const std::vector<Point> slope{{-5, 5, -10}, {0, 0, 0}, {5, 5, 10}, {0, 10, 0}, {-5, 5, -10}};
    c = chords(slope, 0.0005f);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0].z1, 0.001f, 1e-5f);
    EXPECT_NEAR(c[0].z2, 0.001f, 1e-5f);
    // More than 200 crossings of one face are all kept.
    std::vector<Point> comb;
    for (int i = 0; i <= 150; ++i) {
        comb.push_back({0, static_cast<float>(2 * i), 0});
        comb.push_back({10, static_cast<float>(2 * i) + 0.5f, 0});
    }
    for (const Point& p : {Point{10, 310, 0}, Point{-5, 310, 0}, Point{-5, 0, 0}, Point{0, 0, 0}}) comb.push_back(p);
    EXPECT_EQ(chords(comb, 5.0f).size(), 151u);
}

TEST(FacePlaneCoordinates, ProjectsOnThePlane) {
    const std::vector<Point> face{{0, 0, 2}, {1, 0, 2}, {1, 1, 2}};
    const calc::PlaneCoordinates pc = calc::face_plane_coordinates({0, 0, 1}, face, {0.5f, 0.5f, 7});
    EXPECT_FLOAT_EQ(pc.distance, 5.0f);
    EXPECT_EQ(pc.projection, (Point{0.5f, 0.5f, 2}));
    ASSERT_EQ(pc.points.size(), 3u);
    EXPECT_EQ(pc.points[1].z, 100.0f);
}

}  // namespace

namespace {

// Once only the first 1,500,000 values were held and the rest read from the file on every query;
// now all are held, with the same answers.
TEST_F(PartBaseZone, ValuesPast1500000AreHeldWithTheRest) {
    constexpr int kValues = 1500002;
    std::string res = testkit::direct_file_bytes("001R ", {});
    const std::size_t first = res.size();
    res.resize(first + 4u * kValues);
    for (int j = 1; j <= kValues; ++j) {
        // Position 1,499,990 holds a point count that runs past the end (a count of 1e9 is damage
        // that the read refuses).
        const float v = j == 1499990 ? 90000.0f : static_cast<float>(j % 1000);
        std::memcpy(&res[first + 4u * static_cast<std::size_t>(j - 1)], &v, 4);
    }
    const std::int32_t end_offset = static_cast<std::int32_t>(res.size()), count = kValues;
    std::memcpy(&res[8], &end_offset, 4);
    std::memcpy(&res[16], &count, 4);
    testkit::write_file(zone_file("base.res"), res);
    std::vector<float> r1(15, 0.0f), r2(15, 0.0f);
    r1[0] = 2;
    r2[0] = 1;
    r2[1] = -1500;  // end code 1,500,003 in the pair form
    r2[12] = 3;
    r2[10] = 10;
    testkit::write_file(zone_file("base.dim"),
                        testkit::direct_file_bytes("015R ", {testkit::real_record(r1), testkit::real_record(r2)}));
    ASSERT_EQ(calc::read_part_base(0, 0, 1.0f), 0);
    EXPECT_EQ(calc::part_base_cache().size(), 1500002u);
    EXPECT_EQ(calc::base_value(1500000), 0.0f);
    EXPECT_EQ(calc::base_value(1500001), 1.0f);
    EXPECT_EQ(calc::base_value(1500002), 2.0f);
    EXPECT_EQ(calc::base_value_int(999), 999);
    // A face cannot run past the last value, in the cache or in the file.
    int pos = 1499990;
    const calc::BaseFace f = calc::read_face(pos);
    EXPECT_EQ(f.points.size(), 3u);
    EXPECT_EQ(f.points[2].z, 2.0f);  // value 1,500,002
    EXPECT_EQ(pos, 1500003);
}

}  // namespace
