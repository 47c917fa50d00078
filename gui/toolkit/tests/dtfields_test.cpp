/*
 * Checks the text and number fields: how values become text, how typed text becomes a value, and
 * how units, scale and diameter mode come between the two. A number field stores millimetres and
 * divides by its display factor to show them, then multiplies typed input by the same factor.
 * Default unit, scale, diameter mode, entry mode and the pop-up calculator are shared by all
 * fields, so the fixture resets them around each test. Later tests send clicks and keys to fields,
 * singly or through a whole window, to see which field reacts and what opens.
 */
#include "gui/toolkit/dtfields.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/kit/harness/harness.h"
#include "gui/kit/paint.h"
#include "gui/kit/widgets.h"
#include "gui/toolkit/dtbutton.h"
#include "gui/toolkit/popcalc.h"
#include "gui/toolkit/znctools.h"
#include "helpers/units.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

// A field shown in another unit: millimetres per display unit.
class ScaledNumber : public DTUI_NUMBER {
public:
    // SetPrecision is called in the body, where factor_ is set and the override below is already
    // in force. While the base constructor runs, a call to DisplayFactor would not reach this
    // class.
    ScaledNumber(double factor, const double* value = nullptr)
        : DTUI_NUMBER(0, 0, 12, value), factor_(factor) {
        SetPrecision(0.001);
    }
    // A stored 25.4 with factor 25.4 is shown as 1, and a typed 1 is stored as 25.4.
    double DisplayFactor() const override { return factor_; }

private:
    double factor_;
};

struct Fields : testing::Test {
    // The windows made here leave shared records behind (the OK button's bitmap): forgotten after.
    testkit::FreshState fresh;
    // Units are reset before the test as well as after it, so a unit left by earlier code cannot
    // change the expected texts.
    Fields() { reset_units_for_tests(); }
    ~Fields() override {
        reset_field_settings();
        popup_calculator_reset();
        reset_units_for_tests();
    }
    // Types a text over the field's text and presses Enter; the field's answer.
    static int enter(DTUI_NUMBER& field, const char* typed) {
        // Information takes a pointer to non-const data for every request, hence the cast. Setting
        // the text alone does not evaluate it; the Enter key below does.
        field.Information(I_SET_TEXT, const_cast<char*>(typed));
        UI_EVENT key(E_KEY);
        key.key = K_ENTER;
        return field.Event(key);
    }
    static void set_mode(DTUI_STRING& field, int mode) { field.Information(I_SET_ENTRY_MODE, &mode); }
    Env env;
};

TEST_F(Fields, PrecisionGivesTheDecimalsInTheDisplayUnit) {
    const struct {
        double factor;
        double precision;
        double value;
        const char* shown;
    } cases[] = {
        {1.0, 0.001, 25.4, "25.400"},
        {25.4, 0.001, 25.4, "1.00000"},  // 0.001 mm is 0.0000394 in
        {1.0, 0.0005, 2.0, "2.0000"},
        {1.0, 1.0, 2.0, "2.0000000"},    // six zero decimals: the terminator's place
        {1.0, 0.1, -3.25, "-3.2"},
    };
    // The decimals follow precision divided by factor: 0.001 / 25.4 is about 0.0000394, whose
    // first non-zero digit is the fifth, so 5 decimals are shown. In the last case -3.25 lies
    // exactly halfway between two texts, and the even digit wins, giving -3.2.
    for (const auto& c : cases) {
        ScaledNumber field(c.factor);
        field.SetPrecision(c.precision);
        field.SetValue(c.value);
        EXPECT_EQ(field.Text(), c.shown) << c.factor << " " << c.precision;
    }
}

