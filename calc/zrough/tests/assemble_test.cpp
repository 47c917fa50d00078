#include <gtest/gtest.h>

#include <map>

#include "calc/zrough/assemble_detail.h"

namespace {

using zrough::detail::AssemblyInput;
using zrough::detail::LinkRequest;
using zrough::detail::ZoneBox;
using zrough::detail::ZonePoint;

constexpr int kRapid = -1001, kApproach = -1002, kCut = -1003;

// Records what the assembly writes; links show as one record with code 0 at their target.
struct FakeSink : zrough::detail::AssemblySink {
    std::map<int, std::vector<ZonePoint>> zones;
    std::vector<ZonePoint> out;
    std::vector<LinkRequest> links;
    std::vector<int> read;
    std::vector<std::pair<int, int>> progress_calls;
    std::optional<float> stock;  // height under every link; no model without it
    int cuts = 0;
    std::string stopped;

    void write(const ZonePoint& p) override { out.push_back(p); }
    bool link(const LinkRequest& r) override {
        links.push_back(r);
        out.push_back({r.to_x, r.to_y, r.to_z, 0});
        return false;
    }
    std::optional<std::vector<ZonePoint>> read_zone(int k) override {
        read.push_back(k);
        auto it = zones.find(k);
        if (it == zones.end()) return std::nullopt;
        return it->second;
    }
    void separator_counter(int) override {}
    bool has_stock() const override { return stock.has_value(); }
    std::optional<float> stock_max(float, float, float, float) override { return stock; }
    void cut(const ZonePoint&, const ZonePoint&) override { ++cuts; }
    void progress(int total, int done) override { progress_calls.push_back({total, done}); }
    void stop(const std::string& message) override { stopped = message; }

    // x of the first cut of each pass written, in order.
    std::vector<float> pass_starts() const {
        std::vector<float> xs;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i].code == 0) xs.push_back(out[i].x);
        return xs;
    }
};

// A pass along the points at height z, as the run writes it: approach, cuts, then a rapid retract.
void add_pass(std::vector<ZonePoint>& zone, std::vector<std::pair<float, float>> xy, float z) {
    zone.push_back({xy[0].first, xy[0].second, z, kApproach});
    for (auto [x, y] : xy) zone.push_back({x, y, z, kCut});
    zone.push_back({xy.back().first, xy.back().second, 50.0f, kRapid});
}

struct Assembly {
    std::vector<float> levels{10, 8, 6};
    std::vector<ZoneBox> boxes;
    FakeSink sink;
    AssemblyInput in;
    Assembly() {
        in.args.approach_height = 1.0f;
        in.args.safe_z = 50.0f;
        in.args.pass_step = 4.0f;
        in.args.reach = 0.5f;
        in.tool_radius = 2.0f;
    }
    void run() {
        in.args.level_z = levels;
        in.args.zones = boxes;
        zrough::detail::assemble(in, sink);
    }
};

TEST(ZoneAssembly, ZonesWaitForAHigherOverlappingZoneAndTiesGoToTheHigherIndex) {
    Assembly a;
    a.boxes = {{0, 10, 0, 10, 8}, {5, 15, 0, 10, 10}, {100, 110, 0, 10, 10}};
    add_pass(a.sink.zones[1], {{1, 1}, {9, 1}}, 8);
    add_pass(a.sink.zones[2], {{6, 1}, {14, 1}}, 10);
    add_pass(a.sink.zones[3], {{101, 1}, {109, 1}}, 10);
    a.run();
    // Zone 3 lies nearest the unknown start; zone 1 waits under zone 2.
    EXPECT_EQ(a.sink.pass_starts(), (std::vector<float>{101, 6, 1}));
    ASSERT_FALSE(a.sink.out.empty());
    EXPECT_EQ(a.sink.out.back(), (ZonePoint{9, 1, 50, kRapid}));  // final rapid over the last point
    for (const ZonePoint& p : a.sink.out) EXPECT_NE(p.code, -1004);
    EXPECT_EQ(a.sink.progress_calls.back(), (std::pair<int, int>{3, 3}));

    Assembly tie;
    tie.boxes = {{0, 10, 0, 10, 10}, {0, 10, 0, 10, 10}};
    add_pass(tie.sink.zones[1], {{1, 1}, {9, 1}}, 10);
    add_pass(tie.sink.zones[2], {{2, 1}, {9, 2}}, 10);
    tie.run();
    EXPECT_EQ(tie.sink.pass_starts(), (std::vector<float>{2, 1}));
}

TEST(ZoneAssembly, AZoneWithoutAPocketPointIsTakenAtTheOrigin) {
    Assembly a;
    ZoneBox unset;  // opened, but no piece widened its box
    unset.z = 10;
    a.boxes = {unset, {-100, -90, 0, 10, 10}, {100, 110, 0, 10, 10}};
    add_pass(a.sink.zones[1], {{1, 1}, {9, 1}}, 10);
    add_pass(a.sink.zones[2], {{-99, 1}, {-91, 1}}, 10);
    add_pass(a.sink.zones[3], {{101, 1}, {109, 1}}, 10);
    a.run();
    // From zone 3, the zone at the origin is nearer than zone 2.
    EXPECT_EQ(a.sink.pass_starts(), (std::vector<float>{101, 1, -99}));
}

