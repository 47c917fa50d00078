// The roughing and remachining groups: on the type page, in the remachining popups, and the two
// groups no type shows (the smallest pocket width alone and the machining width) in a window of
// the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/params/choice.h"
#include "gui/params/tpwindow.h"
#include "gui/params/wop.h"
#include "paramtest.h"
#include "strategytest.h"

namespace {

using namespace zkit;
using namespace fieldstate;
using strategytest::errors_of;
using strategytest::group_of;
using strategytest::text_of;

// Group looks a group up by name in the type page that the fixture owns, so a test can drive the
// group alone through Action and Event, or the whole page through Information. The references it
// returns belong to that page and last as long as the fixture, and gtest builds a new fixture for
// each test.
struct Roughing : paramtest::ParamTest {
    TpParametersWindow page{"SPECIFIQUE"};
    PG& Group(const char* name) { return group_of(page, name); }
};

// In each row of the second list stand the group holding the button, the button's number, the
// window it opens and the groups expected in that window. PWIN_REFERENCE_CUTTER is checked through
// its button alone, as the first list does not name it.
TEST_F(Roughing, ThePopupsBindAndTheirButtonsOpenThem) {
    strategytest::expect_popups_bind({"PWIN_RPO_OPTIONS", "PWIN_RPZ_OPTIMISATION"}, {502, 504, 506});
    strategytest::expect_buttons_open(page, {
        {"G_REM_OPTIONS", 138, "PWIN_RPO_OPTIONS", {"G_RPO_COMPOSITE_DETAILS"}},
        {"G_RPZ_OPTIMISE", 367, "PWIN_RPZ_OPTIMISATION", {"G_RPZ_OPTIMISE_DETAILS"}},
        {"G_REMACHINE", 257, "PWIN_REFERENCE_CUTTER", {"G_REFERENCE_CUTTER"}},
    });
}

// --- the smallest pocket width --------------------------------------------------------------------

struct MinPocket : Roughing {
    // The members are initialised in the order they are declared: the page comes from the base,
    // the group is found in it, and both fields are found in the group. Moving a field above the
    // group would read an unset reference.
    PG& group = Group("G_EBC_MIN_POCKET");
    UI_WINDOW_OBJECT* width = group.Get(358);
    UI_WINDOW_OBJECT* automatic = group.Get(357);
    // Stock 0.5 and cutter body 5.0 fix the numbers used below: the least width a user may type is
    // 2 * (0.5 + 5.0) = 11, and the automatic width comes out as 21.
    TOOLPATH_RECORD Record(bool automaticWidth, float minpktw) {
        TOOLPATH_RECORD record = record_of(204);
        record.stock = UNIT_VALUE(0.5f);
        record.cutter.body = UNIT_VALUE(5.0f);
        record.minpktw = UNIT_VALUE(minpktw);
        // The flag is written both ways, so the record does not depend on what record_of left in
        // that bit.
        SetOrClearBit(automaticWidth, record.autoflags, TP_AUTOPKTW);
        return record;
    }
};

TEST_F(MinPocket, TheAutomaticWidthIsStoredRightAfterTheLoad) {
    // Only the first row makes the load store at once, because the automatic width 21 differs from
    // the 8 in the record. In the second row the record already holds 21, and in the third the
    // automatic width is off, so 8 stays.
    const struct {
        bool automaticWidth;
        float minpktw;
        double shown;
        bool stored;  // the window stored the group at once
    } cases[] = {
        {true, 8.0f, 21.0, true},
        {true, 21.0f, 21.0, false},
        {false, 8.0f, 8.0, false},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = Record(c.automaticWidth, c.minpktw);
        // The group is loaded alone first because its return value, non-null when it stored, can
        // only be seen here. The page load after it brings the width into the working record,
        // which the last check of the loop reads.
        EXPECT_EQ(group.Action(PGA_LOAD, &record) != nullptr, c.stored) << c.minpktw;
        page.Information(PGA_LOAD, &record);
        EXPECT_DOUBLE_EQ(value_of(width), c.shown);
        EXPECT_EQ(selected(automatic), c.automaticWidth);
        EXPECT_FLOAT_EQ(page.WorkingRecord().minpktw.Float(), static_cast<float>(c.shown)) << c.minpktw;
    }
    // Toolpaths of a change mask keep their widths.
    SetEditMode(MULTIPLE_EDIT);
    // This is the record of the first row again, automatic and 8 wide. With the edit mode now
    // MULTIPLE_EDIT, the load returns null and the field keeps 8 instead of 21.
    TOOLPATH_RECORD mask = Record(true, 8.0f);
    EXPECT_EQ(group.Action(PGA_LOAD, &mask), nullptr);
    EXPECT_DOUBLE_EQ(value_of(width), 8.0);
}

TEST_F(MinPocket, ATypedWidthTurnsTheAutomaticWidthOff) {
    // The record starts at the automatic value 21, so the load has nothing to correct and any
    // later change comes from the typed width.
    TOOLPATH_RECORD record = Record(true, 21.0f);
    page.Information(PGA_LOAD, &record);
    ASSERT_TRUE(selected(automatic));
    set_value(width, 30.0);
    // The test sends the field's change event itself after setting the value. The group answers by
    // releasing the automatic button and storing into the page's working record, where the flag is
    // cleared and the width becomes 30.
    group.Event(UI_EVENT(PG_FIELD_CHANGED, width));
    EXPECT_FALSE(selected(automatic));
    EXPECT_FALSE(page.WorkingRecord().autoflags & TP_AUTOPKTW);
    EXPECT_FLOAT_EQ(page.WorkingRecord().minpktw.Float(), 30.0f);
}

TEST_F(MinPocket, AWidthIsNoneOrAtLeastTwiceTheStockAndTheRadius) {
    // The limit is 2 * (0.5 + 5.0) = 11 and is itself allowed: 11.0 passes, while 10.9 and 8.0
    // fail. Zero passes although it is below the limit, since it means that no smallest width is
    // set.
    for (const auto& [minpktw, fails] : {std::pair{8.0f, true}, {0.0f, false}, {11.0f, false}, {10.9f, true}}) {
        TOOLPATH_RECORD record = Record(false, minpktw);
        group.Action(PGA_LOAD, &record);
        EXPECT_EQ(errors_of(group, record),
                  fails ? std::vector<std::string>{text_of("EBC_MIN_PKT_WIDTH_TOO_SMALL")} : std::vector<std::string>{})
            << minpktw;
    }
}

// --- the stock, the remachining and the jet -------------------------------------------------------

TEST_F(Roughing, AToolpathBecomingAFlatsRoughingGetsAStockOf2Once) {
    PG& group = Group("G_EBC_STOCK");
    UI_WINDOW_OBJECT* thickness = group.Get(319);
    // The three loads of this test build on each other. The stock of 2 is given when the type
    // differs from that of the load before, so the page must first have seen the record as a 205.
    TOOLPATH_RECORD record = record_of(205);
    record.stock_model.thickness = UNIT_VALUE(0.5f);
    page.Information(PGA_LOAD, &record);
    EXPECT_DOUBLE_EQ(value_of(thickness), 0.5);
    // Only the type changes here and the record still asks for 0.5. The page overrides that on
    // this load, showing 2.0 and putting both the thickness and stock model type 2 into its
    // working record.
    record.type = 209;
    page.Information(PGA_LOAD, &record);
    EXPECT_DOUBLE_EQ(value_of(thickness), 2.0);
    EXPECT_FLOAT_EQ(page.WorkingRecord().stock_model.thickness.Float(), 2.0f);
    EXPECT_EQ(page.WorkingRecord().stock_model.type, 2);
    // Lowered again by the user, it stays.
    record.stock_model.thickness = UNIT_VALUE(1.0f);
    // The type is 209 as in the previous load, so the thickness of 1.0 is taken as it is and not
    // raised to 2 again.
    page.Information(PGA_LOAD, &record);
    EXPECT_DOUBLE_EQ(value_of(thickness), 1.0);
    // Validating also writes the group into the record passed in. For a 209 the stock model type
    // goes back to 2 even when the record arrives with 1, and no message is given.
    record.stock_model.type = 1;
    EXPECT_EQ(errors_of(group, record), std::vector<std::string>{});
    EXPECT_EQ(record.stock_model.type, 2);
}

TEST_F(Roughing, TheLeastStockRemovedLeaves2OfTheRadius) {
    PG& group = Group("G_ROUGH_REMACHINE");
    UI_WINDOW_OBJECT* field = group.Get(328);
    // With a cutter body of 3.0, a least stock of 1.5 leaves 3.0 - 1.5 = 1.5, which is under 2 and
    // fails. A stock of 1.0 leaves exactly 2.0, which is allowed.
    for (const auto& [minstock, fails] : {std::pair{1.5f, true}, {1.0f, false}}) {
        TOOLPATH_RECORD record = record_of(204);
        record.cutter.body = UNIT_VALUE(3.0f);
        record.minstock = UNIT_VALUE(minstock);
        group.Action(PGA_LOAD, &record);
        // The message ends with the limit as the field would write it, so the expected text is
        // built with the field's own formatting and not from a fixed string.
        const std::string expected = text_of("EBCR_BRAD_MINUS_STOCK_LT_2") + " " + FieldTextOf(field, 2.0);
        EXPECT_EQ(errors_of(group, record), fails ? std::vector<std::string>{expected} : std::vector<std::string>{})
            << minstock;
        // A refused value stays in the field as it was; validation neither clears nor corrects it.
        EXPECT_DOUBLE_EQ(value_of(field), minstock);
    }
}

TEST_F(Roughing, TheJetsForwardStepGivesOneMessageAtMost) {
    PG& group = Group("G_EBC_JET");
    // The cutter body is 5, so the step is compared with 5 and with the diameter 10. A step of 12
    // exceeds both but gives the diameter's message alone; 7 lies between them and gives the
    // radius message with 2 in place of 3. The least stock may be at most 5 - 2 = 3, so 3.5 fails.
    // That check is separate from the step's and its message comes first, as the last row shows.
    const struct {
        double step, minstock;
        std::vector<grouptest::Error> errors;
    } cases[] = {
        {12, 1, {grouptest::message(3, "FWD_STEP_GT_DIAM", "EBCJET_FORWARD_STEP")}},
        {7, 1, {grouptest::message(2, "FWD_STEP_GT_BRAD", "EBCJET_FORWARD_STEP")}},
        {0, 1, {grouptest::message(3, "FWD_STEP_LE_ZERO", "EBCJET_FORWARD_STEP")}},
        {4, 1, {}},
        {4, 3.5,
         {grouptest::message(3, "MIN_STCK_LT_BRAD_M_2", "EBCJET_MINIMUM_STOCK")}},
        {12, 3.5,
         {grouptest::message(3, "MIN_STCK_LT_BRAD_M_2", "EBCJET_MINIMUM_STOCK"),
          grouptest::message(3, "FWD_STEP_GT_DIAM", "EBCJET_FORWARD_STEP")}},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(208);
        record.cutter.body = UNIT_VALUE(5.0f);
        group.Action(PGA_LOAD, &record);
        // Both values are set after the load, because loading fills the fields from the record and
        // would overwrite them.
        set_value(group.Get(473), c.step);
        set_value(group.Get(474), c.minstock);
        EXPECT_EQ(grouptest::validate(group, record), c.errors) << c.step << " " << c.minstock;
        // The step reaches the record in the refused rows too, so a message does not stop the
        // group from storing.
        EXPECT_FLOAT_EQ(record.ebc_jet_value.Float(), static_cast<float>(c.step));
    }
}

// --- the remachining groups -----------------------------------------------------------------------

TEST_F(Roughing, RemachiningAfterACutterShowsTheCutter) {
    PG& group = Group("G_REMACHINE");
    UI_WINDOW_OBJECT* cutter = group.Get(255);
    UI_WINDOW_OBJECT* rest = group.Get(256);
    UI_WINDOW_OBJECT* popup = group.Get(257);
    UI_WINDOW_OBJECT* prompt = group.Get(269);
    // Type 750 goes by the cutter whatever the record says, so remtype 2 still selects the cutter
    // and the other button is greyed. Type 502 follows the record: 1 selects the cutter, while 2
    // and the unset 0 select the other button.
    const struct {
        int type, remtype;
        bool cutter, restOff;
    } cases[] = {
        {750, 2, true, true},
        {502, 2, false, false},
        {502, 1, true, false},
        {502, 0, false, false},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(c.type);
        record.remtype = c.remtype;
        group.Action(PGA_LOAD, &record);
        EXPECT_EQ(selected(cutter), c.cutter) << c.type << " " << c.remtype;
        EXPECT_EQ(selected(rest), !c.cutter) << c.type << " " << c.remtype;
        EXPECT_EQ(greyed(rest), c.restOff);
        // The popup button and its prompt are on show just when the cutter is selected, as they
        // have no meaning for the other choice.
        EXPECT_EQ(on_show(group, popup), c.cutter);
        EXPECT_EQ(on_show(group, prompt), c.cutter);
        group.Action(PGA_STORE, &record);
        // The store writes what the buttons show, not what was loaded. The 750 that came with 2
        // therefore leaves with 1, and the 502 that came with 0 leaves with 2.
        EXPECT_EQ(record.remtype, c.cutter ? 1 : 2);
    }
}

TEST_F(Roughing, TheOptimisationChoiceGivesTheTypeAndItsOrder) {
    TpParametersWindow window("PWIN_RPO_OPTIONS");
    PG& group = group_of(window, "G_RPO_COMPOSITE_DETAILS");
    // Slot 0 is left empty so that the numbers 1 to 4 in the cases index both the buttons and
    // their labels.
    UI_WINDOW_OBJECT* const slots[] = {nullptr, group.Get(122), group.Get(125), group.Get(118), group.Get(117)};
    const char* const labels[] = {nullptr, "RPOO_NONE", "RPOO_NON_OPTIMISED", "RPOO_FIRST", "RPOO_SECOND"};
    // Type and order together pick the button: 502 gives slot 1, 503 slot 2, and 504 gives slot 3
    // for order 2 and slot 4 otherwise, including order 0. Going back, slots 1 and 2 set just the
    // type and leave the order as it was, while slots 3 and 4 store type 504 with order 2 or 3.
    // The first row thus turns 502 with order 3 into 504 with order 2.
    const struct {
        int type, order;
        int shown;
        int chosen;  // the slot chosen before storing
        int storedType, storedOrder;
    } cases[] = {
        {502, 3, 1, 3, 504, 2},
        {502, 3, 1, 1, 502, 3},
        {503, 2, 2, 1, 502, 2},
        {504, 2, 3, 2, 503, 2},
        {504, 3, 4, 4, 504, 3},
        {504, 0, 4, 3, 504, 2},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(c.type);
        record.machining_option = c.order;
        window.Information(PGA_LOAD, &record);
        for (int slot = 1; slot <= 4; ++slot)
            EXPECT_EQ(selected(slots[slot]), slot == c.shown) << c.type << " " << slot;
        EXPECT_EQ(group.Summary(), text_of(labels[c.shown]));
        select_only(slots[c.chosen]);
        group.Action(PGA_STORE, &record);
        EXPECT_EQ(record.type, c.storedType) << c.type << " chosen " << c.chosen;
        EXPECT_EQ(record.machining_option, c.storedOrder) << c.type << " chosen " << c.chosen;
    }
    // Toolpaths of a change mask that differ in it keep their types until one is chosen.
    SetEditMode(MULTIPLE_EDIT);
    // With the wildcard type and order 0, no button is selected on loading. The store then has no
    // choice to write and must leave the wildcard, or the mask would force one type on toolpaths
    // that differ.
    TOOLPATH_RECORD mask = record_of(kWildcardCode);
    mask.machining_option = 0;
    window.Information(PGA_LOAD, &mask);
    for (int slot = 1; slot <= 4; ++slot) EXPECT_FALSE(selected(slots[slot]));
    group.Action(PGA_STORE, &mask);
    EXPECT_EQ(mask.type, kWildcardCode);
}

TEST_F(Roughing, WithoutAPatternTheOptimisationHasNoOrder) {
    TpParametersWindow window("PWIN_RPZ_OPTIMISATION");
    PG& group = group_of(window, "G_RPZ_OPTIMISE_DETAILS");
    UI_WINDOW_OBJECT* orderGroup = group.Get(129);
    UI_WINDOW_OBJECT* none = group.Get(116);
    UI_WINDOW_OBJECT* parallel = group.Get(117);
    UI_WINDOW_OBJECT* first = group.Get(131);
    UI_WINDOW_OBJECT* second = group.Get(130);
    // Order 1 means no pattern: the record's pattern 3 is ignored and 1 is stored for it. Orders 0
    // and 2 show the parallel pattern, and an order of 0 selects the second button and is stored
    // as 3, with pattern 2. A null order_shown means that neither order button is selected.
    const struct {
        int order, pattern;
        UI_WINDOW_OBJECT* pattern_shown;
        UI_WINDOW_OBJECT* order_shown;
        std::string summary;
        int storedOrder, storedPattern;
    } cases[] = {
        {1, 3, none, nullptr, text_of("RPZO_B_NONE"), 1, 1},
        {2, 2, parallel, first, text_of("RPZO_B_PARALLEL") + " " + text_of("RPZO_FIRST"), 2, 2},
        {0, 0, parallel, second, text_of("RPZO_B_PARALLEL") + " " + text_of("RPZO_SECOND"), 3, 2},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(506);
        record.machining_option = c.order;
        record.rpz_optimise_option = c.pattern;
        window.Information(PGA_LOAD, &record);
        EXPECT_TRUE(selected(c.pattern_shown)) << c.order;
        EXPECT_EQ(selected(first), c.order_shown == first) << c.order;
        EXPECT_EQ(selected(second), c.order_shown == second) << c.order;
        // The order's frame goes off the screen when there is no pattern, in step with the
        // summary, which then names no order.
        EXPECT_EQ(on_show(group, orderGroup), c.pattern_shown != none) << c.order;
        EXPECT_EQ(group.Summary(), c.summary) << c.order;
        group.Action(PGA_STORE, &record);
        EXPECT_EQ(record.machining_option, c.storedOrder) << c.order;
        EXPECT_EQ(record.rpz_optimise_option, c.storedPattern) << c.order;
    }
}

// --- the plain values -----------------------------------------------------------------------------

TEST_F(Roughing, ThePocketsAndTheWidthsTakeTheirValues) {
    // The group names and field numbers in this text are what group_of and Get look up below, so
    // they have to agree. The windows must be in place before the TpParametersWindow that loads
    // them is built.
    UseWindows(R"(
window TEST_WIDTHS at=0,0 size=60,12 {
  object 1
  object 3512 name=G_POCKET_WIDTH at=1,1 size=57,3 text="Pockets" {
    object 11 name=PKTW_P_MIN_WIDTH at=2,1 width=21 text="Smallest pocket width"
    object 3503 id=295 name=PKTW_MIN_WIDTH at=24,1 width=12
  }
  object 3512 name=G_MACHINE_WIDTH at=1,4 size=57,4 text="Machining width" {
    object 11 name=MWIDTH_P_DISTANCE at=2,1 width=21 text="Machining width"
    object 3503 id=402 name=MWIDTH_DISTANCE at=24,1 width=12
    object 3510 id=403 name=MWIDTH_B_ALL at=2,2 width=16 bt=0x100 text="All"
    object 3510 id=404 name=MWIDTH_B_DISTANCE at=20,2 width=16 bt=0x100 text="Width"
  }
}
)");
    // The capture starts before the window is built, so that anything said while the groups bind
    // and work is caught; the check further down expects no lines at all.
    PgDebugCapture debug;
    TpParametersWindow window("TEST_WIDTHS");
    PG& pocket = group_of(window, "G_POCKET_WIDTH");
    PG& width = group_of(window, "G_MACHINE_WIDTH");
    TOOLPATH_RECORD record = record_of(204);
    // A negative pocket width is shown as 0 on loading, and storing the group writes that 0 over
    // the -1 in the record.
    record.minpktw = UNIT_VALUE(-1.0f);
    record.edge = UNIT_VALUE(4.0f);
    window.Information(PGA_LOAD, &record);
    EXPECT_DOUBLE_EQ(value_of(pocket.Get(295)), 0.0);
    EXPECT_DOUBLE_EQ(value_of(width.Get(402)), 4.0);
    set_value(width.Get(402), 0.0);
    EXPECT_EQ(errors_of(width, record), std::vector<std::string>{"Machining width is less than  0.001000"});
    EXPECT_EQ(errors_of(pocket, record), std::vector<std::string>{});
    EXPECT_FLOAT_EQ(record.minpktw.Float(), 0.0f);
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{});

