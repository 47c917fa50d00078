#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "testkit/roughcheck.h"
#include "testkit/testkit.h"

namespace {

using testkit::ResRecord;

constexpr int kRapid = -1001, kApproach = -1002, kCut = -1003, kSeparator = -1004;

std::string line(float x, float y, float z, int code) {
    char buf[80];
    std::snprintf(buf, sizeof buf, z >= 90000 ? "%10.2f%10.2f%10.2f%6d\n" : "%10.3f%10.3f%10.3f%6d\n", x, y, z, code);
    return buf;
}

// A plain toolpath for a generated part: every ring of every level, entered straight down.
std::vector<ResRecord> ring_path(const testkit::RoughFixture& fx, float safe_z) {
    std::vector<ResRecord> out;
    for (const auto& level : fx.levels)
        for (const auto& piece : level.pieces)
            for (const auto& c : piece.contours) {
                out.push_back({c.points[0].x, c.points[0].y, safe_z, kRapid});
                out.push_back({c.points[0].x, c.points[0].y, level.z, kApproach});
                for (const auto& p : c.points) out.push_back({p.x, p.y, level.z, kCut});
                out.push_back({c.points.back().x, c.points.back().y, safe_z, kRapid});
            }
    out.push_back({99999, 99999, 99999, kSeparator});
    return out;
}

struct CheckerFixture : ::testing::Test {
    testkit::TempDir dir;
    testkit::RoughFixture fx;
    float safe_z = 40.0f;
    void SetUp() override {
        testkit::RoughScene s;
        s.x1 = 40, s.y1 = 30, s.top = 30, s.floor = 26, s.ramp_angle = 90;
        fx = testkit::write_rough_fixture(s, dir.file("tmp"), dir.file("zone"), dir.file("expected"));
    }
    testkit::RoughCheck check(const std::vector<ResRecord>& records, float chord = 0.005f) {
        std::string text = "      0.50         0         0     0\n";
        for (const auto& r : records) text += line(r.x, r.y, r.z, r.code);
        dir.write("outil7.res", text);
        testkit::RoughRun run;
        run.res = dir.file("outil7.res");
        run.safe_z = safe_z;
        run.chord = chord;
        return testkit::check_rough_result(fx, run);
    }
    static bool has(const testkit::RoughCheck& c, const std::string& fragment) {
        for (const auto& f : c.faults)
            if (f.find(fragment) != std::string::npos) return true;
        return false;
    }
};

TEST_F(CheckerFixture, APlainRingPathPasses) {
    auto path = ring_path(fx, safe_z);
    auto c = check(path);
    EXPECT_TRUE(c.faults.empty()) << c.faults.front();
    EXPECT_GE(c.cleared, 0.99);
    EXPECT_EQ(c.summary.levels, static_cast<int>(fx.levels.size()));
    EXPECT_GT(c.summary.cut_length, 0.0);
}

TEST_F(CheckerFixture, FaultsOfEachKindAreFound) {
    const auto good = ring_path(fx, safe_z);
    struct Case {
        const char* fault;
        std::function<void(std::vector<ResRecord>&)> spoil;
    } cases[] = {
        {"a cut straight after a rapid", [](auto& r) { r.erase(r.begin() + 1); }},
        {"gouge", [&](auto& r) { r[3].x = fx.scene.x0 + 1, r[3].y = fx.scene.y0 + 1; }},
        {"a rapid meets the stock", [&](auto& r) { r.insert(r.begin() + 1, {r[0].x, r[0].y, fx.levels.back().z, kRapid}); }},
        {"a rapid meets the stock", [&](auto& r) {
             // Across a separator: from the end of the first ring straight to the next at the level.
             std::size_t n = 2;
             while (r[n].code != kRapid) ++n;
             r[n] = {99999, 99999, 99999, kSeparator};
             r[n + 1].z = fx.levels[0].z;
         }},
        {"deep where a level step", [&](auto& r) {
             // Skip the first level: the second cuts two steps deep.
             std::size_t n = 0;
             while (n < r.size() && r[n].z != fx.levels[1].z) ++n;
             r.erase(r.begin(), r.begin() + static_cast<long>(n) - 1);
         }},
        {"at no level", [](auto& r) { r[2].z -= 0.01f; }},
        {"final retract", [](auto& r) { r.pop_back(); }},
        {"only", [&](auto& r) {
             // The last level is left out: its stock stays.
             std::size_t n = r.size() - 1;
             while (n > 0 && r[n - 1].z != fx.levels[fx.levels.size() - 2].z) --n;
             r.erase(r.begin() + static_cast<long>(n), r.end() - 1);
         }},
    };
    for (const Case& k : cases) {
        auto path = good;
        k.spoil(path);
        EXPECT_TRUE(has(check(path), k.fault)) << k.fault;
    }
}

// The walls' passes of two levels found to within the chord: the lower one a little nearer the walls
// shaves the allowance with the tool's side, the whole height of the pocket, and that is no cut deeper
// than a level step; the same path with a level left out still is.
TEST_F(CheckerFixture, APassNearerTheWallByLessThanTheChordIsNoDeepCut) {
    auto path = ring_path(fx, safe_z);
    const float cx = (fx.scene.x0 + fx.scene.x1) / 2, cy = (fx.scene.y0 + fx.scene.y1) / 2;
    for (auto& r : path)
        if (r.code != kSeparator && r.z == fx.levels.back().z) {
            r.x += r.x < cx ? -0.25f : 0.25f;
            r.y += r.y < cy ? -0.25f : 0.25f;
        }
    EXPECT_TRUE(has(check(path), "deep where a level step")) << "a chord of 0.005";
    auto c = check(path, 0.4f);
    EXPECT_TRUE(c.faults.empty()) << c.faults.front();
    std::size_t n = 0;
    while (path[n].z != fx.levels[1].z) ++n;
    path.erase(path.begin(), path.begin() + static_cast<long>(n) - 1);
    EXPECT_TRUE(has(check(path, 0.4f), "deep where a level step"));
}

}  // namespace

