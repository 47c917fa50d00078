/*
 * Checks the helpers that read, set, grey, move and walk the fields of a window through base class
 * pointers. The setters compare first and act on a difference, and their return value says whether
 * anything was set; a value that does not fit the kind of field ends the process with a message.
 * Helpers that work on whole windows behave differently when the window is on the screen, so
 * several tests call them before and after env.windows.Add. The timing test runs on the
 * environment's own clock, which makes its millisecond counts exact.
 */
#include "gui/toolkit/znctools.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/kit/harness/harness.h"
#include "gui/kit/lists.h"
#include "gui/kit/widgets.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

// Counts the change requests a helper sends.
struct Probe : UIW_STRING {
    Probe() : UIW_STRING(0, 0, 10, "", 20) { stringID = "STR_PROBE"; }
    void* Information(int request, void* data, int objectId = 0) override {
        // Recorded before anything else, so a request that is answered with null is counted as
        // well.
        requests.push_back(request);
        // Imitates an object that has no text to give, while the text it really holds stays
        // readable through the member.
        if (request == I_GET_TEXT && nullText) return nullptr;
        return UIW_STRING::Information(request, data, objectId);
    }
    std::vector<int> requests;
    bool nullText = false;
};

TEST(FieldHelpers, QuerySetDataChangesOnlyWhatDiffers) {
    UIW_REAL real(0, 0, 10, 0.5f);
    EXPECT_EQ(QuerySetData(&real, 0.5), 0);
    EXPECT_EQ(QuerySetData(&real, 2.25), 1);
    EXPECT_EQ(real.DataGet(), 2.25f);
    // A float field holds about 0.10000000149, which differs from the double 0.1, so the same call
    // sets the field each time. Passing the value through float first, as below, makes both sides
    // equal.
    EXPECT_EQ(QuerySetData(&real, 0.1), 1);
    EXPECT_EQ(QuerySetData(&real, 0.1), 1) << "compared as single precision: 0.1 never equals float 0.1";
    EXPECT_EQ(QuerySetData(&real, static_cast<double>(0.1f)), 0);
    // 1e300 is beyond the float range and is held at its limit. Reading it as an int is limited
    // again to 2147483647, since converting a float that does not fit an int is undefined in C++.
    EXPECT_EQ(QuerySetData(&real, 1e300), 1);
    EXPECT_EQ(GetFieldInt(&real), 2147483647) << "held in the float range, then the int range";

    UIW_BIGNUM big(0, 0, 10, UI_BIGNUM(3.0));
    EXPECT_EQ(QuerySetData(&big, 3.0), 0);
    EXPECT_EQ(QuerySetData(&big, 4), 1);
    EXPECT_EQ(GetFieldInt(&big), 4);
    EXPECT_EQ(GetFieldReal(&big), 4.0f);

    UIW_INTEGER integer(0, 0, 5, 7);
    EXPECT_EQ(QuerySetData(&integer, 7), 0);
    EXPECT_EQ(QuerySetData(&integer, -3), 1);
    int out = 0;
    // The value is returned and also written through the optional pointer.
    EXPECT_EQ(GetFieldInt(&integer, &out), -3);
    EXPECT_EQ(out, -3);
    // Truncation goes toward zero: -7.9 gives -7, not -8.
    real.DataSet(-7.9f);
    EXPECT_EQ(GetFieldInt(&real), -7) << "a real is truncated";

    Probe probe;
    probe.DataSet("outil1");
    EXPECT_EQ(QuerySetData(&probe, "outil1"), 0);
    EXPECT_EQ(probe.text, "outil1");
    probe.nullText = true;
    // Without a current text there is nothing to compare with, so even the same text is set and
    // reported as a change.
    EXPECT_EQ(QuerySetData(&probe, "outil1"), 1) << "a null current text is set";
    probe.nullText = false;
    EXPECT_EQ(QuerySetData(&probe, "outil2"), 1);
    // A text set by the program does not mark the field as changed.
    EXPECT_FALSE(probe.woStatus & WOS_CHANGED) << "set through the data-set operation";

    UIW_BUTTON button(0, 0, 6, "OK");
    EXPECT_EQ(QuerySetData(&button, "Cancel"), 1);
    EXPECT_EQ(std::string(GetFieldInfoText(&button)), "Cancel");

    testing::internal::CaptureStdout();
    // A null object is not fatal: the three setters print the value they were given and return 0,
    // for "nothing set".
    EXPECT_EQ(QuerySetData(static_cast<UI_WINDOW_OBJECT*>(nullptr), 1.5), 0);
    EXPECT_EQ(QuerySetData(static_cast<UI_WINDOW_OBJECT*>(nullptr), 2), 0);
    EXPECT_EQ(QuerySetData(nullptr, "x"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "QSD-double(1.500000) object NULL!!\nQSD-int(2) object NULL!!\nQSD-char*(x) object NULL!!\n");
    EXPECT_EQ(SetFieldInfoText(nullptr, "x"), -1);
    EXPECT_EQ(GetFieldInfoText(nullptr), nullptr);
}

TEST(FieldHelpers, ReadingAnIntegerFromAnotherKindGivesZeroAfterItsMessage) {
    UIW_STRING string(0, 0, 10, "12", 10);
    string.stringID = "STR_NAME";
    int out = 99;
    testing::internal::CaptureStdout();
    // The text "12" is not converted. The result is 0 and the variable behind the pointer, 99
    // before the call, is overwritten with 0 as well.
    EXPECT_EQ(GetFieldInt(&string, &out), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Trying to get int from STR_NAME (type 13)\n");
    EXPECT_EQ(out, 0);
}

TEST(FieldHelpersDeathTest, AValueOfTheWrongKindEndsTheProcess) {
    UIW_STRING string(0, 0, 10, "", 10);
    string.stringID = "STR_NAME";
    UIW_INTEGER integer(0, 0, 5, 0);
    integer.stringID = "INT_COUNT";
    // The message goes to the standard output; the death test reads the error stream.
    auto to_stderr = [] { dup2(2, 1); };
    // The redirection comes first in the comma expression and happens in the child process of the
    // death test, so the output of the test program itself stays as it was. The expected text is a
    // regular expression, hence the escaped brackets.
    EXPECT_EXIT((to_stderr(), QuerySetData(&string, 5)), testing::ExitedWithCode(1),
                "Error setting field STR_NAME \\(type 13\\) to integer value 5");
    EXPECT_EXIT((to_stderr(), QuerySetData(&integer, 2.5)), testing::ExitedWithCode(1),
                "Error setting field INT_COUNT \\(type 6\\) to real value 2.500000");
    EXPECT_EXIT((to_stderr(), QuerySetData(&integer, "ten")), testing::ExitedWithCode(1),
                "Error setting field INT_COUNT \\(type 6\\) to string value \\[ten\\]");
    // Reading a real from the wrong kind of field ends the process, unlike GetFieldInt above,
    // which prints a message and returns 0.
    EXPECT_EXIT((to_stderr(), GetFieldReal(&integer)), testing::ExitedWithCode(1),
                "Trying to get real from INT_COUNT \\(type 6\\)");
}

TEST(FieldHelpers, SetStatusBits) {
    // The mask selects which bits are handled and flags gives their new values: bit 1 greys, bit 2
    // selects, bit 4 clears. In {6, 1} bits 2 and 4 lie outside the mask, so nothing is selected
    // or cleared; in {0, 4} the clear bit is handled but off, and the value stays 5.
    struct Case {
        int flags, mask;
        bool greyed, selected;
        int value;
    };
    // Start: selectable, unselected, value 5.
    const Case cases[] = {
        {1, 1, true, false, 5},  {0, 1, false, false, 5}, {2, 2, false, true, 5},  {0, 2, false, false, 5},
        {4, 4, false, false, 0}, {0, 4, false, false, 5}, {7, 7, true, true, 0},   {6, 1, false, false, 5},
    };
    for (const Case& c : cases) {
        // New fields for each case, so no bit or value is carried over from the one before.
        UIW_BUTTON button(0, 0, 6, "b", BTF_RADIO_BUTTON);
        UIW_INTEGER integer(0, 0, 5, 5);
        SetStatus(&button, c.flags, c.mask);
        SetStatus(&integer, c.flags, c.mask);
        EXPECT_EQ((button.woFlags & WOF_NON_SELECTABLE) != 0, c.greyed) << c.flags << "/" << c.mask;
        EXPECT_EQ((integer.woFlags & WOF_NON_SELECTABLE) != 0, c.greyed) << c.flags << "/" << c.mask;
        EXPECT_EQ((button.woStatus & WOS_SELECTED) != 0, c.selected) << c.flags << "/" << c.mask;
        // The same call that selects a button leaves this status bit of an integer field alone.
        EXPECT_FALSE(integer.woStatus & WOS_SELECTED) << "only buttons are selected";
        EXPECT_EQ(integer.DataGet(), c.value) << c.flags << "/" << c.mask;
    }

    Probe probe;
    SetStatus(&probe, 1, 1);
    SetStatus(&probe, 1, 1);
    SetStatus(&probe, 0, 1);
    // Three calls, two requests: the second call asks for the state already there and sends
    // nothing.
    EXPECT_EQ(std::count(probe.requests.begin(), probe.requests.end(), I_CHANGED_FLAGS), 2) << "told on a change only";

    UIW_PROMPT prompt(0, 0, "Name");
    testing::internal::CaptureStdout();
    // A prompt is not among the kinds SetStatus handles; it prints the type number and goes on.
    SetStatus(&prompt, 1, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SetStatus - type 11 unhandled\n");

    unsigned short word = 0x5;
    // 0x5 already holds bit 0x4 of 0x6, so the call returns 0 and sets nothing, not even the
    // missing bit 0x2.
    EXPECT_EQ(SetFlagBits(word, static_cast<unsigned short>(0x6)), 0);
    EXPECT_EQ(word, 0x5);
    EXPECT_EQ(SetFlagBits(word, static_cast<unsigned short>(0x2)), 1);
    EXPECT_EQ(ClearFlagBits(word, static_cast<unsigned short>(0x8)), 0);
    // The word is 0x7 by now. Clearing 0xC takes away 0x4, although 0x8 was not set, and leaves
    // 0x3 with a result of 1.
    EXPECT_EQ(ClearFlagBits(word, static_cast<unsigned short>(0xC)), 1);
    EXPECT_EQ(word, 0x3);
}

TEST(FieldHelpers, RadioButtonsOfAGroupAndItsSubWindows) {
    UIW_WINDOW window(0, 0, 30, 10);
    auto* a = window.Add(std::make_unique<UIW_BUTTON>(0, 0, 5, "a", BTF_RADIO_BUTTON));
    auto* check = window.Add(std::make_unique<UIW_BUTTON>(0, 1, 5, "c", BTF_CHECK_BOX));
    auto* group = window.Add(std::make_unique<UIW_GROUP>(0, 2, 20, 4, "Units"));
    auto* b = group->Add(std::make_unique<UIW_BUTTON>(0, 0, 5, "b", BTF_RADIO_BUTTON));
    // The status bits are set by hand so that several buttons are selected at once, a state from
    // which each effect of the helper can be seen.
    a->woStatus |= WOS_SELECTED;
    check->woStatus |= WOS_SELECTED;
    b->woStatus |= WOS_SELECTED;
    auto* c = window.Add(std::make_unique<UIW_BUTTON>(0, 7, 5, "c", BTF_RADIO_BUTTON));
    SetFieldStatusInGroup(c);
    EXPECT_TRUE(c->woStatus & WOS_SELECTED);
    EXPECT_FALSE(a->woStatus & WOS_SELECTED);
    EXPECT_TRUE(check->woStatus & WOS_SELECTED) << "not a radio button";
    EXPECT_TRUE(b->woStatus & WOS_SELECTED) << "sub-windows only when asked";
    // The third argument extends the search into sub-windows, which now reaches b inside the
    // group.
    SetFieldStatusInGroup(c, &window, 1);
    EXPECT_FALSE(b->woStatus & WOS_SELECTED);
    // Called for a check box, the helper does nothing, so the radio button c stays selected.
    SetFieldStatusInGroup(check, &window, 1);
    EXPECT_TRUE(c->woStatus & WOS_SELECTED) << "only a radio button is handled";
}

TEST(FieldHelpers, AddSubtractObjectsKeepsTheCurrentChildAndRedraws) {
    Env env;
    struct Window : UIW_WINDOW {
        Window() : UIW_WINDOW(0, 0, 30, 10) {}
        int Event(const UI_EVENT& event) override {
            // Notes the two redraw events before passing every event on, so the window still
            // behaves normally.
            if (event.type == S_CHANGED || event.type == S_REDISPLAY) seen.push_back(event.type);
            return UIW_WINDOW::Event(event);
        }
        std::vector<int> seen;
    } window;
    auto* a = window.Add(std::make_unique<UIW_INTEGER>(0, 0, 5, 1));
    auto* b = window.Add(std::make_unique<UIW_INTEGER>(0, 1, 5, 2));
    auto* c = window.Add(std::make_unique<UIW_INTEGER>(0, 2, 5, 3));
    // These numbers let Get(3) find c at the end of the test.
    a->numberID = 1;
    b->numberID = 2;
    c->numberID = 3;
    window.SetCurrent(b);
    // The second argument is 0 to take objects out and 1 to add them. The objects taken out stay
    // alive: c is read below and later added back.
    AddSubtractObjectArgs(&window, 0, a, c);
    EXPECT_EQ(window.ChildCount(), 1);
    EXPECT_EQ(window.Current(), b);
    EXPECT_TRUE(window.seen.empty()) << "not on the screen: no redisplay";
    EXPECT_EQ(c->DataGet(), 3) << "a subtracted field keeps its value";

    env.windows.Add(&window);
    // The list form takes the first object by itself and the rest as an array that must end with
    // null.
    UI_WINDOW_OBJECT* further[] = {c, nullptr};
    AddSubtractObjectList(&window, 1, a, further);
    EXPECT_EQ(window.ChildCount(), 3);
    EXPECT_EQ(window.Current(), b) << "the current child is made current again";
    // Two objects were added, yet each event came once: the redraw covers the whole call and not
    // each object.
    EXPECT_EQ(window.seen, (std::vector<int>{S_CHANGED, S_REDISPLAY}));
    // Both objects are children already, so neither the window nor the event list changes.
    AddSubtractObjectArgs(&window, 1, a, b);
    EXPECT_EQ(window.seen.size(), 2u) << "nothing changed";
    AddSubtractObjectArgs(&window, 0, b);
    EXPECT_EQ(window.Current(), nullptr) << "the current child itself went";

    UIW_WINDOW other(0, 0, 10, 10);
    // Without a list all children move. With one, as below, just the listed objects go back, and a
    // null ends the list here too.
    MoveObjects(&window, &other);
    EXPECT_EQ(window.ChildCount(), 0);
    EXPECT_EQ(other.ChildCount(), 2);
    UI_WINDOW_OBJECT* back[] = {c, nullptr};
    MoveObjects(&other, &window, back);
    EXPECT_EQ(window.Get(3), c);
}

TEST(FieldHelpers, PostCloseAndPendingEvents) {
    Env env;
    UIW_WINDOW first(0, 0, 20, 5), second(0, 0, 20, 5), absent(0, 0, 5, 5);
    // A window that is not on the screen gets no events; the post is refused with -1.
    EXPECT_EQ(PostToWindow(&first, 5000), -1);
    env.windows.Add(&first);
    env.windows.Add(&second);
    EXPECT_EQ(CloseWindow(&absent), 0);
    EXPECT_EQ(CloseWindow(&first), 1);
    // Closing is not immediate. It queues two events, one to make the window current and one to
    // close it, and they take effect in ProcessPendingEvents.
    EXPECT_EQ(env.events.QueueCount(), 2);
    env.events.Put(UI_EVENT(E_TIMER));
    const std::int64_t start = tvk::clock_now_ms();
    env.clock.on_sleep([&] {
        // An event arriving while it waits extends the wait.
        if (tvk::clock_now_ms() == start + 50) env.events.Put(UI_EVENT(5000));
    });
    ProcessPendingEvents();
    EXPECT_EQ(first.screenID, 0) << "made current, then closed";
    EXPECT_EQ(second.screenID != 0, true);
    EXPECT_EQ(env.events.QueueCount(), 0) << "the timer tick was dropped";
    EXPECT_EQ(tvk::clock_now_ms() - start, 150);
    // Removes the hook, which refers to local variables, so that no event disturbs the next
    // measurement.
    env.clock.on_sleep({});

    const std::int64_t quiet = tvk::clock_now_ms();
    ProcessPendingEvents();
    EXPECT_EQ(tvk::clock_now_ms() - quiet, 100) << "an empty queue returns after 100 ms";
}

TEST(FieldHelpers, ScreenRegionAndLeaves) {
    UIW_WINDOW window(10, 5, 40, 20);
    add_decorations(window, "Parameters");
    auto* group = window.Add(std::make_unique<UIW_GROUP>(2, 3, 20, 6, "Cutter"));
    auto* a = group->Add(std::make_unique<UIW_INTEGER>(1, 1, 5, 0));
    auto* b = group->Add(std::make_unique<UIW_INTEGER>(1, 2, 5, 0));
    auto* ok = window.Add(std::make_unique<UIW_BUTTON>(2, 12, 6, "OK"));
    const UI_REGION r = ObjectScreenRegion(a);
    // The group adds its position but no frame: 10 + 1 + 2 + 1 = 14 across and 5 + 2 + 3 + 1 = 11
    // down.
    EXPECT_EQ(r.left, 10 + 1 + 2 + 1);
    EXPECT_EQ(r.top, 5 + 2 + 3 + 1) << "frame and title of the window";
    EXPECT_EQ(r.Width(), 5);
    EXPECT_EQ(LastLeafObject(&window), ok);
    // The walk goes a, b, ok. It leaves the group after its last child without stopping at the
    // group itself, and after the last leaf it gives null.
    EXPECT_EQ(NextLeafObject(a), b);
    EXPECT_EQ(NextLeafObject(b), ok);
    EXPECT_EQ(PreviousLeafObject(ok), b);
    EXPECT_EQ(NextLeafObject(ok), nullptr);
    EXPECT_EQ(FirstLeafObject(group), a);
    // The list ends with null, the form that AddSubtractObjectList and MoveObjects take.
    const auto children = CollectChildren(group);
    EXPECT_EQ(children, (std::vector<UI_WINDOW_OBJECT*>{a, b, nullptr}));
}

TEST(FieldHelpers, SelectAllTextOnTheScreenOnly) {
    Env env;
    UIW_WINDOW window(0, 0, 30, 10);
    auto* group = window.Add(std::make_unique<UIW_GROUP>(0, 0, 20, 5, "g"));
    auto* other = group->Add(std::make_unique<UIW_STRING>(0, 0, 5, "x", 20));
    auto* field = group->Add(std::make_unique<UIW_STRING>(0, 1, 5, "a long text", 20));
    window.Add(std::make_unique<UIW_BUTTON>(0, 6, 5, "OK"));
    // Starts with the button as current child, so a move of the current child to the field can be
    // noticed.
    window.SetCurrent(window.Last());
    field->woFlags |= WOF_NON_SELECTABLE;
    SelectAllText(field, 1);
    // The caret stands behind the 11 characters of the text, with no selection.
    EXPECT_EQ(field->selectionStart, 11) << "not on the screen: nothing selected";
    EXPECT_EQ(window.Current(), window.Last());
    env.windows.Add(&window);
    SelectAllText(field, 1);
    EXPECT_FALSE(field->woFlags & WOF_NON_SELECTABLE);
    EXPECT_EQ(field->selectionStart, 0);
    EXPECT_EQ(field->selectionEnd, 11);
    // The caret at 11 needs a cell of its own in a field 5 wide, so the first visible character is
    // 11 - 5 + 1 = 7.
    EXPECT_EQ(field->scroll, 7) << "scrolled to the caret";
    // The current child is set on each level: the field within its group, and the group within the
    // window.
    EXPECT_EQ(group->Current(), field);
    EXPECT_NE(group->Current(), other);
    EXPECT_EQ(window.Current(), group);
}

TEST(FieldHelpers, ChoosingFromThePopupListEvaluatesANumericField) {
    Env env;
    UIW_WINDOW window(5, 5, 40, 10);
    add_decorations(window, "Cutter");
    auto* field = window.Add(std::make_unique<UIW_REAL>(2, 3, 12, 1.0f));
    env.windows.Add(&window);
    PopupList popup(field, {"2.5", "10", "12.75"});
    env.windows.Add(&popup);
    // One column in from the field's left edge: 5 + 1 + 2 + 1 = 9. The popup has 3 choices and so
    // 4 rows.
    EXPECT_EQ(popup.region.left, 5 + 1 + 2 + 1);
    EXPECT_EQ(popup.region.top, 5 + 2 + 3 + 1);
    EXPECT_EQ(popup.region.Width(), 12) << "as wide as the field when it is wider";
    EXPECT_EQ(popup.region.Height(), 4) << "choices + 1 rows";

    // Elements count from 0, so this is "12.75".
    env.input.Click(*popup.List().Element(2));
    env.Play();
    EXPECT_EQ(field->DataGet(), 12.75f) << "evaluated at once";
    EXPECT_EQ(popup.screenID, 0);
    EXPECT_EQ(env.windows.Current(), &window);

    field->DataSet(1.0f);
    // The popup can be put on the screen again after a choice has closed it.
    env.windows.Add(&popup);
    popup.Event(UI_EVENT(L_CONTINUE));
    EXPECT_NE(popup.screenID, 0) << "1006 is ignored";
    UI_EVENT escape(E_KEY);
    escape.key = K_ESCAPE;
    // The key goes in through the window manager, as typed input would, and closes the popup
    // without touching the field.
    env.windows.Event(escape);
    EXPECT_EQ(popup.screenID, 0);
    EXPECT_EQ(field->DataGet(), 1.0f) << "left without choosing";
}

}  // namespace
