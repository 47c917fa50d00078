/*
 * Checks how plunge points become grouped records and report lines. The first tests call
 * plunge_report on points in memory and compare its records, lines and notes. The later ones write
 * list.tmp, run write_level_report for tool 7, then look at both the text it wrote and the records
 * left in the tool's journal. Journal searches carry their position in rec: they start at 0, move
 * on with each hit, and end when it is no longer positive.
 */
#include <gtest/gtest.h>

#include "calc/zrough/plunge_detail.h"

namespace {

using zrough::detail::PlungePoint;
using zrough::detail::PlungeRecord;
using zrough::detail::plunge_report;

// The order matters: the first heads the points of kind 2, the second those of kinds 0 and 1, and
// the third is the closing note when a group has a star.
const zrough::detail::PlungeTexts kTexts{"OUTSIDE", "INSIDE", "STARRED"};

// The first two points differ by 0.004 in x and 0.006 in y, so they join; their heights 3 and 1
// become zmax and zmin, and the group keeps the first point's x.
TEST(PlungeReport, NearbyPointsMakeOneGroupWithTheirHeightRange) {
    std::vector<PlungePoint> points = {{10.004f, 5.0f, 3.0f, 1}, {10.0f, 5.006f, 1.0f, 1}, {20, 5, 2, 1}};
    auto r = plunge_report(points, 2.0f, kTexts);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0].type, 2);
    EXPECT_FLOAT_EQ(r.records[0].zmax, 3.0f);
    EXPECT_FLOAT_EQ(r.records[0].zmin, 1.0f);
    EXPECT_FLOAT_EQ(r.records[0].x, 10.004f);  // records are not scaled
    // With a scale of 2, x 10.004 prints as 20.01 and the heights 3 and 1 as 6.00 and 2.00.
    std::vector<std::string> expected = {
        std::string(11, ' '), std::string(11, ' '), "INSIDE", std::string(8, ' '), std::string(8, ' '),
        "           X           Y         ( Zmax    Zmin )", std::string(11, ' '),
        "        20.01        10.00         6.00     2.00",  // lines are in the unit
        "        40.00        10.00         4.00     4.00", std::string(11, ' '), std::string(11, ' ')};
    EXPECT_EQ(r.lines, expected);
    EXPECT_EQ(r.notes, std::vector<std::string>{"INSIDE"});
}

// Kinds 0, 1 and 2 give types 1, 2 and 3. The points at (1, 1) have kinds 0 and 1 but form one
// group, which takes type 1 from its leader.
TEST(PlungeReport, KindsGiveTheirSectionsTypesAndStar) {
    std::vector<PlungePoint> points = {{1, 1, 5, 0}, {1, 1, 4, 1}, {7, 7, 5, 2}, {7, 7, 3, 2}};
    auto r = plunge_report(points, 1.0f, kTexts);
    ASSERT_EQ(r.records.size(), 2u);
    // Drill points outside first, then the rest; a zone plunge point leads its group: type 1 and "*".
    EXPECT_EQ(r.records[0].type, 3);
    EXPECT_FLOAT_EQ(r.records[0].zmin, 3.0f);
    EXPECT_EQ(r.records[1].type, 1);
    EXPECT_FLOAT_EQ(r.records[1].zmin, 4.0f);
    EXPECT_EQ(r.notes, (std::vector<std::string>{"OUTSIDE", "INSIDE"}));
    // Seven lines come before a section's first point, as in the test above. The first section
    // thus has its only point at index 7 and the second at index 15.
    EXPECT_EQ(r.lines[15], "         1.00         1.00         5.00     4.00    *");
    // The star's explanation comes just before the two closing blank lines.
    EXPECT_EQ(r.lines[r.lines.size() - 3], "STARRED");

    auto empty = plunge_report({}, 1.0f, kTexts);
    EXPECT_EQ(empty.lines, (std::vector<std::string>{std::string(11, ' '), std::string(11, ' ')}));
    EXPECT_TRUE(empty.records.empty());
}

}  // namespace

#include <algorithm>
#include <filesystem>
#include <utility>

#include "calc/lib/chtexg.h"
#include "calc/zrough/plunge.h"
#include "foundation/reperes.h"
#include "foundation/unitio.h"
#include "testkit/calcrun.h"
#include "zonefiles/journal.h"