TEST_F(Fields, TypedExpressionsAreInDisplayUnits) {
    ScaledNumber mm(1.0);
    EXPECT_NE(enter(mm, "2*3"), -1);
    EXPECT_DOUBLE_EQ(mm.GetValue(), 6.0);
    EXPECT_EQ(mm.Text(), "6.000");
    // An accepted entry clears the changed mark, so the field does not count as edited any more.
    EXPECT_FALSE(mm.woStatus & WOS_CHANGED);

    ScaledNumber inch(25.4);
    enter(inch, "1");
    EXPECT_DOUBLE_EQ(inch.GetValue(), 25.4);
    EXPECT_EQ(inch.Text(), "1.00000");

    // An expression that does not evaluate: a beep, -1, and the old value stays.
    const int beeps = env.display.beeps;
    EXPECT_EQ(enter(mm, "2*"), -1);
    EXPECT_EQ(env.display.beeps, beeps + 1);
    EXPECT_DOUBLE_EQ(mm.GetValue(), 6.0);

    // A user function that refuses the value puts the old one back.
    DTUI_NUMBER refusing(0, 0, 10, nullptr, 0, 0, [](UI_WINDOW_OBJECT&, const UI_EVENT&, int) { return -1; });
    // SetValue stores 4 although the user function refuses everything; only the entry by key is
    // undone.
    refusing.SetValue(4.0);
    EXPECT_EQ(enter(refusing, "7"), -1);
    EXPECT_DOUBLE_EQ(refusing.GetValue(), 4.0);
    EXPECT_EQ(refusing.Text(), "4.000");
}

TEST_F(Fields, NoValueMarkerInTheMultipleEdit) {
    DTUI_NUMBER field(0, 0, 10);
    set_mode(field, ENTRY_MULTIPLE);
    // 99999.0 stands for "no value", and in the multiple edit it is shown as the marker instead of
    // digits.
    field.SetValue(99999.0);
    EXPECT_EQ(field.Text(), "**");
    field.SetValue(5.0);
    enter(field, "  ");
    EXPECT_DOUBLE_EQ(field.GetValue(), 99999.0) << "a cleared text stores the no-value real";
    EXPECT_EQ(field.Text(), "**");
    field.SetValue(5.0);
    enter(field, "**");
    EXPECT_DOUBLE_EQ(field.GetValue(), 99999.0);
    field.SetValue(5.0);
    EXPECT_NE(enter(field, " \t**"), -1) << "the marker after blanks is the marker";
    EXPECT_DOUBLE_EQ(field.GetValue(), 99999.0);

    // Outside the multiple edit the no-value real is not taken from SetValue, and shows as a number.
    set_mode(field, ENTRY_NORMAL);
    field.SetValue(1.0);
    // SetValue ignores the no-value real in normal mode, so the 1.0 from the line above stays.
    field.SetValue(99999.0);
    EXPECT_DOUBLE_EQ(field.GetValue(), 1.0);
    // Typing is treated differently from SetValue: the same number entered by hand is accepted and
    // shown as digits.
    enter(field, "99999");
    EXPECT_EQ(field.Text(), "99999.000");
    enter(field, "99999.05");
    // GetValue returns exactly 99999.0 for a stored 99999.05, while the text keeps the typed
    // number.
    EXPECT_EQ(field.GetValue(), 99999.0) << "within 0.1 of the no-value real";
    field.SetText("**");
    EXPECT_EQ(field.Text(), "99999.050") << "the marker is not shown outside the multiple edit";

    // Null only asks for the marker in use; a text replaces it. The marker is shared by all
    // fields.
    EXPECT_STREQ(SetNoValueMarker(nullptr), "**");
    EXPECT_STREQ(SetNoValueMarker("--"), "--");
    // Zero is turned into the no-value real, and other values come back unchanged.
    EXPECT_EQ(RememberNonZeroReal(0.0), 99999.0);
    EXPECT_EQ(RememberNonZeroReal(-1.0), -1.0);
}

