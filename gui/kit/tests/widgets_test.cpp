/*
 * Drives the kit's widgets and checks the state they end in. Tests with an Env put windows into
 * its manager, queue keys, clicks and Do checks on env.input, and run them in order with Play,
 * whose callback sees posted events. The other tests send events straight to a single object.
 * Requests go through Information with untyped pointers, while selecting, editing and moving
 * objects go through Event. Windows live on the stack; objects are added as unique_ptr, and the
 * raw pointers that Add returns serve for the checks.
 */
#include "gui/kit/fields.h"
#include "gui/kit/lists.h"
#include "gui/kit/menus.h"
#include "gui/kit/message_window.h"
#include "gui/kit/paint.h"
#include "gui/kit/widgets.h"
#include "gui/kit/window_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gui/kit/harness/harness.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

// Joins the texts of the selected rows in list order, so "BD" means that rows B and D are selected
// and the others are not.
std::string selected_rows(const UIW_VT_LIST& list) {
    std::string out;
    for (int row = 0; row < list.Count(); ++row)
        if (list.Element(row)->woStatus & WOS_SELECTED) out += list.Element(row)->text;
    return out;
}

TEST(KitWidgets, ListSelectionWithCtrlAndShiftClicks) {
    Env env;
    UIW_WINDOW window(0, 0, 30, 12);
    // No compare function is given, so the rows stay in the order added and rows[i] is row i of
    // the list.
    auto* list = window.Add(std::make_unique<UIW_VT_LIST>(1, 1, 10, 4, UI_OBJECT_COMPARE{}, WNF_SELECT_MULTIPLE));
    std::vector<UIW_BUTTON*> rows;
    for (const char* t : {"A", "B", "C", "D", "E", "F"})
        rows.push_back(list->Add(std::make_unique<UIW_BUTTON>(0, 0, 10, t, BTF_NO_TOGGLE)));
    env.windows.Add(&window);

    // The second Ctrl click unselects B but also makes it the starting point for Shift. The Shift
    // click on F therefore selects rows 1 to 5, B included, and drops nothing but A.
    env.input.Click(*rows[1])
        .Do([&] { EXPECT_EQ(selected_rows(*list), "B"); })
        .Click(*rows[3], S_CTRL)
        .Do([&] { EXPECT_EQ(selected_rows(*list), "BD"); })
        .Click(*rows[1], S_CTRL)
        .Do([&] { EXPECT_EQ(selected_rows(*list), "D") << "Ctrl on a selected row unselects it"; })
        .Click(*rows[5], S_SHIFT)
        .Do([&] {
            EXPECT_EQ(selected_rows(*list), "BCDEF") << "Shift selects from the last Ctrl click";
            EXPECT_EQ(list->Current(), rows[5]);
            // The list shows 4 rows and the current row is 5, so the first visible row is 5 - 4 +
            // 1 = 2.
            EXPECT_EQ(list->topRow, 2) << "the current row is scrolled into view";
        })
        .Click(*rows[0])
        .Do([&] { EXPECT_EQ(selected_rows(*list), "A") << "a plain click selects one row"; })
        .Key(K_DOWN, S_SHIFT)
        .Key(K_DOWN, S_SHIFT)
        .Do([&] { EXPECT_EQ(selected_rows(*list), "ABC"); });
    // Runs the queue built above. Its last steps extend from the plain click on A: Shift+Down
    // twice moves the end to row 2 and gives "ABC".
    env.Play();

    // A single-selection list ignores the modifiers.
    list->wnFlags = 0;
    // C is selected first, the Ctrl click replaces it with E instead of adding to it, and Up moves
    // the selection from E to D.
    env.input.Click(*rows[2]).Click(*rows[4], S_CTRL).Key(K_UP);
    env.Play();
    EXPECT_EQ(selected_rows(*list), "D");
}

