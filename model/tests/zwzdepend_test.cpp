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

}  // namespace
