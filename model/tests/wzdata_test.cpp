/*
 * Checks the table of change times and the rules that decide from it whether an operation has to
 * be done again. A key is a kind of data plus 100 times the item's number, and it holds one time
 * for each moment of an operation. wz_operation_inputs lists the keys an operation depends on;
 * touching an input makes it newer than the outputs, and updating the outputs lets them catch up.
 * The table is shared by the whole process, so the fixture resets it around each test.
 */
#include "model/wzdata.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include "model/ppcomp.h"
#include "model/rdmdata.h"
#include "model/tpdetails.h"
#include "model/zwzitem.h"
#include "model/tests/zonefixture.h"
#include "helpers/menulog.h"
#include "testkit/testkit.h"

namespace {

struct WzDataTest : ZoneFixture {
    WzDataTest() { wz_data_reset(); }
    ~WzDataTest() override { wz_data_reset(); }
};

// Returns an item with its calculation enabled, since an operation that is not enabled is never
// requested. The caller deletes the item.
ZWZ_ITEM* toolpath(int number, int remtype = 0) {
    auto* details = new ZM_TOOLPATH_DETAILS();
    details->SetNumber(number);
    details->remtype = remtype;
    auto* item = new ZWZ_ITEM(details, ZWZ_TOOLPATH, 1);
    item->SetMainOperationEnabled(1);
    return item;
}

TEST_F(WzDataTest, TimesOfTheTable) {
    EXPECT_EQ(wz_data_time(805, MT_BEFORE_MAKE), 0);
    wz_data_set_time(805, MT_BEFORE_MAKE, 1000);
    // No time is set for this moment yet, so the earlier one answers with 1000. Once 1500 is set,
    // it is used instead.
    EXPECT_EQ(wz_data_time_or_before(805, MT_AFTER_OPERATION), 1000);
    wz_data_set_time(805, MT_AFTER_OPERATION, 1500);
    EXPECT_EQ(wz_data_time_or_before(805, MT_AFTER_OPERATION), 1500);
    // The first key receives the times of the second: 905 and 805 are the same kind of data for
    // items 9 and 8.
    Synchronise(905, 805);
    EXPECT_EQ(wz_data_time(905, MT_BEFORE_MAKE), 1000);
    // Asking for an unknown key creates its entry, so the loop fills the table until null comes
    // back. The assertion ends the loop should the table never refuse.
    for (int key = 0; wz_data_entry(key + 10000); ++key) ASSERT_LT(key, kWzDataEntries);
    EXPECT_EQ(wz_data_entry(99999999), nullptr);  // full: refused
    EXPECT_EQ(wz_data_time(99999999, MT_BEFORE_MAKE), 0);
}

TEST_F(WzDataTest, RulesFollowTheRestChainAndTheCompositeList) {
    ZWZ_ITEM init(new RDMINI_INFO(), ZWZ_RST_INIT, 1);
    ZWZ_ITEM* before = toolpath(1);
    ZWZ_ITEM* a = toolpath(2);
    ZWZ_ITEM* b = toolpath(3);
    ZWZ_ITEM* user = toolpath(4, 2);
    // The chain becomes toolpath 1, init, 2, 3, 4. Going back from 4, the rest material of 3 and 2
    // counts, but init starts afresh, so nothing of toolpath 1 appears among the inputs.
    before->LinkAfter(nullptr);
    init.LinkAfter(before);
    a->LinkAfter(&init);
    b->LinkAfter(a);
    user->LinkAfter(b);
    std::vector<int> inputs = wz_operation_inputs(user, ZOT_TP_CALC);
    std::vector<int> expected = {WDS_RECALC_TP_CALC + 400, WDS_PART_GEOMETRY_FILES, WDS_TP_PATH_PARAMS + 400,
                                 WDS_REST_MATERIAL_FILES + 400, WDS_REST_MATERIAL_FILES + 300,
                                 WDS_REST_MATERIAL_FILES + 200};
    EXPECT_EQ(inputs, expected);

    // Comma, blank and semicolon separate the numbers equally well. No item with number 5 exists
    // here, so the inputs follow from the list alone.
    for (const char* list : {"3,5", "3 5", "3;5"}) {
        auto* comp = new PPCOMP_INFO();
        ASSERT_EQ(comp->SetToolpathList(list), 0);
        ZWZ_ITEM item(comp, ZWZ_PP_COMPOSITE, 1);
        item.SetMainOperationEnabled(1);
        std::vector<int> in = wz_operation_inputs(&item, ZOT_PP_COMPOSITE);
        std::vector<int> want = {WDS_RECALC_PP_COMPOSITE, WDS_COMP_PP_PARAMS, WDS_TP_RES_FILE + 300,
                                 WDS_TP_PP_PARAMS + 300, WDS_TP_RES_FILE + 500, WDS_TP_PP_PARAMS + 500};
        EXPECT_EQ(in, want) << list;
    }
    // The heap items go first; init lives on the stack and is destroyed after them.
    delete user;
    delete b;
    delete a;
    delete before;
}

TEST_F(WzDataTest, OutOfDateAndNeedsPerforming) {
    testkit::FakeClock clock(1000);
    ZWZ_ITEM reset(new RDMRST_INFO(), ZWZ_RST_RESET, 1);
    EXPECT_EQ(NeedsPerforming(&reset, ZOT_RST_RESET), 0);  // not enabled: not requested
    reset.SetMainOperationEnabled(1);
    // Nothing has been recorded yet, and missing times do not make an operation out of date.
    EXPECT_EQ(wz_operation_out_of_date(&reset, ZOT_RST_RESET, MT_AFTER_OPERATION, MT_BEFORE_MAKE), 0);
    wz_data_touch(wz_operation_recalc_source(ZOT_RST_RESET), &reset);
    // This call is made for its effect on the item: it compares the times and stores the outcome
    // that NeedsPerforming then reports.
    IsInputNewerThanOutput(&reset);
    EXPECT_EQ(NeedsPerforming(&reset, ZOT_RST_RESET), 1);

    ZWZ_ITEM* tp = toolpath(7);
    wz_data_touch(WDS_TP_PATH_PARAMS, tp);
    DependencyDump(tp);
    EXPECT_EQ(tp->OperationValue(ZOT_TP_CALC), 1);
    // The clock moves on so that the outputs get a later time than the touched input; otherwise
    // both would carry the same moment.
    clock.advance_ms(5000);
    UpdateOutputItemsStatus(tp, ZOT_TP_CALC);  // done: the outputs catch up
    IsInputNewerThanOutput(tp);
    EXPECT_EQ(tp->OperationValue(ZOT_TP_CALC), 0);
    delete tp;
}

}  // namespace