TEST(KitWidgets, ListSortsByItsCompareFunction) {
    UIW_VT_LIST list(0, 0, 10, 5, compare_texts);
    for (const char* t : {"outil3", "Outil1", "outil2"}) list.Add(std::make_unique<UIW_BUTTON>(0, 0, 10, t));
    // Outil1 comes first whether or not case counts, because a capital O also precedes a small one
    // in ASCII. The order of the other two rests on the digit.
    list.Sort();
    EXPECT_EQ(list.Element(0)->text, "Outil1");
    EXPECT_EQ(list.Element(2)->text, "outil3");
    EXPECT_EQ(list.Index(list.Element(1)), 1);
}

TEST(KitWidgets, ComboBoxChoosesByKeysAndClicks) {
    Env env;
    UIW_WINDOW window(0, 0, 30, 12);
    auto* box = window.Add(std::make_unique<UIW_COMBO_BOX>(1, 1, 12, 5, compare_texts));
    std::vector<std::string> chosen;
    // Logs a choice when the code is L_SELECT and passes other codes through. The final list
    // therefore also shows which steps must not report a choice.
    auto note = [&](UI_WINDOW_OBJECT& o, const UI_EVENT&, int code) {
        if (code == L_SELECT) chosen.push_back(o.text);
        return code;
    };
    for (const char* t : {"mill", "lathe", "drill"})
        box->AddEntry(std::make_unique<UIW_BUTTON>(0, 0, 12, t, BTF_NO_TOGGLE, 0, note));
    env.windows.Add(&window);
    // Sorting gives drill, lathe, mill, so the current entry mill, added first, sits in the last
    // row. The key steps below start from there.
    EXPECT_EQ(box->text, "mill") << "the first entry added stays current";
    EXPECT_EQ(static_cast<UI_WINDOW_OBJECT*>(box->Information(I_GET_FIRST, nullptr))->text, "drill") << "sorted";

    // Down does nothing on the last row, and Up goes to lathe. In the open list Up moves to drill,
    // but Escape returns to lathe. The next time, the first Up reaches drill, the second stays on
    // the first row, and Enter takes it. Row 2, clicked at the end, is mill.
    env.input.Key(K_DOWN)
        .Key(K_UP)
        .Do([&] { EXPECT_EQ(box->text, "lathe"); })
        .Key(K_ENTER)
        .Do([&] { EXPECT_TRUE(box->IsOpen()); })
        .Key(K_UP)
        .Key(K_ESCAPE)
        .Do([&] {
            EXPECT_FALSE(box->IsOpen());
            EXPECT_EQ(box->text, "lathe") << "Escape keeps the entry chosen before";
        })
        .Key(K_ENTER)
        .Key(K_UP)
        .Key(K_UP)
        .Key(K_ENTER)
        .Do([&] { EXPECT_EQ(box->text, "drill"); })
        .Click(*box)
        .Do([&] { EXPECT_TRUE(box->IsOpen()); })
        .Click(*box->List().Element(2))
        .Do([&] {
            EXPECT_FALSE(box->IsOpen());
            EXPECT_EQ(box->text, "mill");
        });
    env.Play();
    // Three choices for all those steps: moving in the open list and leaving it with Escape report
    // nothing.
    EXPECT_EQ(chosen, (std::vector<std::string>{"lathe", "drill", "mill"}));

    // The request takes a plain char pointer, hence the cast. Setting the text must keep the
    // current entry and the text in step.
    box->Information(I_SET_TEXT, const_cast<char*>("mill"));
    EXPECT_EQ(box->CurrentEntry()->text, "mill");
    EXPECT_EQ(static_cast<const char*>(box->Information(I_GET_TEXT, nullptr)), std::string("mill"));
}

// The first cell of the screen showing a text; column -1 when none does.
std::pair<int, int> shown_at(UI_WINDOW_MANAGER& windows, const std::string& text) {
    // Draws the whole screen as text, one string per line, so a position found here is one where
    // the text is visible, including open menus and lists drawn over the window. The offset in the
    // string serves as the column.
    const std::vector<std::string> rows = RenderScreen(windows, windows.display->columns, windows.display->lines);
    for (int line = 0; line < static_cast<int>(rows.size()); ++line)
        if (const auto at = rows[line].find(text); at != std::string::npos) return {static_cast<int>(at), line};
    return {-1, -1};
}

