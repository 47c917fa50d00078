/*
 * Checks the level generator that works from a height field, mainly against the analytic generator
 * run on the same part and against hand-worked geometry for a dome on a plate. field_of is the
 * bridge: it turns an analytic scene into a height field with the same bounds, so that pieces,
 * rings and offsets can be compared pair by pair. Further tests cover the chain files written to
 * disk, the exceptions for scenes that cannot be held, and byte equality between one thread and
 * several, for which level_bytes flattens the levels into a string.
 */
#include "testkit/fieldgen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "testkit/partfield.h"
#include "testkit/recstream.h"
#include "testkit/testkit.h"

namespace {

using testkit::FieldScene;
using testkit::RoughPart;
using testkit::RoughScene;

// The analytic pocket and boss as height fields, for the same walls.
FieldScene field_of(const RoughScene& a) {
    FieldScene s;
    s.x0 = a.x0, s.x1 = a.x1, s.y0 = a.y0, s.y1 = a.y1, s.top = a.top;
    s.tool = a.tool;
    s.step = a.step;
    s.level_step = a.level_step;
    s.cell = 0.2f;
    s.tolerance = 0.01f;
    // The lambda keeps its own copy of the scene, because the returned field outlives the
    // reference passed in.
    s.height = [a](float x, float y) {
        // Only the boss has a shape here: any other part gives a flat floor, so a dome or bowl
        // scene passed in would lose its form. The rim counts as boss, and the outer walls come
        // from the bounds, not from the height.
        if (a.part == RoughPart::boss && std::hypot(x - a.cx, y - a.cy) <= a.radius)
            return a.boss_top;
        return a.floor;
    };
    return s;
}

// Sums the cross products of neighbouring points, so the loop must repeat its first point at the
// end. Counter-clockwise is positive: the unit square from (0,0) by (1,0), (1,1) and (0,1) adds 0
// + 1 + 1 + 0 and gives 1. Writing i + 1 < size keeps an empty loop from wrapping below zero; it
// gives 0.
double signed_area(const testkit::GenLoop& loop) {
    double area = 0;
    for (std::size_t i = 0; i + 1 < loop.size(); ++i)
        area += loop[i].x * loop[i + 1].y - loop[i + 1].x * loop[i].y;
    return area / 2;
}

// Compares exactly, so the last point has to be a copy of the first and not merely near it. The
// loop must hold at least one point.
bool is_closed(const testkit::GenLoop& l) { return l.front().x == l.back().x && l.front().y == l.back().y; }

// Every ring lies at its offset from the walls, measured on the analytic part.
TEST(FieldGenerator, PocketRingsMatchTheAnalyticPart) {
    RoughScene box;
    box.part = RoughPart::box;
    RoughScene boss;
    boss.part = RoughPart::boss;
    boss.cy = 15;  // the island cuts the pocket's lower side at the lower levels
    for (RoughScene a : {box, boss}) {
        SCOPED_TRACE(a.part == RoughPart::box ? "box" : "boss");
        // field_of carries this setting nowhere, so it is switched off to let the ring counts be
        // compared one to one.
        a.small_last_ring = false;
        a.level_step = 5.0f;
        const auto analytic = testkit::generate_levels(a);
        const auto levels = testkit::generate_field_levels(field_of(a));
        // Has to stop the test on a mismatch, since analytic is indexed with the same i below.
        ASSERT_EQ(levels.size(), analytic.size());
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const auto& level = levels[i];
            EXPECT_NEAR(level.z, analytic[i].z, 1e-4f);
            ASSERT_EQ(level.pieces.size(), analytic[i].pieces.size());
            const auto& contours = level.pieces.front().contours;
            EXPECT_EQ(contours.size(), analytic[i].pieces.front().contours.size()) << "level " << level.number;
            EXPECT_EQ(contours.front().ring, 0);
            EXPECT_FALSE(contours.front().island);
            for (const auto& gc : contours) {
                ASSERT_TRUE(is_closed(gc.points));
                // Outlines run counter-clockwise and islands clockwise, so the sign of the area
                // must agree with the island flag.
                EXPECT_EQ(signed_area(gc.points) < 0, gc.island);
                // The clearance is taken from the analytic scene, not from the field, so an error
                // in the field's own distances cannot hide itself. The bound of 0.12 is a little
                // over half a cell of 0.2.
                for (const auto& p : gc.points)
                    EXPECT_NEAR(testkit::centre_clearance(a, level.z, p.x, p.y), gc.offset, 0.12f)
                        << "level " << level.number << " ring " << gc.ring << " at " << p.x << " " << p.y;
            }
        }
    }
}

