#include "model/zwzlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/ppcomp.h"
#include "model/tests/zonefixture.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"

namespace {

int asked = 0;
int count_question(const char*) {
    ++asked;
    return 0;
}

struct ZwzListTest : ZoneFixture {
    ZwzListTest() {
        asked = 0;
        zwz_set_question(count_question);
        wz_data_reset();
    }
    ~ZwzListTest() override { zwzitem_reset(); }

    static ZWZ_ITEM* composite(int id) {
        auto* item = new ZWZ_ITEM(new PPCOMP_INFO(), ZWZ_PP_COMPOSITE, 1);
        item->SetCompositeId(id);
        return item;
    }
    static ZWZ_ITEM* toolpath(int number, int type = ZWZ_TOOLPATH) {
        auto* details = new ZM_TOOLPATH_DETAILS();
        details->SetNumber(number);
        details->SetFileNumber(number);
        return new ZWZ_ITEM(details, type, 1);
    }
    static int number(const ZWZ_ITEM* item) { return item->ToolpathDetails()->Number(); }
};

TEST_F(ZwzListTest, CompositeIdsFollowTheItemsBefore) {
    ZWZ_LIST list;
    list.Append(composite(3));
    ZWZ_ITEM* four = list.Append(composite(4));
    list.Append(composite(5));
    // After 5: 6. Before 4: 4, then past the 4, 5 and 6 that follow it: 7.
    EXPECT_EQ(list.Append(composite(0))->CompositeId(), 6);
    EXPECT_EQ(list.Insert(four, composite(0))->CompositeId(), 6 + 1);
    EXPECT_EQ(list.Count(), 5);

    // Removed and put back: the id is worked out afresh from the items before it.
    ZWZ_ITEM* moved = list.Remove(list.Last());
    EXPECT_EQ(moved->CompositeId(), 0);
    EXPECT_EQ(list.Insert(list.First(), moved)->CompositeId(), 1);
    EXPECT_EQ(list.First(), moved);
    EXPECT_EQ(asked, 0);

    // Only composite items get ids; one beyond 998 is a critical error.
    EXPECT_EQ(list.Append(toolpath(1))->CompositeId(), 0);
    list.Append(composite(998));
    EXPECT_EQ(list.Append(composite(0))->CompositeId(), 999);
    EXPECT_EQ(asked, 1);
}

TEST_F(ZwzListTest, InsertBetweenThreeAndFourGivesFive) {
    ZWZ_LIST list;
    list.Append(composite(3));
    ZWZ_ITEM* four = list.Append(composite(4));
    EXPECT_EQ(list.Insert(four, composite(0))->CompositeId(), 5);
    std::vector<int> ids;
    for (ZWZ_ITEM* item = list.First(); item; item = item->Next()) ids.push_back(item->CompositeId());
    EXPECT_EQ(ids, (std::vector<int>{3, 5, 4}));
    EXPECT_EQ(list.Get(1)->CompositeId(), 5);
    EXPECT_EQ(list.Get(3), nullptr);
    EXPECT_EQ(list.First(ZWZ_TOOLPATH), nullptr);
    EXPECT_EQ(list.Last(ZWZ_PP_COMPOSITE), four);
}

TEST_F(ZwzListTest, RenumberingMakesNumbersIncrease) {
    ZWZ_LIST list;
    ZWZ_ITEM* a = list.Append(toolpath(3));
    ZWZ_ITEM* b = list.Append(toolpath(3));
    ZWZ_ITEM* sub = list.Append(toolpath(10003, ZWZ_SUB_TOOLPATH));
    ZWZ_ITEM* c = list.Append(toolpath(2));
    ZWZ_ITEM* d = list.Append(toolpath(0));
    for (ZWZ_ITEM* item = list.First(); item; item = item->Next()) item->SetInSync(1);
    c->SetOperationEnabled(ZOT_TP_PP, 1);
    list.RenumberToolpaths();
    EXPECT_EQ(number(a), 3);
    EXPECT_EQ(number(b), 4);
    EXPECT_EQ(number(sub), 10004);
    EXPECT_EQ(number(c), 5);
    EXPECT_EQ(number(d), 6);
    EXPECT_EQ(a->InSync(), 1);
    EXPECT_EQ(b->InSync(), 0);
    EXPECT_EQ(sub->InSync(), 0);
    // A renumbered toolpath is post-processed again.
    EXPECT_EQ(c->OperationFlags(ZOT_TP_PP), ZIS_TODO);
    EXPECT_EQ(b->OperationFlags(ZOT_TP_PP), 0);
    EXPECT_EQ(b->ToolpathNumberChanged(), 1);
    EXPECT_EQ(a->ToolpathNumberChanged(), 0);
}

TEST_F(ZwzListTest, ListWideStates) {
    ZWZ_LIST list;
    ZWZ_ITEM* a = list.Append(toolpath(1));
    ZWZ_ITEM* b = list.Append(toolpath(2));
    EXPECT_EQ(list.AnyItemHas(ZOT_TP_CALC, ZIS_TODO), 0);
    list.SetStateAll(ZOT_TP_CALC, ZIS_TODO | ZIS_DONE);
    EXPECT_EQ(list.AnyItemHas(ZOT_TP_CALC, ZIS_DONE), 1);
    list.ClearBitsAll(ZOT_TP_CALC, ZIS_DONE);
    EXPECT_EQ(a->OperationFlags(ZOT_TP_CALC), ZIS_TODO);
    EXPECT_EQ(b->OperationFlags(ZOT_TP_CALC), ZIS_TODO);
    EXPECT_EQ(list.AnyItemHas(ZOT_TP_CALC, ZIS_DONE), 0);

    // A copy holds copies of the items, in order, with their states.
    ZWZ_LIST copy(&list);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_NE(copy.First(), a);
    EXPECT_EQ(number(copy.Last()), 2);
    EXPECT_EQ(copy.Last()->OperationFlags(ZOT_TP_CALC), ZIS_TODO);
    EXPECT_EQ(list.Clear(), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(copy.Count(), 2);
}

}  // namespace