TEST(KitWidgets, ClicksOpenMenusChooseTheirItemsAndTheRowsOfAnOpenDropList) {
    Env env(UI_NULL_DISPLAY::Mode::Text);
    env.display.columns = 120;
    env.display.lines = 40;
    // Lies at 2,1 and not at the origin, so the clicks also test the conversion from screen to
    // window positions.
    UIW_WINDOW window(2, 1, 60, 16);
    add_decorations(window, "Mouse", false, false);
    auto* menu = window.Add(std::make_unique<UIW_PULL_DOWN_MENU>(1));
    auto* file = static_cast<UIW_PULL_DOWN_ITEM*>(menu->Add(std::make_unique<UIW_PULL_DOWN_ITEM>("&File")));
    file->Add(std::make_unique<UIW_POP_UP_ITEM>("&Open", 0, BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0, USER_FUNCTION{}, 11001));
    file->Add(std::make_unique<UIW_POP_UP_ITEM>("&Save", 0, BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0, USER_FUNCTION{}, 11002));
    auto* field = window.Add(std::make_unique<UIW_STRING>(2, 2, 10, "", 20));
    auto* box = window.Add(std::make_unique<UIW_COMBO_BOX>(2, 4, 12, 5, compare_texts));
    for (const char* t : {"mill", "lathe", "drill"}) box->AddEntry(std::make_unique<UIW_BUTTON>(0, 0, 12, t, BTF_NO_TOGGLE));
    // Puts the focus on the string field, so that the later check of the menu taking the focus has
    // something to change.
    window.SetCurrent(field);
    env.windows.Add(&window);
    std::vector<int> posted;
    // Plays the queue and keeps just the values between 11000 and 11100, which covers what the two
    // menu items post.
    auto play = [&] { env.Play([&](const UI_EVENT& e) { if (e.type > 11000 && e.type < 11100) posted.push_back(e.type); }); };
    // Finds the text anew for each click, because opening and closing menus changes what is on the
    // screen. A failed ASSERT leaves this lambda only; the test itself goes on.
    auto click = [&](const std::string& text) {
        const auto [column, line] = shown_at(env.windows, text);
        ASSERT_GE(column, 0) << text << " is not on the screen";
        env.input.ClickAt(column, line);
        play();
    };

    click("File");
    EXPECT_TRUE(file->MenuOpen());
    EXPECT_EQ(window.Current(), menu) << "the menu line takes the focus, as from the keyboard";
    click("Save");
    EXPECT_FALSE(file->MenuOpen()) << "a choice closes the menu";
    EXPECT_EQ(posted, (std::vector<int>{11002}));

    click("mill");
    EXPECT_TRUE(box->IsOpen());
    // The closed box shows mill, so drill is on the screen only as a row of the open list.
    click("drill");
    EXPECT_FALSE(box->IsOpen());
    EXPECT_EQ(box->text, "drill") << "the row of the open list drawn over the window was clicked";
    // Still the one value from Save: a click on the drop list must not reach a menu item.
    EXPECT_EQ(posted.size(), 1u);
    // The window is destroyed before env, as it was declared later, so it is taken out of the
    // manager first.
    env.windows.Subtract(&window);
}