TEST_F(Fields, DecimalsFormatWordAndRequests) {
    DTUI_NUMBER field(0, 0, 10);
    field.SetDecimals(2);
    // Decimals set directly take the place of a precision, which then reads as -1 until
    // SetPrecision is called again.
    EXPECT_EQ(field.Precision(), -1);
    field.SetValue(3.14159);
    EXPECT_EQ(field.Text(), "3.14");
    field.SetPrecision(0.01);
    field.SetValue(2.5);
    EXPECT_EQ(field.Text(), "2.50");
    field.SetPrecision(0.0001);
    field.SetValue(2.25);
    EXPECT_EQ(field.Text(), "2.2500");

    unsigned bits = NMF_EXPONENT;
    field.Information(I_SET_FLAGS, &bits, 0);
    field.SetValue(1500.0);
    EXPECT_EQ(field.Text(), "1.500000e+03");
    field.Information(I_CLEAR_FLAGS, &bits, 9);
    unsigned word = 0;
    field.Information(I_GET_FLAGS, &word, 0);
    // Clearing the exponent bit leaves only the decimals in the format word, where the 4 decimals
    // of precision 0.0001 are kept as 5.
    EXPECT_EQ(word, 5u << NMF_DECIMALS_SHIFT);

    double v = 8.0;
    field.Information(I_SET_VALUE, &v);
    // Cleared first, so the 8.0 read back can only have come from the field.
    v = 0;
    field.Information(I_GET_VALUE, &v);
    EXPECT_EQ(v, 8.0);
    field.Information(I_SET_VALUE, nullptr);
    EXPECT_EQ(field.GetValue(), 0.0) << "a null value is 0";

    DTUI_NUMBER_INT count(0, 0, 6);
    count.SetValue(12.0);
    EXPECT_EQ(count.Text(), "12");
    EXPECT_STREQ(count.ClassName(), "DTUI_NUMBER");
}

TEST_F(Fields, UnitFieldsShowTheDefaultUnitAndFollowItsChanges) {
    const double length = 25.4;
    DTUI_NUMBER_UNITS mm(0, 0, 12, &length);
    EXPECT_EQ(mm.Text(), "25.400");
    EXPECT_EQ(mm.DisplayFactor(), 1.0);

    // A live field follows the change at once, in the decimals of 0.001 mm in inches.
    set_default_unit(2);
    // Unit 2 is inches: 25.4 / 25.4 is 1, with 5 decimals because 0.001 mm is so small in inches.
    EXPECT_EQ(mm.Text(), "1.00000");
    DTUI_NUMBER_UNITS2 inch(0, 0, 12, &length);
    EXPECT_EQ(inch.Text(), "1.00000");
    enter(inch, "1+1");
    // 1+1 is evaluated first and then converted: 2 * 25.4 = 50.8.
    EXPECT_DOUBLE_EQ(inch.GetValue(), 50.8) << "typed in inches, kept in millimetres";

    // Leaving a field after the unit changed takes its text back in the unit it is shown in.
    set_default_unit(1);
    EXPECT_EQ(inch.Text(), "50.800");
    // The text is now "50.800" in millimetres. Reading it with the old factor would store 50.8 *
    // 25.4 = 1290.32.
    inch.Event(UI_EVENT(S_LEAVE_FIELD));
    EXPECT_NEAR(inch.GetValue(), 50.8, 1e-6) << "not 50.8 inches";

    // The scale multiplies the factor: 25.4 / 2 is 12.7, and 0.001 / 2 is 0.0005, which needs 4
    // decimals.
    set_default_scale(2.0f);
    EXPECT_EQ(mm.DisplayFactor(), 2.0);
    EXPECT_EQ(mm.Text(), "12.7000");
    set_default_scale(1.0f);

    // Decimals set directly are kept through unit changes.
    mm.SetDecimals(1);
    mm.SetValue(25.4);
    set_default_unit(2);
    // A precision would have given 5 decimals here, but the single decimal set directly is kept.
    EXPECT_EQ(mm.Text(), "1.0");
    set_default_unit(1);

    // The field's own unit and scale (requests 30015 and 30017); 0 leaves them.
    DTUI_NUMBER_UNITS own(0, 0, 12, &length);
    int unit = 2;
    own.Information(I_SET_UNIT, &unit);
    EXPECT_EQ(own.Text(), "1.00000") << "shown in the field's unit at once";
    // Leaving the field reads "1.00000" back in inches, so changing the unit does not alter the
    // stored length.
    own.Event(UI_EVENT(S_LEAVE_FIELD));
    EXPECT_DOUBLE_EQ(own.GetValue(), 25.4);
    float scale = 0.5f;
    own.Information(I_SET_SCALE, &scale);
    // The field's own unit and scale multiply: 25.4 * 0.5 = 12.7.
    EXPECT_EQ(own.DisplayFactor(), 12.7);
    unit = 0;
    scale = 0.0f;
    own.Information(I_SET_UNIT, &unit);
    own.Information(I_SET_SCALE, &scale);
    EXPECT_EQ(own.DisplayFactor(), 12.7);
    set_default_unit(1);
    EXPECT_EQ(own.DisplayFactor(), 12.7) << "the field's own unit stands";
    EXPECT_EQ(own.Information(I_SET_UNIT, nullptr), nullptr);
    EXPECT_STREQ(own.ClassName(), "DTUI_NUMBER");
}