// A dome standing free on a plate: the rings round it are cut open at the stock's edge.
TEST(FieldGenerator, FreeStandingPartGivesOpenContours) {
    FieldScene s;
    s.x0 = 0, s.x1 = 60, s.y0 = 0, s.y1 = 40, s.top = 25;
    s.open = true;
    s.cell = 0.2f;
    s.tolerance = 0.01f;
    s.step = 6.0f;
    s.level_step = 5.0f;
    const float cx = 25, cy = 20, r = 15, plate = 5;
    s.height = [=](float x, float y) {
        const float d = std::hypot(x - cx, y - cy);
        // The dome's top is at 5 + 15 = 20, below the stock's top of 25. Testing d < r first keeps
        // the argument of the root positive.
        return d < r ? plate + std::sqrt(r * r - d * d) : plate;
    };
    const auto levels = testkit::generate_field_levels(s);
    ASSERT_FALSE(levels.empty());
    bool open_seen = false;
    for (const auto& level : levels) {
        ASSERT_EQ(level.pieces.size(), 1u);
        const auto& contours = level.pieces.front().contours;
        // The dome's section at the tool tip less the allowance, and the distance from it.
        const float h = level.z - s.tool.allowance - plate;
        // The section at height h is a circle of radius sqrt(r * r - h * h): h = 9 gives sqrt(225
        // - 81) = 12. From the dome's top upwards nothing is left to cut through, and the radius
        // is 0.
        const float rho = h < r ? std::sqrt(r * r - h * h) : 0.0f;
        if (h > 0) {
            ASSERT_TRUE(is_closed(contours.front().points));
            EXPECT_TRUE(contours.front().island);  // round the dome
        }
        for (const auto& gc : contours) {
            // Which ring gets cut is left free; one open contour over all levels is enough.
            open_seen = open_seen || !is_closed(gc.points);
            for (const auto& p : gc.points) {
                EXPECT_GE(p.x, s.x0 - 1e-4f);
                EXPECT_LE(p.x, s.x1 + 1e-4f);
                EXPECT_GE(p.y, s.y0 - 1e-4f);
                EXPECT_LE(p.y, s.y1 + 1e-4f);
                if (h > 0) {
                    // The distance from the dome's axis, less the section's radius and the tool's
                    // reach, is what remains as the ring's offset. With a section of 12 and a
                    // reach of 6, a ring at offset 6 would run 24 from the axis.
                    EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy) - rho - s.tool.reach(), gc.offset, 0.15f)
                        << "level " << level.number << " ring " << gc.ring;
                }
            }
        }
    }
    EXPECT_TRUE(open_seen);
}

TEST(FieldGenerator, WritesTheChainFiles) {
    testkit::TempDir dir;
    RoughScene a;
    a.part = RoughPart::boss;
    a.level_step = 5.0f;
    FieldScene s = field_of(a);
    s.open = true;
    const auto fx = testkit::write_field_fixture(s, dir.file("tmp"), dir.file("zone"), dir.file("expected"));
    ASSERT_FALSE(fx.chain.levels.empty());
    for (const char* name : {"optimiz.tmp", "level.tmp", "opt02", "outil.par", "percage.tmp", "niv1.tmp", "pm1.1"})
        EXPECT_TRUE(std::filesystem::exists(dir.file("tmp/") + name)) << name;
    EXPECT_EQ(testkit::read_file(dir.file("tmp/pm1.1")), testkit::read_file(dir.file("expected/pm1.1")));
    EXPECT_NE(testkit::read_file(dir.file("expected/scene.txt")).find("open = 1"), std::string::npos);
    // Not pocket mode in an open scene.
    EXPECT_NE(testkit::read_file(dir.file("tmp/outil.par")).find("       0.00000   :  27\r\n"), std::string::npos);
    auto order = testkit::parse_record_stream(testkit::read_file(dir.file("tmp/optimiz.tmp")));
    ASSERT_TRUE(order);
    std::size_t pieces = 0;
    for (const auto& l : fx.chain.levels)
        pieces += l.pieces.size();
    // One record for each piece and one more that closes the order.
    EXPECT_EQ(order->size(), pieces + 1);
    // The plunge point lies in the region, away from the boss.
    const testkit::FieldMap map(s, fx.chain.levels.front().z);
    EXPECT_GT(map.clearance(fx.chain.plunge.x, fx.chain.plunge.y), 5.0f);

    // The file is removed first, so the comparison below can pass only if rewrite_piece really
    // puts it back.
    std::filesystem::remove(dir.file("tmp/pm1.1"));
    testkit::rewrite_piece(fx.chain, 1, 1);
    EXPECT_EQ(testkit::read_file(dir.file("tmp/pm1.1")), testkit::read_file(dir.file("expected/pm1.1")));
}