TEST(ZoneAssembly, PassesWaitUnderClosePassesAndChainWithinHalfAStep) {
    // P1 on level 10 ends at (0, 0); P2 lies just under it, P4 is nearer by its end but farther.
    auto zone = [] {
        std::vector<ZonePoint> z;
        add_pass(z, {{5, 0.5f}, {10, 0.5f}}, 8);        // P2: waits for P1 above it
        add_pass(z, {{10, 0}, {0, 0}}, 10);             // P1
        add_pass(z, {{-2.5f, 0}, {-2.5f, -10}}, 8);     // P4
        return z;
    };
    struct Case {
        std::vector<float> levels;
        std::vector<float> order;  // x of each pass's start
    } cases[] = {
        {{10, 8, 6}, {10, 5, -2.5f}},  // P2 chains after P1: its gap is 0.5
        {{8, 10}, {10, -2.5f, 5}},     // from the last level nothing chains: nearest first
    };
    for (const Case& c : cases) {
        Assembly a;
        a.levels = c.levels;
        a.boxes = {{-3, 10, -10, 1, 10}};
        a.sink.zones[1] = zone();
        a.run();
        EXPECT_EQ(a.sink.pass_starts(), c.order);
    }
}

TEST(ZoneAssembly, ClosedPassesAreTakenLowestFirstAndTheStockRaisesLinks) {
    Assembly a;
    a.boxes = {{0, 40, 0, 10, 10}};
    // Two closed rings; the second is nearer the start but every pass waits, so the first goes first.
    add_pass(a.sink.zones[1], {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}, 10);
    add_pass(a.sink.zones[1], {{30, 0}, {35, 0}, {35, 5}, {30, 5}, {30, 0}}, 10);
    a.sink.stock = 3.0f;
    a.run();
    EXPECT_EQ(a.sink.pass_starts(), (std::vector<float>{0, 30}));
    ASSERT_EQ(a.sink.links.size(), 2u);
    EXPECT_FLOAT_EQ(a.sink.links[0].stock_floor, -99999.0f);  // no position yet
    EXPECT_FLOAT_EQ(a.sink.links[1].stock_floor, 1.0f + 2.0f + 3.0f);
    EXPECT_FLOAT_EQ(a.sink.links[1].top, 1.0f + 10.0f);
    EXPECT_EQ(a.sink.cuts, 2 * 5);  // approach to first cut, then the four sides, of each ring
}

TEST(ZoneAssembly, LargeZonesAreCopiedAndMissingZonesSkipped) {
    Assembly a;
    a.boxes = {{0, 10, 0, 10, 10}, {0, 10, 0, 10, 10}, {20, 30, 0, 10, 10}};
    add_pass(a.sink.zones[3], {{21, 1}, {29, 1}}, 10);  // nearest the start: assembled first
    std::vector<ZonePoint>& big = a.sink.zones[1];
    big.push_back({1, 1, 50, kRapid});
    add_pass(big, {{1, 1}, {9, 1}, {9, 9}}, 10);
    big.push_back({99999, 99999, 99999, -1004});
    a.in.point_limit = 3;
    a.run();
    EXPECT_EQ(a.sink.read, (std::vector<int>{3, 2, 1}));  // zone 2 has no file
    // The copy: its first rapid becomes two rapids at the safe height, from where the tool was.
    std::vector<ZonePoint> tail(a.sink.out.end() - 9, a.sink.out.end());
    EXPECT_EQ(tail[0], (ZonePoint{29, 1, 50, kRapid}));
    EXPECT_EQ(tail[1], (ZonePoint{1, 1, 50, kRapid}));
    EXPECT_EQ(tail[2], (ZonePoint{1, 1, 10, kApproach}));
    EXPECT_EQ(tail[7], (ZonePoint{99999, 99999, 99999, -1004}));
    EXPECT_EQ(tail[8], (ZonePoint{9, 9, 50, kRapid}));  // the retract ends over the copy's last point
    EXPECT_EQ(a.sink.progress_calls, (std::vector<std::pair<int, int>>{{3, 0}, {3, 1}, {3, 2}, {3, 3}}));
}

TEST(ZoneAssembly, APassAtNoLevelStopsAndNoZoneGivesOneRapid) {
    Assembly a;
    a.boxes = {{0, 10, 0, 10, 10}};
    add_pass(a.sink.zones[1], {{1, 1}, {9, 1}}, 7);
    a.run();
    EXPECT_EQ(a.sink.stopped, "i0 = 0");

    Assembly none;
    none.boxes = {{0, 10, 0, 10, 10}};
    none.run();
    EXPECT_EQ(none.sink.out, (std::vector<ZonePoint>{{99999, 99999, 50, kRapid}}));
}

TEST(ZoneAssembly, ContourGapSides) {
    std::vector<ZonePoint> a = {{0, 0, 0, kCut}, {10, 0, 0, kCut}};
    std::vector<ZonePoint> left = {{2, 3, 0, kCut}, {8, 3, 0, kCut}};
    std::vector<ZonePoint> right = {{2, -3, 0, kCut}, {8, -3, 0, kCut}};
    auto g = zrough::detail::contour_gap(1, left, a, 5.0f);
    EXPECT_FLOAT_EQ(g.gap, 3.0f);
    EXPECT_EQ(g.side, 1);
    EXPECT_EQ(zrough::detail::contour_gap(1, right, a, 5.0f).side, -1);
    EXPECT_EQ(zrough::detail::contour_gap(1, a, left, 5.0f).side, -1);  // a lies right of left
    EXPECT_EQ(zrough::detail::contour_gap(0, left, a, 5.0f).side, 0);
    EXPECT_EQ(zrough::detail::level_index_of_z(std::vector<float>{10, 8, 8.005f}, 8.004f), 2);
    EXPECT_EQ(zrough::detail::level_index_of_z(std::vector<float>{10, 8}, 8.01f), 0);
}

}  // namespace