TEST(KitWidgets, MenusOpenMoveAndChoose) {
    Env env;
    UIW_WINDOW window(0, 0, 40, 12);
    auto* bar = window.Add(std::make_unique<UIW_PULL_DOWN_MENU>());
    auto* file = bar->Add(std::make_unique<UIW_PULL_DOWN_ITEM>("File"));
    auto* tools = bar->Add(std::make_unique<UIW_PULL_DOWN_ITEM>("Utility"));
    file->Add(std::make_unique<UIW_POP_UP_ITEM>("Open", 0, BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0, USER_FUNCTION{}, 11001));
    file->Add(std::make_unique<UIW_POP_UP_ITEM>("", MNIF_SEPARATOR));
    file->Add(std::make_unique<UIW_POP_UP_ITEM>("Save", 0, BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0, USER_FUNCTION{}, 11002));
    auto* sub = tools->Add(std::make_unique<UIW_POP_UP_ITEM>("Editors"));
    // Lies two menus deep, under Utility and then Editors, so choosing it has a chain of menus to
    // close.
    auto* vi = sub->Add(std::make_unique<UIW_POP_UP_ITEM>("vi", 0, BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0, USER_FUNCTION{}, 11095));
    vi->numberID = 77;
    env.windows.Add(&window);

    std::vector<int> posted;
    // The first Down opens File with Open current, the second goes past the separator to Save, and
    // Enter posts 11002. Down opens File again, Right moves the open menu to Utility, one Enter
    // opens Editors and the next chooses vi, which posts 11095.
    env.input.Key(K_DOWN)
        .Do([&] { EXPECT_TRUE(file->MenuOpen()); })
        .Key(K_DOWN)
        .Do([&] { EXPECT_EQ(file->Menu()->Current()->text, "Save") << "the separator is passed over"; })
        .Key(K_ENTER)
        .Do([&] { EXPECT_FALSE(file->MenuOpen()) << "a choice closes the menu"; })
        .Key(K_DOWN)
        .Key(K_RIGHT)
        .Do([&] {
            EXPECT_FALSE(file->MenuOpen());
            EXPECT_TRUE(tools->MenuOpen()) << "Right moves along the menu line, keeping a menu open";
        })
        .Key(K_ENTER)
        .Do([&] { EXPECT_TRUE(sub->MenuOpen()); })
        .Key(K_ENTER)
        .Do([&] { EXPECT_FALSE(tools->MenuOpen()) << "a choice in a sub-menu closes the chain"; });
    env.Play([&](const UI_EVENT& event) {
        if (event.type > 11000 && event.type < 12000) posted.push_back(event.type);
    });
    EXPECT_EQ(posted, (std::vector<int>{11002, 11095}));

    // An item is found by number through its menus, and can be taken out.
    int number = 77;
    // The search starts at the pull-down item and goes through its menu into that of Editors,
    // where vi carries number 77.
    EXPECT_EQ(tools->Information(I_GET_NUMBERID_OBJECT, &number), vi);
    // Subtracting does not destroy the item, so the pointer vi stays valid and the same object can
    // be added again below.
    sub->Event(UI_EVENT(S_SUBTRACT_OBJECT, vi));
    EXPECT_EQ(sub->Menu()->ChildCount(), 0);
    EXPECT_EQ(tools->Information(I_GET_NUMBERID_OBJECT, &number), nullptr);
    sub->Event(UI_EVENT(S_ADD_OBJECT, vi));
    EXPECT_EQ(sub->Menu()->ChildCount(), 1) << "a subtracted item lives on and comes back";
}

