// The series attribute dialogs built from the installed windows: the modifiers that do not apply
// leave and the dialog shrinks, user data add their group and the dialog grows, Get reads back
// only what is shown, and the question answers Yes and No.
#include "gui/main/seqdialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "gui/main/statbar.h"
#include "gui/main/tests/dialogtest.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/objtable.h"
#include "gui/toolkit/znctools.h"
#include "model/rdmdata.h"

namespace {

using namespace zkit;

// Adds to the dialog fixture the two things its tests share: records to build windows from, and a
// way to compare where two windows end and where their buttons stand.
struct SeriesDialogs : DialogTest {
    // The record keeps the pointer to the user data, so the caller's list must outlive it. The
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    static SERIES_ATTRIBUTES Record(double gap, float scale, ZUSER_DATA* users = nullptr) {
        SERIES_ATTRIBUTES a;
        a.gap.SetDouble(gap);
        a.scale = scale;
        a.userData = users;
        EXPECT_EQ(series_set_text(a, "Pocket series"), 0);
        return a;
    }
    // Where the window ends and its buttons stand.
    struct Layout {
        int bottom, ok, cancel, help;
    };
    static Layout LayoutOf(const SEQ_ATTRIBUTES_WINDOW& w) {
        return {w.region.bottom, w.ok->region.top, w.cancel->region.top, w.help->region.top};
    }
    // Bottom edge and buttons must shift by the same number of rows: positive is down, negative is
    // up, 0 means the layouts agree.
    static void ExpectMoved(const Layout& from, const Layout& to, int lines) {
        EXPECT_EQ(to.bottom - from.bottom, lines);
        EXPECT_EQ(to.ok - from.ok, lines);
        EXPECT_EQ(to.cancel - from.cancel, lines);
        EXPECT_EQ(to.help - from.help, lines);
    }
    // A null group or field gives false, so a missing one shows as a failed expectation and not as
    // a crash.
    static bool Holds(const UI_WINDOW_OBJECT* group, const UI_WINDOW_OBJECT* field) {
        return group && field && field->parent == group;
    }
};

TEST_F(SeriesDialogs, ModifiersThatDoNotApplyLeaveAndTheDialogShrinksByTheirGroup) {
    // Gap 0.5 and scale 2 both differ from the neutral 0 and 1, so this window keeps both
    // modifiers and serves as the layout the others are measured against.
    const SEQ_ATTRIBUTES_WINDOW full(Record(0.5, 2.0f));
    ASSERT_NE(full.modifiers, nullptr);
    ASSERT_NE(full.ok, nullptr);
    ASSERT_NE(full.cancel, nullptr);
    ASSERT_NE(full.help, nullptr);
    EXPECT_TRUE(Holds(full.modifiers, full.gapField));
    EXPECT_TRUE(Holds(full.modifiers, full.scaleField));
    EXPECT_DOUBLE_EQ(full.gapField->GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(full.scaleField->GetValue(), 2.0);
    // Taken from the full window, because a dialog that has lost the group has nothing left to
    // measure.
    const int groupHeight = full.modifiers->region.Height();

    // A modifier is shown when its value is not neutral or when its variable is on. Gap 0 with
    // TVK_USE_GAP "on" shows the gap alone; scale 0.5 with both variables unset shows the scale
    // alone; "off" and "OFF" on neutral values hide both, as unset does.
    const struct {
        double gap;
        float scale;
        const char* useGap;
        const char* canScale;
        bool gapShown, scaleShown;
    } cases[] = {
        {0.0, 1.0f, nullptr, nullptr, false, false}, {0.0, 1.0f, "on", nullptr, true, false},
        {0.0, 1.0f, "off", "OFF", false, false},     {0.0, 1.0f, nullptr, "on", false, true},
        {0.25, 1.0f, nullptr, nullptr, true, false}, {0.0, 0.5f, nullptr, nullptr, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap << " scale " << c.scale << " TVK_USE_GAP "
                                        << (c.useGap ? c.useGap : "unset") << " TVK_CAN_SCALE "
                                        << (c.canScale ? c.canScale : "unset"));
        // The variables must be in place before the window is built, since its constructor decides
        // which fields stay.
        testkit::ScopedEnv useGap("TVK_USE_GAP", c.useGap);
        testkit::ScopedEnv canScale("TVK_CAN_SCALE", c.canScale);
        const SEQ_ATTRIBUTES_WINDOW w(Record(c.gap, c.scale));
        EXPECT_EQ(w.gapField != nullptr, c.gapShown);
        EXPECT_EQ(w.gapPrompt != nullptr, c.gapShown);
        EXPECT_EQ(w.scaleField != nullptr, c.scaleShown);
        EXPECT_EQ(w.scalePrompt != nullptr, c.scaleShown);
        // Looking the objects up by number shows that they left the window itself, and that it is
        // not just the member pointers that were cleared.
        EXPECT_EQ(w.Get(5) != nullptr, c.gapShown) << "destroyed with its field";
        EXPECT_EQ(w.Get(8) != nullptr, c.scaleShown);
        if (c.gapShown) {
            EXPECT_DOUBLE_EQ(w.gapField->GetValue(), c.gap);
        }
        if (c.scaleShown) {
            EXPECT_DOUBLE_EQ(w.scaleField->GetValue(), c.scale);
        }
        const bool any = c.gapShown || c.scaleShown;
        EXPECT_EQ(w.modifiers != nullptr, any);
        EXPECT_EQ(w.Get(2) != nullptr, any);
        // One remaining modifier keeps the group at its full height, so nothing moves. When both
        // leave, the bottom and the buttons rise by the height of the group.
        ExpectMoved(LayoutOf(full), LayoutOf(w), any ? 0 : -groupHeight);
    }
}

TEST_F(SeriesDialogs, UserDataAddTheirGroupBelowTheModifiersAndTheDialogGrowsByIt) {
    ZUSER_DATA none;
    ZUSER_DATA three;
    for (const char* name : {"Customer", "Drawing", "Material"}) three.Add(ZUSER_ENTRY(name, "x"));
    // An empty list counts as no list: neither makes a group. The last row has neutral modifiers,
    // so there the user group has to stand without the modifiers group above it.
    const struct {
        double gap;
        ZUSER_DATA* users;
        int rows;  // 0: no group
    } cases[] = {{0.5, nullptr, 0}, {0.5, &none, 0}, {0.5, &three, 3}, {0.0, &three, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap << ", " << (c.users ? c.users->Count() : -1) << " entries");
        // Built with the same gap, so any shrinking by the modifiers is in both windows and the
        // difference is the user group alone.
        const SEQ_ATTRIBUTES_WINDOW without(Record(c.gap, 1.0f));
        const SEQ_ATTRIBUTES_WINDOW w(Record(c.gap, 1.0f, c.users));
        ASSERT_EQ(w.userGroup != nullptr, c.rows > 0);
        if (!w.userGroup) {
            ExpectMoved(LayoutOf(without), LayoutOf(w), 0);
            continue;
        }
        int fields = 0;
        // Counts the string fields among the group's children, one for each entry.
        for (auto* o = w.userGroup->First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next())) fields += o->Inherits(ID_STRING);
        EXPECT_EQ(fields, c.rows);
        EXPECT_EQ(w.userGroup->text, "User data");
        ExpectMoved(LayoutOf(without), LayoutOf(w), w.userGroup->region.Height());
        const UI_WINDOW_OBJECT* comments = w.Get(1);
        // With the modifiers gone, the user group moves up to stand directly under the comments
        // group.
        const UI_WINDOW_OBJECT* above = w.modifiers ? w.modifiers : comments;
        // The bottom row belongs to the region, hence the 1: a group ending at row 9 is followed
        // by one starting at row 10.
        EXPECT_EQ(w.userGroup->region.top, above->region.bottom + 1);
        EXPECT_EQ(w.userGroup->region.left, comments->region.left);
        EXPECT_EQ(w.userGroup->region.Width(), comments->region.Width());
        EXPECT_LT(w.userGroup->region.bottom, w.ok->region.top) << "the buttons below it";
    }
}

TEST_F(SeriesDialogs, GetReadsTheTextAndUserDataAndLeavesWhatIsNotShown) {
    ZUSER_DATA users;
    users.Add(ZUSER_ENTRY("Customer", "Acme"));
    users.Add(ZUSER_ENTRY("Drawing", "D-12"));
    SEQ_ATTRIBUTES_WINDOW w(Record(0.0, 1.0f, &users));
    ASSERT_NE(w.userGroup, nullptr);
    EXPECT_EQ(w.textField->text, "Pocket series");
    SetFieldText(w.textField, "Finishing series");
    for (auto* o = w.userGroup->First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next()))
        if (o->Inherits(ID_STRING) && o->text == "D-12") SetFieldText(o, "D-13");