TEST(FieldGenerator, RefusesWhatTheRunCannotHold) {
    // 10 x 11 small pockets: more pieces than a level may have.
    FieldScene s;
    s.x0 = 0, s.x1 = 100, s.y0 = 0, s.y1 = 110, s.top = 20;
    s.cell = 0.5f;
    s.tool.radius = 1.0f;
    s.level_step = 20.0f;
    // Ridges 2 wide repeat every 10 both ways and leave pockets 8 by 8: x = 11 falls on a ridge,
    // while (15, 25) falls on a floor. The step of 20 equals the full height, so there is a single
    // level.
    s.height = [](float x, float y) {
        const float u = std::fmod(x, 10.0f), v = std::fmod(y, 10.0f);
        return u < 2 || v < 2 ? 20.0f : 0.0f;
    };
    EXPECT_THROW(testkit::generate_field_levels(s), std::length_error);
    s.y1 = 90;  // 90 pockets fit
    const auto levels = testkit::generate_field_levels(s);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].pieces.size(), 90u);

    s.cell = 0.0f;
    EXPECT_THROW(testkit::generate_field_levels(s), std::invalid_argument);
    EXPECT_THROW(testkit::generate_field_levels(FieldScene{}), std::invalid_argument);  // no height field
}

// The levels as bytes: numbers, heights, sections and every contour with its ring and kind.
std::string level_bytes(const std::vector<testkit::GenLevel>& levels) {
    std::string out;
    // Appends the raw bytes, so floats are compared bit for bit and 0 differs from -0. Values go
    // in field by field, because padding inside a whole struct could differ between equal levels.
    auto put = [&out](const auto& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    auto loop = [&](const testkit::GenLoop& l) {
        // The count goes ahead of the points, so a point moved from one loop to the next changes
        // the bytes.
        put(l.size());
        for (const auto& p : l) put(p.x), put(p.y);
    };
    for (const auto& level : levels) {
        put(level.number), put(level.z);
        for (const auto& l : level.section) loop(l);
        for (const auto& piece : level.pieces) {
            put(piece.number), put(piece.zone);
            for (const auto& c : piece.contours) put(c.ring), put(c.offset), put(c.island), loop(c.points);
        }
    }
    return out;
}

// The levels, their refusal and the height field of triangles are the same bytes on one thread and
// on several.
TEST(FieldGenerator, TheSameOnOneThreadAndOnSeveral) {
    RoughScene a;
    a.part = RoughPart::boss;
    a.level_step = 3.0f;
    FieldScene pocket = field_of(a);
    FieldScene open = pocket;
    open.open = true;
    open.lead_out = 5.0f;
    for (FieldScene s : {pocket, open}) {
        s.threads = 1;
        const std::string one = level_bytes(testkit::generate_field_levels(s));
        s.threads = 5;
        EXPECT_EQ(level_bytes(testkit::generate_field_levels(s)), one);
        // Guards against two empty results passing as equal.
        EXPECT_GT(one.size(), 1000u);
    }
    FieldScene crowded;
    crowded.x0 = 0, crowded.x1 = 100, crowded.y0 = 0, crowded.y1 = 110, crowded.top = 20;
    crowded.cell = 0.5f;
    crowded.tool.radius = 1.0f;
    crowded.level_step = 4.0f;
    crowded.height = [](float x, float y) { return std::fmod(x, 10.0f) < 2 || std::fmod(y, 10.0f) < 2 ? 20.0f : 0.0f; };
    // A run that throws nothing leaves its string empty, and the search for the message below then
    // fails.
    std::string refusals[2];
    for (int k = 0; k < 2; ++k) {
        // Several levels are overfull here, so on six threads a later one may fail first; the
        // message must still name level 1.
        crowded.threads = k == 0 ? 1 : 6;
        try {
            testkit::generate_field_levels(crowded);
        } catch (const std::length_error& e) {
            refusals[k] = e.what();
        }
    }
    EXPECT_EQ(refusals[1], refusals[0]);
    EXPECT_NE(refusals[0].find("level 1: more than 99 pieces"), std::string::npos) << refusals[0];

    // The fixed seed gives the same triangles on each run, and the braces below fix the order in
    // which the numbers are drawn.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 30.0f), z(0.0f, 9.0f);
    std::vector<testkit::PartFacet> facets;
    for (int i = 0; i < 200; ++i) facets.push_back({u(rng), u(rng), z(rng), u(rng), u(rng), z(rng), u(rng), u(rng), z(rng)});
    const testkit::PartHeights one(facets, 0.0f, 30.0f, 0.0f, 30.0f, 0.1f, 1), several(facets, 0.0f, 30.0f, 0.0f, 30.0f, 0.1f, 7);
    for (int j = 0; j < one.ny(); ++j)
        for (int i = 0; i < one.nx(); ++i) {
            // Samples the middle of each 0.1 cell, away from the borders where rounding could pick
            // the neighbour: i = 3 gives 0.35.
            const float x = 0.05f + 0.1f * static_cast<float>(i), y = 0.05f + 0.1f * static_cast<float>(j);
            const float a1 = one.at(x, y), a7 = several.at(x, y);
            // Comparing bytes also tells 0 from -0 and accepts equal NaNs, neither of which ==
            // would do.
            ASSERT_EQ(std::memcmp(&a1, &a7, sizeof a1), 0) << i << " " << j;
        }
}

}  // namespace