TEST_F(Fields, DiameterFieldShowsAStoredRadiusAsADiameter) {
    const double radius = 5.0;
    DTUI_NUMBER_DIAMETER field(0, 0, 12, &radius);
    EXPECT_EQ(field.Text(), "5.000");
    // Mode 2 halves the factor, so a stored 5 is shown as 5 / 0.5 = 10, and a typed 12 is stored
    // as 6.
    set_default_diameter_mode(2);
    EXPECT_EQ(field.Text(), "10.000");
    enter(field, "12");
    EXPECT_DOUBLE_EQ(field.GetValue(), 6.0) << "a typed diameter is kept as a radius";

    set_default_unit(2);
    // Unit and diameter combine as 25.4 * 0.5 = 12.7, and 6 / 12.7 gives 0.47244.
    EXPECT_DOUBLE_EQ(field.DisplayFactor(), 12.7);
    EXPECT_EQ(field.Text(), "0.47244");
    set_default_unit(1);

    // The field's own mode stands over the default, and shows at once.
    EXPECT_EQ(field.SetDiameterMode(1), 1);
    EXPECT_EQ(field.Text(), "6.000");
    // 0 leaves the field's mode as it is and returns the one in force.
    EXPECT_EQ(field.SetDiameterMode(0), 1);
    set_default_diameter_mode(2);
    EXPECT_EQ(field.Text(), "6.000");

    // In the multiple edit the no-value real stays the marker whatever the factor.
    DTUI_NUMBER_DIAMETER many(0, 0, 12);
    set_mode(many, ENTRY_MULTIPLE);
    // Diameter mode 2 is still the default here, so plain scaling would show 199998 and store a
    // cleared text as something other than 99999.
    many.SetValue(99999.0);
    EXPECT_EQ(many.Text(), "**");
    enter(many, "");
    EXPECT_EQ(many.GetValue(), 99999.0);
}

// The cell where a text is first drawn on the screen.
struct Cell {
    int column = -1;
    int line = -1;
};
// Draws the whole screen anew and searches it from the top, so the first match wins. A text that
// is not drawn gives -1 for both column and line, which callers check before clicking.
Cell drawn_at(UI_WINDOW_MANAGER& windows, const std::string& text) {
    const std::vector<std::string> rows = RenderScreen(windows);
    for (int line = 0; line < static_cast<int>(rows.size()); ++line)
        if (const auto at = rows[line].find(text); at != std::string::npos) return {static_cast<int>(at), line};
    return {};
}