    // Gap and scale differ from the window's 0 and 1, so a Get that wrote fields not shown would
    // be noticed. The user data are the same list the window was built on.
    SERIES_ATTRIBUTES into = Record(3.5, 2.5f, &users);
    // Cleared first, so that the sum of the flags below is 0 only if Get leaves them alone.
    into.ClearFlags();
    EXPECT_EQ(w.Get(into), 1);
    EXPECT_STREQ(into.text, "Finishing series");
    EXPECT_FLOAT_EQ(into.gap.Float(), 3.5f) << "no gap field";
    EXPECT_FLOAT_EQ(into.scale, 2.5f) << "no scale field";
    ASSERT_EQ(users.Count(), 2);
    EXPECT_STREQ(users.Entries()[0].Name(), "Customer");
    // The edit arrives in the caller's own list, through the pointer in the record.
    EXPECT_STREQ(users.Entries()[1].Value(), "D-13");
    EXPECT_EQ(into.textFlag + into.gapFlag + into.scaleFlag + into.userDataFlag, 0) << "the flags stay";

    // Shown fields are read back.
    SEQ_ATTRIBUTES_WINDOW shown(Record(0.5, 2.0f));
    shown.gapField->SetValue(0.75);
    shown.scaleField->SetValue(1.5f);
    EXPECT_EQ(shown.Get(into), 1);
    EXPECT_FLOAT_EQ(into.gap.Float(), 0.75f);
    EXPECT_FLOAT_EQ(into.scale, 1.5f);
}