namespace {

// Each test gets a fresh zone, so the journal of tool 7 starts out absent and holds only what that
// test puts there.
struct PlungeFiles : ::testing::Test {
    testkit::CalcZone zone;
    // Runs the report into a journal file and gives its lines.
    std::string report(const std::string& list) {
        // The list has to be on disk before the report runs, since write_level_report is given
        // only the unit, the scale and the tool.
        zone_list(list);
        tvk::unit_open_text(20, zone.tmp_file("journal.tmp"));
        zrough::write_level_report(20, 1.0f, 7);
        tvk::unit_close(20);
        return testkit::read_file(zone.tmp_file("journal.tmp"));
    }
    // Each list line holds x, y, height and kind, in that order.
    void zone_list(const std::string& list) { testkit::write_file(zone.tmp_file("list.tmp"), list); }
    // Reads back the tool's plunge records in journal order; the journal is loaded before the
    // search and released after it.
    std::vector<PlungeRecord> records() {
        std::vector<PlungeRecord> out;
        int err = 0;
        ::journal_load(7, err);
        for (int rec = 0;;) {
            PlungeRecord r;
            ::journal_get_pp(7, rec, r.x, r.y, r.zmax, r.zmin, r.type);
            if (rec <= 0) break;
            out.push_back(r);
        }
        ::journal_end_memory(err);
        return out;
    }
};

// The first report leaves one type 1 record, its two points being merged. Only the second report's
// type 2 record may remain.
TEST_F(PlungeFiles, TheReportReplacesTheToolsEarlierPlungePoints) {
    report("        10.00         5.00         3.00 0\n        10.00         5.00         1.00 0\n");
    report("        20.00         5.00         2.00 1\n");
    auto r = records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, 2);
    EXPECT_FLOAT_EQ(r[0].x, 20.0f);
    char text[100] = {};
    int rec = 0;
    ::journal_get(7, rec, 0, text, sizeof text);
    EXPECT_GT(rec, 0);
    EXPECT_EQ(std::string(text), calc::textg_message(200));
    ::journal_get(7, rec, 0, text, sizeof text);
    // Both reports use the same heading, so a second hit here would mean that the earlier one had
    // been left behind.
    EXPECT_LT(rec, 0);  // one text line left
}

// The heading texts, stored under type 0, go together with the points, while the text stored under
// type 41 has to survive.
TEST_F(PlungeFiles, ClearingRemovesThePlungePointsOnly) {
    zrough::clear_plunge_records(7);
    EXPECT_FALSE(std::filesystem::exists(zone.zone_file("outil7.inf")));  // none made for nothing
    report("        10.00         5.00         3.00 0\n");
    int rec = 0;
    ::journal_set_c(7, rec, 41, "kept");
    zrough::clear_plunge_records(7);
    EXPECT_TRUE(records().empty());
    char text[100] = {};
    rec = 0;
    ::journal_get(7, rec, 0, text, sizeof text);
    EXPECT_LT(rec, 0);
    // The failed search left rec negative, so the next one must start from 0 again.
    rec = 0;
    ::journal_get(7, rec, 41, text, sizeof text);
    EXPECT_GT(rec, 0);
}

// The list gives kind 2 before kind 1. Texts and plunge records are collected in two separate
// scans, so their record numbers are needed to recover how they follow each other in the journal.
TEST_F(PlungeFiles, EachHeadingComesBeforeTheRecordsOfItsGroups) {
    report("        30.00         5.00         2.00 2\n        20.00         5.00         2.00 1\n");
    int err = 0;
    ::journal_load(7, err);
    std::vector<std::pair<int, std::string>> order;  // record number and what it holds
    char text[100] = {};
    for (int rec = 0;;) {
        ::journal_get(7, rec, 0, text, sizeof text);
        if (rec <= 0) break;
        order.emplace_back(rec, text);
    }
    // A new scan from the start, as the text scan ended with rec no longer positive.
    for (int rec = 0;;) {
        PlungeRecord r;
        ::journal_get_pp(7, rec, r.x, r.y, r.zmax, r.zmin, r.type);
        if (rec <= 0) break;
        order.emplace_back(rec, "PP " + std::to_string(r.type));
    }
    ::journal_end_memory(err);
    // Pairs sort by record number first, which puts each heading back among the points it
    // precedes.
    std::sort(order.begin(), order.end());
    std::vector<std::string> kinds;
    for (const auto& [rec, what] : order) kinds.push_back(what);
    EXPECT_EQ(kinds, (std::vector<std::string>{calc::textg_message(199), "PP 3", calc::textg_message(200), "PP 2"}));
}

TEST_F(PlungeFiles, TwoThousandPointsAreTheLimit) {
    std::string list;
    // The points lie 1 apart in x, so none merge and each gives its own record: 2000 records from
    // 2001 points means one was dropped.
    for (int i = 0; i < 2001; ++i) list += std::to_string(i) + ".0 0.0 1.0 1\n";
    std::string journal = report(list);
    // Position 0 means that the message comes ahead of the report's own lines.
    EXPECT_EQ(journal.find(" Nombre de points ou nombre de niveaux trop grand ! \n"), 0u);
    EXPECT_EQ(records().size(), 2000u);
    // A missing list gives the two closing lines only.
    std::remove(zone.tmp_file("list.tmp").c_str());
    tvk::unit_open_text(20, zone.tmp_file("journal2.tmp"));
    zrough::write_level_report(20, 1.0f, 7);
    tvk::unit_close(20);
    EXPECT_EQ(testkit::read_file(zone.tmp_file("journal2.tmp")), std::string(11, ' ') + "\n" + std::string(11, ' ') + "\n");
}

}  // namespace