TEST(KitWidgets, ButtonsToggleRadioAndPost) {
    Env env;
    UIW_WINDOW window(0, 0, 30, 10);
    auto* check = window.Add(std::make_unique<UIW_BUTTON>(0, 0, 10, "Show files", BTF_CHECK_BOX | BTF_NO_TOGGLE));
    auto* r1 = window.Add(std::make_unique<UIW_BUTTON>(0, 1, 10, "mm", BTF_RADIO_BUTTON));
    auto* r2 = window.Add(std::make_unique<UIW_BUTTON>(0, 2, 10, "inch", BTF_RADIO_BUTTON));
    std::vector<int> codes;
    // The callback logs the code of each press, while BTF_SEND_MESSAGE posts 10001 as an event.
    // The two paths are counted separately, in codes and in posted.
    auto* ok = window.Add(std::make_unique<UIW_BUTTON>(
        0, 3, 6, "OK", BTF_NO_TOGGLE | BTF_SEND_MESSAGE | BTF_DEFAULT_BUTTON, 0,
        [&](UI_WINDOW_OBJECT&, const UI_EVENT&, int code) { codes.push_back(code); return code; }, 10001));
    env.windows.Add(&window);

    // The check box is clicked on both sides of the radio clicks, so it ends unselected. Selecting
    // r2 must clear r1, as radio buttons in one window exclude each other.
    env.input.Click(*check).Click(*r1).Click(*r2).Click(*check).Click(*ok);
    int posted = 0;
    env.Play([&](const UI_EVENT& event) {
        if (event.type == 10001) {
            ++posted;
            EXPECT_EQ(event.data, ok) << "the posted value carries its button";
        }
    });
    EXPECT_FALSE(check->woStatus & WOS_SELECTED) << "clicked twice";
    EXPECT_FALSE(r1->woStatus & WOS_SELECTED);
    EXPECT_TRUE(r2->woStatus & WOS_SELECTED);
    EXPECT_FALSE(ok->woStatus & WOS_SELECTED) << "a push button does not toggle";
    EXPECT_EQ(window.Current(), ok);
    EXPECT_EQ(posted, 1);
    // Sent straight to the button without the queue. The callback receives the code of the event,
    // so it can tell a double press from a single one.
    ok->Event(UI_EVENT(L_DOUBLE_SELECT));
    EXPECT_EQ(codes, (std::vector<int>{L_SELECT, L_DOUBLE_SELECT}));

    // Enter in a field accepts it, then presses the default button.
    std::vector<std::string> accepted;
    auto* field = window.Add(std::make_unique<UIW_STRING>(0, 4, 6, "", 6, 0, 0,
                                                          [&](UI_WINDOW_OBJECT& o, const UI_EVENT&, int code) {
                                                              if (code == L_SELECT) accepted.push_back(o.text);
                                                              return code;
                                                          }));
    window.SetCurrent(field);
    env.input.Type("ab").Key(K_ENTER);
    // Adds 1 for each 10001, so the total goes from 1 to 2 through the default button that Enter
    // pressed. That press also makes the third entry in codes.
    env.Play([&](const UI_EVENT& event) { posted += event.type == 10001; });
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(accepted, std::vector<std::string>{"ab"});
    EXPECT_EQ(codes.size(), 3u);

    ok->woFlags |= WOF_NON_SELECTABLE;
    // With the flag set, the select event ends before the callback, so the count of codes stays at
    // 3.
    ok->Event(UI_EVENT(L_SELECT));
    EXPECT_EQ(codes.size(), 3u) << "a greyed button is not pressed";

    UI_BITMAP bitmap{2, 3, {1, 2, 3, 4, 5, 6}};
    ok->SetBitmap(bitmap);
    int w = 0, h = 0;
    ok->Information(I_GET_BITMAP_WIDTH, &w);
    ok->Information(I_GET_BITMAP_HEIGHT, &h);
    // Checks both sizes at once: width 2 and height 3 give 2 * 10 + 3 = 23, and swapped values
    // would give 32.
    EXPECT_EQ(w * 10 + h, 23);
    // The pixels come back as an untyped pointer to bytes. Index 5 is the last of the 2 * 3
    // pixels.
    EXPECT_EQ(static_cast<unsigned char*>(ok->Information(I_GET_BITMAP_ARRAY, nullptr))[5], 6);
}

