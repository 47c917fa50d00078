/*
 * Checks the two ways the machining order file is rearranged: a sort by level and piece, and a
 * re-sequencing that chains pieces downwards from level to level by how closely their boxes match.
 * The file tests write records under kOrderFile, run the operation in place and read the records
 * back. The chaining rules are tested in memory, with a table of boxes and level heights passed
 * straight to resequence_records. The last test joins the two, taking the boxes from pocket files
 * on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <utility>

#include "calc/zrough/ordfile.h"
#include "calc/zrough/plunge.h"
#include "calc/zrough/reseq_detail.h"
#include "foundation/unitio.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

using zrough::OrderRecord;

class OrderFile : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so units are closed while the temporary directory
    // still exists.
    void TearDown() override { tvk::unit_close_all(); }
    testkit::InstallTree install;
    testkit::TempDir tmp;
    // Must stay declared after tmp, whose path it reads. The variable makes kOrderFile resolve to
    // optimiz.tmp inside that directory.
    testkit::ScopedEnv tmpdir{"TVKTMPDIR", tmp.str().c_str()};
};

TEST_F(OrderFile, SortByLevelAndPieceLastOfEqualFirst) {
    // The two {1, 5} records tie on level and piece and come back in reverse order; {1000, 0, 0}
    // does not come back at all.
    std::vector<OrderRecord> in = {{3, 2, 1}, {1, 5, 1}, {1000, 0, 0}, {1, 5, 2}};
    ASSERT_TRUE(zrough::write_order_file(zrough::kOrderFile, in));
    zrough::sort_optimiz_file();
    auto out = zrough::read_order_file(zrough::kOrderFile);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, (std::vector<OrderRecord>{{1, 5, 2}, {1, 5, 1}, {3, 2, 1}}));
}

TEST_F(OrderFile, LargeOrMissingFilesStayAsTheyAre) {
    zrough::sort_optimiz_file();  // missing: nothing happens
    EXPECT_FALSE(std::filesystem::exists(tmp.file("optimiz.tmp")));

    std::vector<OrderRecord> big;
    // Levels run from 999 down to 1 and repeat, so the file is plainly unsorted and a sort would
    // change its bytes.
    for (int i = 0; i < 10001; ++i) big.push_back({999 - i % 999, 1, 1});
    ASSERT_TRUE(zrough::write_order_file(zrough::kOrderFile, big));
    std::string before = testkit::read_file(tmp.file("optimiz.tmp"));
    zrough::sort_optimiz_file();
    EXPECT_EQ(testkit::read_file(tmp.file("optimiz.tmp")), before);

    // Exactly 10000 are sorted; the zone ends do not count.
    big.resize(10000);
    // The file again holds 10001 records, but this one is sorted, and the zone end is gone from
    // the result.
    big.push_back(zrough::kZoneEnd);
    ASSERT_TRUE(zrough::write_order_file(zrough::kOrderFile, big));
    zrough::sort_optimiz_file();
    auto out = zrough::read_order_file(zrough::kOrderFile);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 10000u);
    EXPECT_EQ(out->front().level, 1);
    EXPECT_EQ(out->back().level, 999);
}

// Re-sequencing over a table of boxes.
struct Sequencing {
    std::map<std::pair<int, int>, calc::Box> boxes;
    std::vector<float> level_z;

    void box(int level, int piece, float x0, float x1, float y0, float y1) {
        boxes[{level, piece}] = {x0, x1, y0, y1};
    }
    std::optional<std::vector<OrderRecord>> run(const std::vector<OrderRecord>& records, float step) {
        // Leaves b untouched when the table has no such piece, which is how a missing box shows
        // itself to the sequencing.
        auto reader = [this](int l, int p, calc::Box& b) {
            auto it = boxes.find({l, p});
            if (it != boxes.end()) b = it->second;
        };
        return zrough::detail::resequence_records(records, reader, step, level_z);
    }
};

TEST(Resequence, ChainsGoDownOneStepThroughTheNearestBoxes) {
    Sequencing s;
    s.level_z = {10, 8, 6, 4};
    // Two pockets on each level: left (x 0..10) and right (x 20..30); the right one ends at level 3.
    for (int l = 1; l <= 3; ++l) {
        s.box(l, 1, 20, 30, 0, 10);
        s.box(l, 2, 0, 10 - 0.5f * l, 0, 10);
    }
    // Differs from the left box of level 3 (x 0..8.5) by only 0.5 but from the right one by 20 +
    // 22, so the first chain stops at level 3 and leaves this piece to the second.
    s.box(4, 1, 0, 8, 0, 10);
    std::vector<OrderRecord> in = {{1, 1, 1}, {1, 2, 2}, {9999, 9999, 9999}, {2, 1, 1}, {2, 2, 2},
                                   {3, 1, 1}, {3, 2, 2}, {4, 1, 2}};
    auto out = s.run(in, 2.0f);
    ASSERT_TRUE(out);
    // The first chain starts at the first piece; the second on level 1 again, with the piece left.
    EXPECT_EQ(*out, (std::vector<OrderRecord>{{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, zrough::kZoneEnd,
                                              {1, 2, 2}, {2, 2, 2}, {3, 2, 2}, {4, 1, 2}, zrough::kZoneEnd}));
}

TEST(Resequence, StepsThatMatchNoLevelGiveSinglePieceChains) {
    Sequencing s;
    s.level_z = {10, 8, 6};
    for (int l = 1; l <= 3; ++l) s.box(l, 1, 0, 10, 0, 10);
    // One step down from 10 is 5, and no level lies there, so the chain closes after one piece.
    auto out = s.run({{1, 1, 1}, {2, 1, 1}, {3, 1, 1}}, 5.0f);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, (std::vector<OrderRecord>{{1, 1, 1}, zrough::kZoneEnd, {2, 1, 1}, zrough::kZoneEnd,
                                              {3, 1, 1}, zrough::kZoneEnd}));
}

TEST(Resequence, TiesLastWithinAHundredthAndFarBestsWait) {
    Sequencing s;
    s.level_z = {10, 8};
    s.box(1, 1, 0, 10, 0, 10);
    // The 10 is 5 + 5, the shifts of the two x sides.
    s.box(2, 1, 5, 15, 0, 10);    // distance 10
    s.box(2, 2, -5, 5, 0, 10.005f);  // distance 10.005: within 0.01, later, wins
    auto out = s.run({{1, 1, 1}, {2, 1, 1}, {2, 2, 1}}, 2.0f);
    ASSERT_TRUE(out);
    EXPECT_EQ((*out)[1], (OrderRecord{2, 2, 1}));

    // A far piece on level 2 waits while level 1 still has a piece nearer to it.
    Sequencing w;
    w.level_z = {10, 8};
    w.box(1, 1, 0, 10, 0, 10);
    w.box(1, 2, 50, 60, 0, 10);
    // Same box as piece 2 of level 1, but 50 + 50 away from piece 1, so the first chain ends
    // rather than take it.
    w.box(2, 1, 50, 60, 0, 10);
    auto chains = w.run({{1, 1, 1}, {1, 2, 1}, {2, 1, 1}}, 2.0f);
    ASSERT_TRUE(chains);
    EXPECT_EQ(*chains, (std::vector<OrderRecord>{{1, 1, 1}, zrough::kZoneEnd, {1, 2, 1}, {2, 1, 1},
                                                 zrough::kZoneEnd}));
}

TEST(Resequence, OutOfTableRecordsLeaveTheFileAndBoxlessPiecesAreNeverTaken) {
    Sequencing s;
    // With 200 heights, level 101 has one, so its refusal comes from the limit on the record
    // itself.
    s.level_z.assign(200, 0.0f);
    EXPECT_FALSE(s.run({{101, 1, 1}}, 2.0f));
    EXPECT_FALSE(s.run({{1, 51, 1}}, 2.0f));
    EXPECT_FALSE(s.run({{0, 1, 1}}, 2.0f));
    // An empty list, without even a zone end, differs from the missing result of the refused
    // records above.
    auto none = s.run({{1, 1, 1}, {9999, 9999, 9999}}, 2.0f);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    // On the way down, a piece without a box ends the scan of its level.
    Sequencing t;
    t.level_z = {10, 8};
    t.box(1, 1, 0, 10, 0, 10);
    // Matches the level 1 box exactly, yet the scan stops at boxless piece 1 before reaching it.
    // It still starts a chain of its own.
    t.box(2, 2, 0, 10, 0, 10);
    auto out = t.run({{1, 1, 1}, {2, 1, 1}, {2, 2, 1}}, 2.0f);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, (std::vector<OrderRecord>{{1, 1, 1}, zrough::kZoneEnd, {2, 2, 1}, zrough::kZoneEnd}));
}

}  // namespace

#include "calc/zrough/reseq.h"
#include "testkit/recstream.h"

namespace {

TEST_F(OrderFile, ResequencingReadsThePocketFilesAndKeepsThem) {
    // Level 1 has two pockets; level 2 one, under the second.
    testkit::write_point_stream(tmp.file("pm1.1"), {{0, 0, 0}, {10, 10, 0}, {99999, 99999, 99999}});
    testkit::write_point_stream(tmp.file("pm1.2"), {{50, 0, 0}, {60, 10, 0}, {99999, 99999, 99999}});
    // Each side is 1 away from pocket 2 of level 1, 4 in all, against 102 from pocket 1, so this
    // piece follows pocket 2.
    testkit::write_point_stream(tmp.file("pm2.1"), {{51, 1, 0}, {59, 9, 0}, {99999, 99999, 99999}});
    ASSERT_TRUE(zrough::write_order_file(zrough::kOrderFile, std::vector<OrderRecord>{{1, 1, 1}, {1, 2, 1}, {2, 1, 1}}));
    std::vector<float> levels = {10, 8};
    zrough::resequence_levels_by_boxes(zrough::kOrderFile, 2.0f, levels);
    auto out = zrough::read_order_file(zrough::kOrderFile);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, (std::vector<OrderRecord>{{1, 1, 1}, zrough::kZoneEnd, {1, 2, 1}, {2, 1, 1}, zrough::kZoneEnd}));
    EXPECT_TRUE(std::filesystem::exists(tmp.file("pm2.1")));
}

}  // namespace
