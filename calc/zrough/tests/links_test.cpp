#include "calc/zrough/links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/lib/outilres.h"
#include "partbase_fixture.h"
#include "testkit/calcrun.h"

namespace {

using calc::LinkMove;
using calc::LinkState;

struct Rec {
    float x, y, z;
    int code;
    friend bool operator==(const Rec&, const Rec&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rec& r) {
    return os << "(" << r.x << ", " << r.y << ", " << r.z << ", " << r.code << ")";
}

class Links : public PartBaseZone {
protected:
    // The records one link writes, and its answer.
    std::vector<Rec> run(LinkState& state, const LinkMove& mv, int& answer, const float* floor = nullptr) {
        const std::string file = zone_file("link.res");
        calc::crfres(30, file, 0, 0.0f);
        answer = floor ? calc::write_link_zone(30, state, mv, *floor) : calc::write_link(30, state, mv);
        tvk::unit_close(30);
        std::vector<Rec> out;
        for (const auto& p : testkit::read_result_file(file).positions) out.push_back({p.x, p.y, p.z, p.code});
        return out;
    }
    static LinkMove move() {
        LinkMove m;
        m.last_x = 10;
        m.last_y = 10;
        m.x = 20;
        m.y = 10;
        m.default_height = -50;
        m.approach_height = 1;
        m.z = 0;
        m.safe_z = 50;
        m.zs = 5;
        m.ramp_angle = 30;
        return m;
    }
};

constexpr int R = -1001, A = -1002, S = -1004;

TEST_F(Links, Cases) {
    ASSERT_EQ(calc::read_part_base(0, 0, 1.0f), 1);  // no part base: every height is the default
    struct Case {
        const char* what;
        LinkState state;
        LinkMove mv;
        int answer;
        std::vector<Rec> records;
        int flag_after;
    };
    auto mv = [](auto change) {
        LinkMove m = move();
        change(m);
        return m;
    };
    const Case cases[] = {
        {"no last position: no retract, the separator, then over the target at the safe height",
         {0, 0, 5, false}, mv([](LinkMove& m) { m.last_x = m.last_y = 99999; }), 0,
         {{99999, 99999, 99999, S}, {20, 10, 50, R}, {20, 10, 5, R}, {20, 10, 0, A}}, 1},
        {"no last position, start height above the safe height", {3, 1, 5, false},
         mv([](LinkMove& m) { m.last_x = 99999; m.zs = 60; }), 0,
         {{20, 10, 60.2f, R}, {20, 10, 60, R}, {20, 10, 0, A}}, 1},
        {"within 0.01: nothing, not even the separator", {0, 0, 5, false},
         mv([](LinkMove& m) { m.x = 10.005f; }), 0, {}, 0},
        {"short at the level over nothing, ramp 30: not needed", {2, 1, 5, false},
         mv([](LinkMove& m) { m.x = 10.5f; }), 1, {}, 1},
        {"the same with ramp 90 is written", {2, 1, 5, false},
         mv([](LinkMove& m) { m.x = 10.5f; m.ramp_angle = 90; }), 0,
         {{10, 10, 5.2f, R}, {10.5f, 10, 5.2f, R}, {10.5f, 10, 5, R}, {10.5f, 10, 0, A}}, 1},
        {"counter 2: max(h0, z) + 2 approach, raised over the start height", {2, 1, 5, false},
         mv([](LinkMove& m) { m.zs = 1; }), 0,
         {{10, 10, 2, R}, {20, 10, 2, R}, {20, 10, 1, R}, {20, 10, 0, A}}, 1},
        {"counter below 2: safe base + h0, then at least z + approach", {1, 1, 5, false},
         mv([](LinkMove& m) { m.zs = -10; m.default_height = 20; }), 0,
         {{10, 10, 25, R}, {20, 10, 25, R}, {20, 10, -10, R}, {20, 10, 0, A}}, 1},
        {"held to the safe height", {1, 1, 5, false},
         mv([](LinkMove& m) { m.zs = -10; m.default_height = 80; }), 0,
         {{10, 10, 50, R}, {20, 10, 50, R}, {20, 10, -10, R}, {20, 10, 0, A}}, 1},
        {"500 or more: the safe height", {2, 1, 5, false},
         mv([](LinkMove& m) { m.x = 510; }), 0,
         {{10, 10, 50, R}, {510, 10, 50, R}, {510, 10, 5, R}, {510, 10, 0, A}}, 1},
        {"stock mode, more than 1: the safe height", {2, 1, 5, true}, move(), 0,
         {{10, 10, 50, R}, {20, 10, 50, R}, {20, 10, 5, R}, {20, 10, 0, A}}, 1},
    };
    for (const Case& c : cases) {
        LinkState state = c.state;
        int answer = -1;
        EXPECT_EQ(run(state, c.mv, answer), c.records) << c.what;
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(state.level_separator, c.flag_after) << c.what;
    }
}

TEST_F(Links, AFloorRaisesTheCrossingNotTheStart) {
    ASSERT_EQ(calc::read_part_base(0, 0, 1.0f), 1);
    LinkState state{2, 1, 5, false};
    int answer = -1;
    const float floor = 30;
    EXPECT_EQ(run(state, move(), answer, &floor),
              (std::vector<Rec>{{10, 10, 30, R}, {20, 10, 30, R}, {20, 10, 5, R}, {20, 10, 0, A}}));
}

TEST_F(Links, CrossesOverThePart) {
    testkit::FacetBase base;
    base.add().faces.push_back(testkit::horizontal_rectangle(0, 100, 0, 100, 10));
    ASSERT_EQ(load(base), 0);
    calc::part_heights_init(2.0f, 0.0f, 1);
    // Counter below 2: offset by the approach height, so the tube is 3 over the face at 10.
    LinkState state{0, 1, 5, false};
    LinkMove m = move();
    m.x = 30;
    int answer = -1;
    EXPECT_EQ(run(state, m, answer),
              (std::vector<Rec>{{10, 10, 18, R}, {30, 10, 18, R}, {30, 10, 5, R}, {30, 10, 0, A}}));
    // Counter 2: offset -0.2, above the highest of the part and the level by twice the approach.
    state.separator_counter = 2;
    m.z = 11;
    m.zs = 12;
    EXPECT_EQ(run(state, m, answer),
              (std::vector<Rec>{{10, 10, 13.8f, R}, {30, 10, 13.8f, R}, {30, 10, 12, R}, {30, 10, 11, A}}));
    // A short link at a level above the part is not needed.
    m.x = 10.5f;
    m.z = 12;
    EXPECT_EQ(run(state, m, answer), std::vector<Rec>{});
    EXPECT_EQ(answer, 1);
}

TEST_F(Links, AnUnknownHeightCrossesAtTheSafeHeight) {
    testkit::FacetBase base;
    base.add().faces.push_back(testkit::horizontal_rectangle(-30000, 30000, 0, 1, 10));
    ASSERT_EQ(load(base), 0);
    calc::part_heights_init(0.0f, 40000.0f, 1);  // too many edge spheres: the height is unknown
    LinkState state{2, 1, 5, false};
    LinkMove m = move();
    m.x = 10.5f;  // short and at the level: it would not be needed over nothing
    m.default_height = -50;
    int answer = -1;
    EXPECT_EQ(run(state, m, answer),
              (std::vector<Rec>{{10, 10, 50, R}, {10.5f, 10, 50, R}, {10.5f, 10, 5, R}, {10.5f, 10, 0, A}}));
    EXPECT_EQ(answer, 0);
}

}  // namespace

namespace {

// The stock the moves leave: a ball's pass along y = 10 at the level 0 (its centre there) leaves the
// stock standing on either side of its slot, in the box; a crossing whose tool meets what stands rises
// to the safe height, one that clears it stays.
TEST_F(Links, ACrossingThroughTheStockLeftRisesToTheSafeHeight) {
    ASSERT_EQ(calc::read_part_base(0, 0, 1.0f), 1);
    calc::LinkStock stock({0, 40, 0, 30}, 10.0f, 3.0f, 3.0f);
    for (const float x : {5.0f, 35.0f}) stock.move(x, 10, 0, x == 5.0f ? A : -1003);
    EXPECT_TRUE(stock.meets(20, 10, 20, 25, 4.0f));    // out of the slot, below the top
    EXPECT_FALSE(stock.meets(20, 10, 20, 25, 14.0f));  // over the top
    EXPECT_FALSE(stock.meets(50, 10, 50, 25, 4.0f));   // beyond the box
    LinkState with;
    with.separator_counter = 2;
    with.stock = &stock;
    LinkMove mv = move();
    mv.last_x = 20, mv.last_y = 10, mv.x = 20, mv.y = 25, mv.z = 0, mv.zs = 1, mv.approach_height = 1;
    int answer = 0;
    LinkState without = with;
    without.stock = nullptr;
    EXPECT_EQ(run(without, mv, answer)[0].z, 2.0f);  // the level and twice the approach over nothing
    EXPECT_EQ(run(with, mv, answer)[0].z, 50.0f);
}

}  // namespace