TEST_F(SeriesDialogs, ATextLongerThanTheRecordHoldsIsRefusedNotCut) {
    SERIES_ATTRIBUTES a = Record(0.0, 1.0f);
    EXPECT_EQ(series_set_text(a, std::string(SERIES_ATTRIBUTES::kTextMax + 1, 'x').c_str()), -42);
    EXPECT_STREQ(a.text, "Pocket series");
    // The longest text that still fits, one character shorter than the one refused above.
    const std::string full(SERIES_ATTRIBUTES::kTextMax, 'y');
    EXPECT_EQ(series_set_text(a, full.c_str()), 0);
    EXPECT_EQ(a.text, full);

    SEQ_ATTRIBUTES_WINDOW w(a);
    EXPECT_EQ(w.textField->text, full) << "the whole text of the record";
    w.textField->text = std::string(SERIES_ATTRIBUTES::kTextMax + 1, 'z');
    // The answer has to be ready before Get, which puts up the message it closes.
    Answer({"OK"});
    w.Get(a);
    EXPECT_TRUE(Said("holds 201 characters; a series keeps at most 200")) << (said.empty() ? "" : said[0]);
    EXPECT_EQ(a.text, full) << "the record keeps its own";

    // A record whose text has no end in its room is not read past it, nor shown cut.
    said.clear();
    SERIES_ATTRIBUTES unended;
    // Fills the whole array, leaving no terminating zero.
    std::memset(unended.text, 'u', sizeof unended.text);
    // Here the constructor itself reports the text, so the answer comes before the window is
    // built.
    Answer({"OK"});
    const SEQ_ATTRIBUTES_WINDOW refused(unended);
    EXPECT_TRUE(Said("holds 201 characters")) << (said.empty() ? "" : said[0]);
    EXPECT_EQ(refused.textField->text, "");
}

TEST_F(SeriesDialogs, TheQuestionIsTheDialogWithYesAndNoAndTheTextShownOnly) {
    const SERIES_ATTRIBUTES a = Record(0.0, 1.0f);
    SEQ_ATTRIBUTES_WINDOW edit(a);
    SEQ_IPXP_WINDOW question(a);
    // Both windows are held by reference to the edit dialog's type, so the same checks run on the
    // question through its base.
    const struct {
        SEQ_ATTRIBUTES_WINDOW& w;
        const char *title, *yes, *no;
        bool viewOnly;
    } cases[] = {{edit, "Series attributes", "OK", "Cancel", false},
                 {question, "Series attributes carried", "Yes", "No", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.w.text, c.title);
        EXPECT_EQ(c.w.ok->text, c.yes);
        EXPECT_EQ(c.w.cancel->text, c.no);
        EXPECT_EQ(c.w.Get(1)->text, "Series");
        EXPECT_EQ(c.w.textField->text, "Pocket series");
        EXPECT_EQ((c.w.textField->woFlags & WOF_VIEW_ONLY) != 0, c.viewOnly);
        const UI_WINDOW_OBJECT* explanation = c.w.Get(std::string("TXT_INSTRUCTIONS"));
        ASSERT_EQ(explanation != nullptr, c.viewOnly) << "the question's alone";
        if (explanation) {
            EXPECT_NE(explanation->text.find("Yes carries"), std::string::npos) << explanation->text;
            EXPECT_EQ(c.w.Get(std::string("GRP_INSTRUCTIONS"))->text, "Attributes");
        }
        // The record's gap and scale are neutral, so neither window has the group.
        EXPECT_EQ(c.w.modifiers, nullptr);
        // Run on the screen and answered by each button.
        for (const auto& [label, answer] : {std::pair{c.yes, 1}, std::pair{c.no, 2}}) {
            // Queued ahead of the answer, so it runs inside the loop of DoModal while the window
            // is still on the screen.
            env.input.Do([&] { EXPECT_TRUE(Shows(c.title)) << ScreenText(); });
            Answer({label});
            // The same window is run twice, once for each button: 1 for OK or Yes, 2 for Cancel or
            // No.
            EXPECT_EQ(c.w.DoModal(), answer) << label;
            // The window must have left the manager although the object lives on, or the next run
            // would not start from an empty screen.
            EXPECT_EQ(env.windows.Count(), 0);
        }
    }
}

}  // namespace