namespace {

TEST_F(WzDataTest, LabelsAndTimeTexts) {
    EXPECT_STREQ(wz_data_label(4 + 100 * 7), "WDS_TP_RES_FILE(7) ");
    EXPECT_STREQ(wz_data_label(0), "WDS_NONE(0) ");
    EXPECT_STREQ(wz_time_text(0), "0");
    EXPECT_STREQ(wz_time_text(-1), "<Now>");
    const std::time_t noon = testkit::local_time(2024, 5, 6, 12, 34, 56);
    EXPECT_STREQ(wz_time_text(static_cast<std::int32_t>(noon)), "12:34:56");
    // Five texts live at once: a trace line may show several.
    const char* texts[5];
    for (int i = 0; i < 5; ++i) texts[i] = wz_data_label(100 * i + 1);
    // The comparison has its own loop: with one shared buffer, five earlier results would all show
    // the last label, which checking each at once would miss.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(std::string(texts[i]), "WDS_PART_GEOMETRY_FILES(" + std::to_string(i) + ") ");
}

TEST_F(WzDataTest, TheDumpShowsTheTableAndTheOldestAndYoungest) {
    testkit::TempDir cwd{true};
    testkit::ScopedEnv level{"TVK_MENU_LOG_LEVEL", "1"};
    menu_log_reset();
    testkit::FakeClock clock{testkit::local_time(2024, 5, 6, 10, 0, 0)};
    std::unique_ptr<ZWZ_ITEM> item(toolpath(7));
    wz_data_touch(WDS_TP_PATH_PARAMS, item.get());
    wz_data_invalidate(WDS_TP_PATH_PARAMS, item.get());
    DependencyDump(item.get());
    menu_log_close();
    const std::string log = testkit::read_file(cwd.file("menu990.dbg"));
    menu_log_reset();
    const std::string label = "WDS_TP_PATH_PARAMS(7) ";
    // Labels are right-aligned to 40 characters, here 18 blanks before 22. Invalidating adds the
    // mark but leaves the recorded time in place.
    EXPECT_NE(log.find(std::string(40 - label.size(), ' ') + label + ":10:00:00 0 ** INVALID **"), std::string::npos)
        << log;
    EXPECT_NE(log.find("YoungestInput(Item # 0 type  2, ZOT_TP_CALC, MT_AFTER_OPERATION)="), std::string::npos) << log;
    // The result file has never been written, so its time of 0 makes it the oldest output.
    EXPECT_NE(log.find("OldestOutput(Item # 0 type  2, ZOT_TP_CALC, MT_BEFORE_MAKE)=WDS_TP_RES_FILE(7)  @ 0"),
              std::string::npos)
        << log;
    EXPECT_LT(log.find("Before Update:"), log.find("After Update:"));
}

}  // namespace