TEST(KitWidgets, StringFieldEditsWithinItsLength) {
    // The field is 4 cells wide but holds up to 6 characters, so the two limits can be told apart.
    UIW_STRING field(0, 0, 4, "abcdefgh", 6);
    EXPECT_EQ(field.text, "abcdef") << "the data-set text is cut at the field's length";
    // The caret stands after the sixth character and needs a cell of its own: 6 - 4 + 1 = 3.
    EXPECT_EQ(field.scroll, 3) << "the caret at the end is shown";
    // Sends a key straight to the field, with no window or queue involved.
    auto key = [&](int k) {
        UI_EVENT e(E_KEY);
        e.key = k;
        field.Event(e);
    };
    key('x');
    EXPECT_EQ(field.text, "abcdef") << "a full field refuses the key";
    // Home puts the caret before a, Delete leaves "bcdef", Right steps past b, and Z is inserted
    // there. The field is then full again with 6 characters.
    key(K_HOME);
    key(K_DELETE);
    key(K_RIGHT);
    key('Z');
    EXPECT_EQ(field.text, "bZcdef");
    EXPECT_TRUE(field.woStatus & WOS_CHANGED);
    field.SelectAll();
    key('q');
    EXPECT_EQ(field.text, "q") << "typing replaces a selection";
    key(K_BACKSPACE);
    // The second Backspace meets an empty field and must leave it as it is.
    key(K_BACKSPACE);
    EXPECT_EQ(field.text, "");
    field.woFlags |= WOF_VIEW_ONLY;
    key('a');
    EXPECT_EQ(field.text, "");
}

TEST(KitWidgets, NumericFieldsReadTheirTextOnAccept) {
    UIW_REAL real(0, 0, 10, 1.5f);
    EXPECT_EQ(real.text, "1.5");
    // Changes the text alone; the value follows when the field is accepted or loses the focus.
    // Spaces around the number are allowed.
    real.Information(I_SET_TEXT, const_cast<char*>(" 2.25 "));
    real.Event(UI_EVENT(L_SELECT));
    EXPECT_FLOAT_EQ(real.DataGet(), 2.25f);
    real.Information(I_SET_TEXT, const_cast<char*>("2.5x"));
    real.Event(UI_EVENT(S_LOST_FOCUS));
    EXPECT_FLOAT_EQ(real.DataGet(), 2.25f) << "not a number: the value stays";
    // A valid number, but a float ends near 3.4e38. The value stays, and the text is written again
    // from it.
    real.Information(I_SET_TEXT, const_cast<char*>("1e300"));
    real.Event(UI_EVENT(L_SELECT));
    EXPECT_FLOAT_EQ(real.DataGet(), 2.25f) << "beyond a float";
    EXPECT_EQ(real.text, "2.25");
    // The value passes through a double in both directions. Clearing v in between proves that the
    // 7 comes back from the field.
    double v = 7;
    real.Information(I_SET_VALUE, &v);
    v = 0;
    real.Information(I_GET_VALUE, &v);
    EXPECT_EQ(v, 7.0);

    UIW_INTEGER integer(0, 0, 6, 3);
    // Unlike the real field, which refuses a number out of range, the integer field takes the
    // nearest limit.
    integer.Information(I_SET_TEXT, const_cast<char*>("1e12"));
    integer.Event(UI_EVENT(L_SELECT));
    EXPECT_EQ(integer.DataGet(), 2147483647) << "held in the int range";

    UIW_BIGNUM big(0, 0, 10, UI_BIGNUM(12.5), 2);
    EXPECT_EQ(big.text, "12.50");
    int i = 0;
    // Export to an int drops the fraction, so 12.5 gives 12.
    big.DataGet()->Export(&i);
    EXPECT_EQ(i, 12);

    UIW_TIME time(0, 0, 8, UI_TIME{9, 5, 0});
    EXPECT_EQ(time.text, "09:05:00");
    // Seconds may be left out and count as 0. The hour 25 further down is refused, and the text
    // goes back to the last good time.
    time.Information(I_SET_TEXT, const_cast<char*>("17:30"));
    time.Event(UI_EVENT(L_SELECT));
    EXPECT_EQ(time.DataGet(), (UI_TIME{17, 30, 0}));
    time.Information(I_SET_TEXT, const_cast<char*>("25:00"));
    time.Event(UI_EVENT(L_SELECT));
    EXPECT_EQ(time.text, "17:30:00");
}