TEST_F(Fields, ClicksReachTheFieldTheListRowAndTheButtonDrawnUnderThem) {
    // Hides the fixture's env: in text mode the positions found in the drawn rows can be used
    // directly as click positions.
    Env env(UI_NULL_DISPLAY::Mode::Text);
    UIW_WINDOW window(10, 5, 50, 14);
    add_decorations(window, "Lengths", false, false);
    auto* name = window.Add(std::make_unique<DTUI_STRING>(2, 1, 12, "cutter", 20));
    const double length = 25.4;
    auto* field = window.Add(std::make_unique<DTUI_NUMBER_UNITS>(2, 3, 12, &length));
    auto* list = window.Add(std::make_unique<ZDLIST>(2, 5, 20, 5));
    std::vector<ZDLIST_ITEM*> rows;
    for (int i = 1; i <= 8; ++i) {
        rows.push_back(list->Insert(std::make_unique<ZDLIST_ITEM>(nullptr, "", "", nullptr, -2, -2, 0, 0, 0)));
        rows.back()->text = "row " + std::to_string(i);
    }
    auto* ok = window.Add(std::make_unique<DTUI_BTNOK>(30, 1, 10));
    // Added after the first window, so it is the current one until the first click brings the
    // other window forward.
    UIW_WINDOW other(70, 5, 30, 8);
    add_decorations(other, "Other", false, false);
    env.windows.Add(&window);
    env.windows.Add(&other);
    set_default_unit(2);

    // Looked up only after the unit change, because the field shows "1.00000" in inches and
    // "25.400" before that.
    const Cell number = drawn_at(env.windows, "1.00000");
    const Cell row3 = drawn_at(env.windows, "row 3");
    const Cell okCell = drawn_at(env.windows, "OK");
    ASSERT_GE(number.line, 0);
    ASSERT_GE(row3.line, 0);
    ASSERT_GE(okCell.line, 0);
    int okEvents = 0;
    // The seven backspaces remove the seven characters of "1.00000" before "2" is typed. Each Do
    // step checks the state between two inputs, so the order of the chain matters.
    env.input.ClickAt(number.column + 2, number.line)
        .Do([&] {
            EXPECT_EQ(env.windows.Current(), &window) << "the window clicked comes to the front";
            EXPECT_EQ(window.Current(), field);
        })
        .Key(K_END)
        .Key(K_BACKSPACE, 0).Key(K_BACKSPACE).Key(K_BACKSPACE).Key(K_BACKSPACE).Key(K_BACKSPACE).Key(K_BACKSPACE)
        .Key(K_BACKSPACE)
        .Type("2")
        .ClickAt(row3.column, row3.line)
        .Do([&] {
            // The click on the list takes the focus away, which makes the field evaluate its text:
            // 2 inches are 50.8 mm.
            EXPECT_DOUBLE_EQ(field->GetValue(), 50.8) << "leaving the field took its text in inches";
            EXPECT_EQ(field->Text(), "2.00000");
            EXPECT_EQ(window.Current(), list);
            // Rows are numbered from 1 in their texts, so "row 3" is rows[2].
            EXPECT_EQ(list->Current(), rows[2]);
            EXPECT_TRUE(rows[2]->woStatus & WOS_SELECTED);
        })
        .ClickAt(okCell.column, okCell.line)
        .ClickAt(number.column + 30, number.line)
        .ClickAt(window.region.left, window.region.top)
        .Do([&] { EXPECT_EQ(window.Current(), ok) << "a click on the window's own cells leaves its focus"; })
        .ClickAt(0, 0)
        .ClickAt(number.column, number.line, S_SHIFT)
        .Do([&] { EXPECT_EQ(popup_calculator().Target(), field) << "Shift with a click: the calculator"; });
    env.Play([&](const UI_EVENT& e) {
        if (e.type == DIALOG_OK) ++okEvents;
    });
    // Later clicks on blank cells, the window's corner and outside it must not press OK a second
    // time.
    EXPECT_EQ(okEvents, 1);
    EXPECT_EQ(name->Text(), "cutter");
    // The calculator is shared and outlives this local env, and the two windows are destroyed
    // before env is, so all three are taken out first.
    env.windows.Subtract(&popup_calculator());
    env.windows.Subtract(&other);
    env.windows.Subtract(&window);
}