    // These two groups come from the fixture's type page, which was built before the test put in
    // its own windows and still has its groups.
    PG& pockets = Group("G_POCKET_WIDTH_DEPTH");
    PG& edge = Group("G_EDGE_DISTANCE");
    record.edge = UNIT_VALUE(5.0f);
    edge.Action(PGA_LOAD, &record);
    EXPECT_DOUBLE_EQ(value_of(edge.Get(297)), 5.0);
    record.maxpktw = UNIT_VALUE(12.0f);
    record.maxpktd = UNIT_VALUE(3.0f);
    pockets.Action(PGA_LOAD, &record);
    EXPECT_DOUBLE_EQ(value_of(pockets.Get(291)), 12.0);
    EXPECT_DOUBLE_EQ(value_of(pockets.Get(292)), 3.0);
}

// The operation window of a casting roughing: the automatic pocket width reaches the edited
// record, and a thinner width is refused.
TEST_F(Roughing, TheOperationWindowTakesTheAutomaticPocketWidth) {
    WOP wop;
    // Cutter body 5.0 and stock 0.5 are the numbers of the MinPocket tests, so the same automatic
    // width of 21 and the same least width of 11 apply here.
    TOOLPATH_RECORD record = strategytest::accepted(205);
    record.cutter.body = UNIT_VALUE(5.0f);
    record.step = record.cutter.body;
    record.stock = UNIT_VALUE(0.5f);
    record.tol = record.stock;
    record.minpktw = UNIT_VALUE(0.0f);
    SetOrClearBit(1, record.autoflags, TP_AUTOPKTW);
    wop.Edit(&record, nullptr, 1);
    EXPECT_FLOAT_EQ(wop.WorkingRecord().minpktw.Float(), 21.0f) << "stored right after the load";
    EXPECT_EQ(wop.Validate(0), 1);
    // StoreInto gets a copy, so the record given to Edit is not the one whose stored width is
    // checked.
    TOOLPATH_RECORD stored(record);
    wop.StoreInto(stored);
    EXPECT_FLOAT_EQ(stored.minpktw.Float(), 21.0f);
    PG& pocket = strategytest::shown_group(wop, "G_EBC_MIN_POCKET");
    // The button is released and the width set directly, without a change event. Validate still
    // sees both, and 8 is under the limit of 11.
    SetStatus(pocket.Get(357), 0, ZSTATUS_SELECTED);
    set_value(pocket.Get(358), 8.0);
    EXPECT_EQ(wop.Validate(0), SEVERITY_ERROR);
}