namespace {

// The stock replayed through rapids: a block 0..40 by 0..30 up to 20 (a ball of 3).
TEST(StockReplay, ARapidThatMeetsTheStockLeftIsFound) {
    testkit::StockReplay stock;
    stock.x0 = 0, stock.x1 = 40, stock.y0 = 0, stock.y1 = 30, stock.top = 20;
    stock.corner = 3, stock.radius = 3, stock.cell = 0.1f;
    // A slot cut along y = 10 to the tip height 15 (position 18), then a rapid back along it.
    const std::vector<ResRecord> slot{{5, 10, 30, kRapid}, {5, 10, 18, kApproach}, {35, 10, 18, kCut}};
    struct Case {
        const char* what;
        std::vector<ResRecord> after;
        bool in_box;
        bool meets;
    } cases[] = {
        {"back along the slot at its depth", {{5, 10, 18, kRapid}}, false, false},
        {"up out of it and over the top", {{35, 10, 24, kRapid}, {5, 25, 24, kRapid}}, false, false},
        {"across the block below its top", {{35, 10, 22, kRapid}, {35, 25, 22, kRapid}}, false, true},
        {"outside a free block at the slot's depth", {{35, 10, 25, kRapid}, {45, 10, 25, kRapid}, {45, -5, 18, kRapid}}, true, false},
        {"round a block with material all round", {{35, 10, 25, kRapid}, {45, 10, 25, kRapid}, {45, -5, 18, kRapid}}, false, true},
        {"a cut through it is no rapid", {{35, 25, 18, kCut}}, false, false},
    };
    for (const Case& c : cases) {
        std::vector<ResRecord> path = slot;
        path.insert(path.end(), c.after.begin(), c.after.end());
        stock.in_box = c.in_box;
        const auto faults = testkit::rapids_through_stock(path, stock);
        EXPECT_EQ(!faults.empty(), c.meets) << c.what << (faults.empty() ? "" : ": " + faults.front());
    }
}

}  // namespace