TEST(KitWidgets, MessageWindowRunsUntilAResultCode) {
    Env env;
    UIW_WINDOW below(0, 0, 40, 10);
    env.windows.Add(&below);
    ZAF_MESSAGE_WINDOW box(5, 5, 20, 5);
    add_decorations(box, "Question", false, false);
    auto* yes = box.Add(std::make_unique<UIW_BUTTON>(1, 1, 6, "Yes", BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0, USER_FUNCTION{}, -2998));
    // Queued beforehand, because Control runs its own loop until a result arrives. The 5000 is no
    // result code and must not end it; the click on Yes does, with the button's value.
    env.input.Send(5000).Click(*yes);
    EXPECT_EQ(box.Control(), -2998);
    // After Control the box is off the screen and the window below is current again.
    EXPECT_EQ(box.screenID, 0);
    EXPECT_EQ(env.windows.Current(), &below);
    EXPECT_EQ(box.Get(NUMID_SYSTEM)->ClassName(), std::string("UIW_SYSTEM_BUTTON"));
    EXPECT_EQ(box.Get(NUMID_MAXIMIZE), nullptr);
    UI_REGION client;
    box.Information(I_GET_CLIENT_OFFSET, &client);
    // The box starts at 5,5. The frame takes one cell on each side, giving left 6, and the title
    // one more line, giving top 7.
    EXPECT_EQ(client.left, 6);
    EXPECT_EQ(client.top, 7) << "inside the frame and below the title";

    // The same box can be run a second time. Closing it yields 0, which differs from the value of
    // Yes.
    env.input.Send(S_CLOSE);
    EXPECT_EQ(box.Control(), 0) << "closed";
}

TEST(KitWidgets, TabMovesTheFocusOverObjectsThatCannotBeCurrent) {
    Env env;
    UIW_WINDOW window(0, 0, 30, 10);
    add_decorations(window, "Tabs");
    auto* a = window.Add(std::make_unique<UIW_STRING>(0, 0, 5, "", 5));
    window.Add(std::make_unique<UIW_PROMPT>(0, 1, "Name"));
    auto* b = window.Add(std::make_unique<UIW_BUTTON>(0, 2, 5, "OK"));
    env.windows.Add(&window);
    EXPECT_EQ(window.Current(), a);
    // The first Tab passes over the prompt to OK, the second wraps round to the field, and
    // Shift+Tab wraps back to OK. The frame's own buttons are no stops either.
    env.input.Key(K_TAB).Do([&] { EXPECT_EQ(window.Current(), b); }).Key(K_TAB).Key(K_TAB, S_SHIFT);
    env.Play();
    EXPECT_EQ(window.Current(), b);
}

// The fields a group holds are Tab stops of their own, in order, both ways round.
TEST(KitWidgets, TabStopsAtTheFieldsOfAGroup) {
    Env env;
    UIW_WINDOW window(0, 0, 30, 10);
    add_decorations(window, "Tabs");
    auto* a = window.Add(std::make_unique<UIW_STRING>(0, 0, 5, "", 5));
    auto* group = window.Add(std::make_unique<UIW_GROUP>(0, 1, 20, 4, "Group"));
    auto* b = group->Add(std::make_unique<UIW_STRING>(0, 0, 5, "", 5));
    auto* c = group->Add(std::make_unique<UIW_STRING>(0, 1, 5, "", 5));
    auto* ok = window.Add(std::make_unique<UIW_BUTTON>(0, 6, 5, "OK"));
    env.windows.Add(&window);
    // The window's current object may be the group itself, so this goes down through groups to the
    // object that really has the focus. The loop also stops at null, when a group has no current
    // object.
    auto focus = [&] {
        UI_WINDOW_OBJECT* o = window.Current();
        while (o && o->Inherits(ID_GROUP)) o = static_cast<UIW_WINDOW*>(o)->Current();
        return o;
    };
    std::vector<UI_WINDOW_OBJECT*> visited;
    // Four Tabs from a visit b, c, ok and a again. The two Shift+Tabs then go back through ok to
    // c, entering the group at its last field.
    for (int i = 0; i < 4; ++i) env.input.Key(K_TAB).Do([&] { visited.push_back(focus()); });
    env.input.Key(K_TAB, S_SHIFT).Do([&] { visited.push_back(focus()); });
    env.input.Key(K_TAB, S_SHIFT).Do([&] { visited.push_back(focus()); });
    // Typed into c, then the focus goes back to the first field: c takes its text.
    env.input.Type("xy").Key(K_TAB).Key(K_TAB);
    env.Play();
    EXPECT_EQ(visited, (std::vector<UI_WINDOW_OBJECT*>{b, c, ok, a, ok, c}));
    EXPECT_EQ(focus(), a);
    EXPECT_EQ(c->DataGet(), std::string("xy"));
}