// Choosing an optimisation in the options popup of a pencil remachining makes it a rest
// remachining of that order, and the operation window shows the groups of the new type.
TEST_F(Roughing, TheOptionsPopupChangesTheTypeInTheOperationWindow) {
    WOP wop;
    TOOLPATH_RECORD record = strategytest::accepted(502);
    wop.Edit(&record, nullptr, 1);
    // The cast is to a reference, so it throws if object 138 is not a popup button. The check
    // after it stops the test before a null window would be dereferenced.
    auto& button = dynamic_cast<POPUP_BUTTON&>(*strategytest::shown_group(wop, "G_REM_OPTIONS").Get(138));
    ASSERT_NE(button.Window(), nullptr);
    PG& details = group_of(*button.Window(), "G_RPO_COMPOSITE_DETAILS");
    EXPECT_TRUE(selected(details.Get(122)));
    select_only(details.Get(118));
    // Selecting a button in the popup does not by itself tell the operation window. This message,
    // carrying the popup's button, makes it take over the choice: 502 becomes 504 with order 2.
    wop.Information(PGA_GROUP_CHANGED, &button);
    EXPECT_EQ(wop.WorkingRecord().type, 504);
    EXPECT_EQ(wop.WorkingRecord().machining_option, 2);
    std::vector<std::string> shown;
    for (const PG* group : wop.GroupsOnShow()) shown.push_back(group->stringID);
    // The comparison covers the order of the groups as well as their names, so moving a group on
    // the page changes the expected list.
    EXPECT_EQ(shown, (std::vector<std::string>{"G_REMACHINE", "G_REM_OPTIONS", "G_SLOPE_LIMIT"}));
    EXPECT_EQ(wop.Validate(0), 1);
}

}  // namespace
