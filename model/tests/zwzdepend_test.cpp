#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/rdmdata.h"
#include "model/tests/zonefixture.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zwzitem.h"

namespace {

// A list built from item types; toolpaths get numbers 1, 2, ... and remtype 2 when asked.
struct Zone {
    std::vector<std::unique_ptr<ZWZ_ITEM>> items;
    ZWZ_ITEM& add(int type, int remtype = 0) {
        void* data = nullptr;
        if (type == ZWZ_TOOLPATH) {
            auto* details = new ZM_TOOLPATH_DETAILS();
            details->SetNumber(static_cast<int>(items.size()) + 1);
            details->remtype = remtype;
            data = details;
        } else if (type == ZWZ_RST_INIT) {
            data = new RDMINI_INFO();
        } else if (type == ZWZ_RST_SMOOTH) {
            data = new RDMSMG_INFO();
        }
        items.push_back(std::make_unique<ZWZ_ITEM>(data, type, 1));
        if (items.size() > 1) items.back()->LinkAfter(items[items.size() - 2].get());
        items.back()->SetOperationState(items.back()->MainOperation(), ZIS_DONE, 0);
        return *items.back();
    }
};

struct DependTest : ZoneFixture {
    DependTest() { wz_data_reset(); }
};

TEST_F(DependTest, OldRules) {
    Zone zone;
    ZWZ_ITEM& pg = zone.add(ZWZ_PART_GEOMETRY);
    ZWZ_ITEM& init = zone.add(ZWZ_RST_INIT);
    init.RdmIniInfo()->initialised = 1;
    ZWZ_ITEM& t1 = zone.add(ZWZ_TOOLPATH);
    t1.SetOperationState(ZOT_TP_RSTUPDATE, ZIS_DONE, 0);
    ZWZ_ITEM& smooth = zone.add(ZWZ_RST_SMOOTH);
    ZWZ_ITEM& t2 = zone.add(ZWZ_TOOLPATH, 2);
    t2.SetOperationState(ZOT_TP_RSTUPDATE, ZIS_DONE, 0);
    ZWZ_ITEM& t3 = zone.add(ZWZ_TOOLPATH);

    // A done smoothing redone: forward the rest users, backward down to the init.
    smooth.SetOperationState(ZOT_RST_SMOOTH, ZIS_TODO, 1);
    EXPECT_EQ(t2.OperationFlags(ZOT_TP_CALC), ZIS_TODO);
    EXPECT_EQ(t2.OperationFlags(ZOT_TP_RSTUPDATE), ZIS_TODO);
    EXPECT_EQ(t3.OperationFlags(ZOT_TP_CALC), ZIS_DONE);  // no rest material
    EXPECT_EQ(t1.OperationFlags(ZOT_TP_RSTUPDATE), ZIS_TODO);
    EXPECT_EQ(init.OperationFlags(ZOT_RST_INIT), ZIS_TODO);
    EXPECT_EQ(pg.OperationFlags(ZOT_PG_ACTIVATE), ZIS_DONE);

    // Redoing the part geometry redoes every done main operation; the init after it starts over.
    init.SetOperationState(ZOT_RST_INIT, ZIS_DONE, 0);
    pg.SetOperationState(ZOT_PG_ACTIVATE, ZIS_TODO, 1);
    for (auto& item : zone.items) EXPECT_EQ(item->OperationFlags(item->MainOperation()), ZIS_TODO);
    EXPECT_EQ(init.RdmIniInfo()->initialised, 0);

    // A computation to TODO clears the model edit and redoes its done operations; DONE touches nothing.
    t3.SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
    t3.SetOperationState(ZOT_TP_MODEDIT, ZIS_DONE, 0);
    t3.SetOperationState(ZOT_TP_PP, ZIS_DONE, 0);
    t3.SetOperationState(ZOT_TP_CALC, ZIS_DONE, 1);
    EXPECT_EQ(t3.OperationFlags(ZOT_TP_PP), ZIS_DONE);
    t3.SetOperationState(ZOT_TP_CALC, ZIS_TODO, 1);
    EXPECT_EQ(t3.OperationEnabled(ZOT_TP_MODEDIT), 0);
    EXPECT_EQ(t3.OperationFlags(ZOT_TP_PP), ZIS_TODO);

    // A locked computation keeps its bits.
    t1.SetOperationState(ZOT_TP_CALC, ZIS_LOCKED, 0);
    t1.SetOperationState(ZOT_TP_CALC, ZIS_TODO, 1);
    EXPECT_EQ(t1.OperationFlags(ZOT_TP_CALC), ZIS_LOCKED);
}

TEST_F(DependTest, NewRules) {
    testkit::ScopedEnv rules{"TVK_MENU_NEW_DEPENDANCIES", "ON"};
    Zone zone;
    ZWZ_ITEM& pg = zone.add(ZWZ_PART_GEOMETRY);
    ZWZ_ITEM& t1 = zone.add(ZWZ_TOOLPATH);
    ZWZ_ITEM& t2 = zone.add(ZWZ_TOOLPATH);
    t1.SetOperationState(ZOT_TP_STKUPDATE, ZIS_DONE, 0);
    t2.SetOperationState(ZOT_TP_STKUPDATE, ZIS_DONE, 0);

    pg.SetOperationState(ZOT_PG_ACTIVATE, ZIS_DONE, 1);  // no change
    EXPECT_EQ(t1.OperationFlags(ZOT_TP_CALC), ZIS_DONE);
    t1.SetOperationState(ZOT_TP_STKUPDATE, ZIS_TODO, 1);
    EXPECT_EQ(t2.OperationFlags(ZOT_TP_STKUPDATE), ZIS_TODO);
    EXPECT_EQ(t2.OperationFlags(ZOT_TP_CALC), ZIS_DONE);  // no stock model
    pg.SetOperationState(ZOT_PG_ACTIVATE, ZIS_TODO, 1);
    for (auto& item : zone.items)
        for (int op = 1; op < ZOT_LAST; ++op)
            if (item->OperationEnabled(op)) {
                EXPECT_EQ(item->OperationFlags(op), ZIS_TODO) << op;
            }
}

// One work zone of every item type, each operation done:
//   0 part geometry       1 rest init            2 toolpath 1           3 toolpath 2 (rest material)
//   4 rest smoothing      5 stock init           6 toolpath 3 (stock)   7 composite of "3"
//   8 rest reset          9 toolpath 4
// Toolpaths have the computation, rest and stock updates and post-processing.
struct EveryType {
    std::vector<std::unique_ptr<ZWZ_ITEM>> items;
    EveryType() {
        add(ZWZ_PART_GEOMETRY, nullptr);
        add(ZWZ_RST_INIT, new RDMINI_INFO());
        toolpath(1, 0, 0);
        toolpath(2, 2, 0);
        add(ZWZ_RST_SMOOTH, new RDMSMG_INFO());
        add(ZWZ_STK_INIT, nullptr);
        toolpath(3, 0, 208);
        auto* comp = new PPCOMP_INFO();
        EXPECT_EQ(comp->SetToolpathList("3"), 0);
        add(ZWZ_PP_COMPOSITE, comp);
        add(ZWZ_RST_RESET, new RDMRST_INFO());
        toolpath(4, 0, 0);
        for (auto& item : items)
            for (int op = 1; op < ZOT_LAST; ++op)
                if (item->OperationEnabled(op)) item->SetOperationState(op, ZIS_DONE, 0);
    }
    ZWZ_ITEM* add(int type, void* data) {
        items.push_back(std::make_unique<ZWZ_ITEM>(data, type, 1));
        if (items.size() > 1) items.back()->LinkAfter(items[items.size() - 2].get());
        items.back()->SetMainOperationEnabled(1);
        return items.back().get();
    }
    void toolpath(int number, int remtype, int type) {
        auto* details = new ZM_TOOLPATH_DETAILS();
        details->SetNumber(number);
        details->remtype = remtype;
        if (type) details->SetType(type);
        ZWZ_ITEM* item = add(ZWZ_TOOLPATH, details);
        for (int op : {ZOT_TP_RSTUPDATE, ZOT_TP_STKUPDATE, ZOT_TP_PP}) item->SetOperationEnabled(op, 1);
    }
    // "item:op" of every operation to do, in list and slot order.
    std::string todo() const {
        std::string text;
        for (std::size_t i = 0; i < items.size(); ++i)
            for (int op = 1; op < ZOT_LAST; ++op)
                if (items[i]->HasOperationFlags(op, ZIS_TODO))
                    text.append(text.empty() ? "" : " ").append(std::to_string(i)).append(":").append(std::to_string(op));
        return text;
    }
};

TEST_F(DependTest, PropagationsOverEveryItemTypeAndSlot) {
    constexpr const char* kAll =
        "0:1 1:9 2:2 2:5 2:6 2:7 3:2 3:5 3:6 3:7 4:11 5:13 6:2 6:5 6:6 6:7 7:8 8:10 9:2 9:5 9:6 9:7";
    struct Case {
        bool new_rules;
        int item;
        int op;
        int bits;
        const char* todo;
    } const cases[] = {
        // Old rules: the part geometry redoes everything after it.
        {false, 0, ZOT_PG_ACTIVATE, ZIS_TODO, kAll},
        // A rest init: forward up to the reset, the rest user's computation and every rest update.
        {false, 1, ZOT_RST_INIT, ZIS_TODO, "1:9 2:5 3:2 3:5 3:6 3:7 4:11 6:5"},
        // Smoothing: back down to the init, forward up to the reset.
        {false, 4, ZOT_RST_SMOOTH, ZIS_TODO, "1:9 2:5 3:5 4:11 6:5"},
        // Stock init: the stock user is computed again, every stock update after it.
        {false, 5, ZOT_STK_INIT, ZIS_TODO, "5:13 6:2 6:5 6:6 6:7 9:6"},
        // A computation: its composite, then its own updates with their chains.
        {false, 6, ZOT_TP_CALC, ZIS_TODO, "1:9 2:5 3:5 4:11 5:13 6:2 6:5 6:6 6:7 7:8 9:6"},
        {false, 2, ZOT_TP_RSTUPDATE, ZIS_TODO, "1:9 2:5 3:2 3:5 3:6 3:7 4:11 6:5"},
        {false, 2, ZOT_TP_STKUPDATE, ZIS_TODO, "2:6 3:6 5:13 6:2 6:5 6:6 6:7 9:6"},
        {false, 6, ZOT_TP_PP, ZIS_TODO, "6:7 7:8"},
        {false, 7, ZOT_PP_COMPOSITE, ZIS_TODO, "7:8"},
        {false, 8, ZOT_RST_RESET, ZIS_TODO, "8:10 9:5"},
        {false, 9, ZOT_TP_CALC, ZIS_DONE, ""},
        // The last toolpath: its updates go back to the reset and to the stock init.
        {false, 9, ZOT_TP_CALC, ZIS_TODO, "5:13 6:6 8:10 9:2 9:5 9:6 9:7"},
        // New rules: the part geometry marks every other operation.
        {true, 0, ZOT_PG_ACTIVATE, ZIS_TODO, kAll},
        // A computation marks its own item; its stock update then the stock users and updates after it.
        {true, 2, ZOT_TP_CALC, ZIS_TODO, "2:2 2:5 2:6 2:7 3:6 5:13 6:2 6:5 6:6 6:7 9:6"},
        {true, 2, ZOT_TP_CALC, ZIS_DONE, ""},
        {true, 5, ZOT_STK_INIT, ZIS_TODO, "5:13 6:2 6:5 6:6 6:7 9:6"},
        {true, 4, ZOT_RST_SMOOTH, ZIS_TODO, "4:11"},
        {true, 7, ZOT_PP_COMPOSITE, ZIS_TODO, "7:8"},
    };
    for (const Case& c : cases) {
        testkit::ScopedEnv rules{"TVK_MENU_NEW_DEPENDANCIES", c.new_rules ? "on" : "off"};
        EveryType zone;
        zone.items[c.item]->SetOperationState(c.op, c.bits, 1);
        EXPECT_EQ(zone.todo(), c.todo) << (c.new_rules ? "new" : "old") << " rules, item " << c.item << " op " << c.op;
    }
}

}  // namespace