TEST_F(Fields, EntryModeIsSetByRequestAndResetByEveryField) {
    DTUI_STRING name(0, 0, 10, "", 20);
    set_mode(name, ENTRY_MULTIPLE);
    EXPECT_EQ(field_entry_mode(), ENTRY_MULTIPLE);
    name.SetText("**");
    EXPECT_EQ(name.Text(), "**");
    // Merely constructing another field puts the shared entry mode back to normal, which also
    // changes how the first field treats the marker.
    DTUI_STRING other(0, 0, 10, "", 20);
    EXPECT_EQ(field_entry_mode(), ENTRY_NORMAL);
    name.SetText("abc");
    name.SetText("**");
    EXPECT_EQ(name.Text(), "abc") << "outside the multiple edit the marker is not handed on";
    EXPECT_STREQ(name.ClassName(), "UIW_STRING");
}

TEST_F(Fields, ChoiceListAndCalculatorOpenFromKeysAndMouse) {
    UIW_WINDOW window(0, 0, 40, 10);
    auto* field = window.Add(std::make_unique<DTUI_STRING>(1, 1, 10, "", 20));
    env.windows.Add(&window);

    UI_EVENT f4(E_KEY);
    f4.key = K_F4;
    field->Event(f4);
    EXPECT_EQ(field->ChoiceList(), nullptr) << "no list without choices";
    // The text is split at each bar into one choice per part; from then on F4 has something to
    // open.
    ASSERT_NE(field->SetChoicesText("ball|flat|bull"), nullptr);
    EXPECT_EQ(*field->Choices(), (std::vector<std::string>{"ball", "flat", "bull"}));
    field->Event(f4);
    ASSERT_NE(field->ChoiceList(), nullptr);
    EXPECT_TRUE(env.windows.Holds(field->ChoiceList()));
    // Takes the list off the screen but not out of existence, so the next Holds check proves that
    // it was opened again.
    env.windows.Subtract(field->ChoiceList());

    // Ctrl with a left release asks for the list; Shift for the calculator.
    UI_EVENT click(E_MOUSE);
    click.rawCode = int{M_LEFT_CHANGE} | S_CTRL;
    field->Event(click);
    EXPECT_TRUE(env.windows.Holds(field->ChoiceList()));
    env.windows.Subtract(field->ChoiceList());
    click.rawCode = int{M_LEFT_CHANGE} | S_SHIFT;
    field->Event(click);
    EXPECT_EQ(popup_calculator().Target(), field);
    env.windows.Subtract(&popup_calculator());

    // Both buttons down, then the right one up: the calculator; the right one alone: the list.
    popup_calculator_reset();
    // The release event is the same in both sequences below, so the field has to remember from the
    // press whether the left button was held too.
    UI_EVENT m(E_MOUSE);
    m.rawCode = M_RIGHT | M_RIGHT_CHANGE | M_LEFT;
    field->Event(m);
    m.rawCode = M_RIGHT_CHANGE;
    field->Event(m);
    EXPECT_EQ(popup_calculator().Target(), field);
    env.windows.Subtract(&popup_calculator());
    m.rawCode = M_RIGHT | M_RIGHT_CHANGE;
    field->Event(m);
    m.rawCode = M_RIGHT_CHANGE;
    field->Event(m);
    EXPECT_TRUE(env.windows.Holds(field->ChoiceList()));
    env.windows.Subtract(field->ChoiceList());

    // A view-only field keeps the calculator away.
    popup_calculator_reset();
    field->woFlags |= WOF_VIEW_ONLY;
    UI_EVENT f2(E_KEY);
    f2.key = K_F2;
    field->Event(f2);
    // F2 would open the calculator on an editable field; here only the window itself is left on
    // the screen.
    EXPECT_EQ(env.windows.Count(), 1);
    EXPECT_EQ(field->SetChoices(nullptr), nullptr);
}

}  // namespace