TEST(KitWidgets, SubtractedObjectsKeepTheirValueAndMoveBetweenWindows) {
    UIW_WINDOW first(0, 0, 20, 5), second(0, 0, 20, 5);
    auto* field = first.Add(std::make_unique<UIW_INTEGER>(0, 0, 5, 42));
    field->numberID = 3;
    // Neither window is in a manager; adding and subtracting work on the window alone. The window
    // gives up the field without destroying it, so its value can be read while it has no parent.
    first.Event(UI_EVENT(S_SUBTRACT_OBJECT, field));
    EXPECT_EQ(first.Get(3), nullptr);
    EXPECT_EQ(field->DataGet(), 42);
    second.Event(UI_EVENT(S_ADD_OBJECT, field));
    EXPECT_EQ(second.Get(3), field);
    EXPECT_EQ(second.Current(), field);
    // The field is still in second at this point. Adding it to first has to take it out of there,
    // as an object belongs to one window at a time.
    first.Event(UI_EVENT(S_ADD_OBJECT, field));
    EXPECT_EQ(first.Get(3), field);
    EXPECT_EQ(second.ChildCount(), 0);
}

TEST(KitWidgets, ImageAndIconLoadState) {
    testkit::TempDir dir;
    const std::string path = dir.str() + "/tarvek.bmp";
    // Holds the 14-byte BMP file header and the start of the info header, as far as the end of the
    // height. No pixels follow, so Loaded rests on this much alone. Unset bytes are zero.
    unsigned char header[26] = {'B', 'M'};
    // Width at byte 18 and height at byte 22 are little-endian 32-bit numbers, so one byte is
    // enough for 64.
    header[18] = 64;
    header[22] = 0xE0;  // -32: rows top first
    header[23] = header[24] = header[25] = 0xFF;
    FILE* f = std::fopen(path.c_str(), "wb");
    // Must stop the test here, because fwrite and fclose may not be given a null file.
    ASSERT_TRUE(f);
    std::fwrite(header, 1, sizeof header, f);
    std::fclose(f);
    UIW_IMAGE image(0, 0, 10, 4, path);
    EXPECT_TRUE(image.Loaded());
    // 64 * 1000 + 32: the height is reported as a positive number although the header stores -32.
    EXPECT_EQ(image.imageWidth * 1000 + image.imageHeight, 64032);
    EXPECT_FALSE(UIW_IMAGE(0, 0, 1, 1, dir.str() + "/none.bmp").Loaded());
    EXPECT_TRUE(UIW_ICON(0, 0, "EXCLAMATION").Loaded());
    // Without a default storage just the built-in icons load, and STOP is not among them. A
    // default storage left set by another test would change this.
    EXPECT_FALSE(UIW_ICON(0, 0, "STOP").Loaded());

    UIW_TEXT viewer(0, 0, 20, 4, "one\r\ntwo\r\n", 12, 0, WOF_VIEW_ONLY);
    // The line end after "two" starts no third line.
    EXPECT_EQ(viewer.LineCount(), 2);
    EXPECT_FALSE(viewer.CanBeCurrent());
    // The limit of 12 also applies to text set later, and being view only does not stop the
    // program from setting it.
    viewer.Information(I_SET_TEXT, const_cast<char*>("a text longer than twelve"));
    EXPECT_EQ(viewer.text.size(), 12u);
}

}  // namespace
